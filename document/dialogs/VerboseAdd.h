#pragma once
// The "Object Crumbs" dialog: the crumbs lines of the selected objects, shown
// read-only for copying, and a box for crumbs typed or pasted by the user. Add
// turns repeated copies of the same lines into separate, re-numbered copies
// laid out in a grid; the document then creates the objects (AddObjectsFromCrumbs).
//
// Crumbs come from outside the program (mail, web boards), so the helpers here
// take any text: they only split, trim and rebuild, and never trust a number.

#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"

class CGlowFurnaceDoc;

class CVerboseAdd : public CBlackDlg
{
public:
    static constexpr UINT IDD = 322;
    // More lines than this in one Add are left out: a paste that large is no
    // sequence of objects a user meant to build.
    static constexpr int kMaxLines = 256;

    explicit CVerboseAdd(CWnd* parent = nullptr);

    CGlowFurnaceDoc* m_pDoc = nullptr;
    CString m_strCrumbs;      // edit 1017
    CString m_strCrumbsShown; // the crumbs as first shown
    CString m_strAdd;         // edit 149
    CHeadStatic m_wndSelectedHead; // 1126
    CHeadStatic m_wndAddHead;      // 1125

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

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Edit 1017 changed: its text is put back, with a beep.
    void OnChangeCrumbs();

private:
    int m_bRestoring = 0;
};
