#pragma once
// The text handling of Object Crumbs: splitting pasted text into crumbs lines
// and fields, reading their numbers, the crumbs of the document's selection and
// the re-numbered copies of repeated lines. The document builds objects from
// crumbs with it; the "Object Crumbs" dialog (CVerboseAdd) shares it.
//
// Crumbs come from outside the program (mail, web boards), so the helpers here
// take any text: they only split, trim and rebuild, and never trust a number.

#include "platform/base/Collections.h"
#include "platform/base/String.h"

class CGlowFurnaceDoc;

class CCrumbsText
{
public:
    // More lines than this in one Add are left out: a paste that large is no
    // sequence of objects a user meant to build.
    static constexpr int kMaxLines = 256;

    // Appends the lines of text (LF ends a line, CR is ignored), trimmed, that
    // are longer than 4 characters.
    static void SplitLines(const CString& text, CStringArray& lines);
    // Appends the fields of line cut at any of the separators, each trimmed.
    static void Tokenize(const CString& line, CStringArray& fields, LPCTSTR separators);
    static CString JoinFields(const CStringArray& fields);
    // The id a line's first field names ("ID" and a number), 0 for anything else.
    static int ParseId(const CString& field);
    // A whole field as a decimal integer (optional sign, digits only) within
    // +-1e9; FALSE for anything else.
    static BOOL ParseInteger(const CString& field, long long& value);
    // A field as a decimal number; text that is no finite number reads as 0.
    static double ParseNumber(const CString& field);
    // The crumbs of the document's selection: the multi-selected objects, else
    // the selected one, else the members of the current group; CR LF after each.
    static CString CrumbsOfSelection(const CGlowFurnaceDoc& doc);
    // What Add makes of the add text: repeated lines re-numbered as copies and
    // placed in a grid, joined with CR LF.
    static CString PrepareCopies(const CString& text);
};
