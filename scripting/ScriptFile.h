#pragma once
// CScriptFile: the ".gfscript" script file and the header tags written in a script.
//
// A script file is the editor's text as 8-bit bytes followed by one zero byte; there is
// no header record, byte-order mark or length field. Reading takes the bytes up to the
// first zero (or to the end of the file). Files come from anywhere, so the reader
// refuses a file larger than kMaxBytes (no script is that long) instead of reading it,
// and never fails on what the bytes hold: text that is not UTF-8 is read as
// Windows-1252, the form older script files were written in.
//
// Header tags ("##NAME:", "##VAR1:", ...) may stand on any line of a script, also
// inside a comment; the first occurrence of a tag counts and its value is the rest of
// that line without leading and trailing blanks.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string>

class CScriptFile
{
public:
    enum ReadResult
    {
        kRead,       // text holds the file's text
        kEmpty,      // the file has no bytes: text is left as it was
        kCannotOpen, // missing, unreadable or a read error: text is left as it was
        kTooLarge,   // larger than kMaxBytes: refused unread, text is left as it was
    };

    static constexpr long long kMaxBytes = 4LL * 1024 * 1024;
    static constexpr int kVariables = 6;

    // The file's text (UTF-8) up to its first zero byte.
    static ReadResult Read(const CString& path, std::string& text);
    // The text and one zero byte, written beside the target and renamed over it: a
    // failed save leaves the old file (or none) and returns FALSE.
    static BOOL Write(const CString& path, const std::string& text);

    // The value of the first occurrence of tag in source; empty when there is none.
    static CString GetHeaderTag(const CString& source, const CString& tag);
    // 10..15 for 'A'..'F', 0..9 for a digit, 0 for anything else (upper case expected).
    static int HexDigitValue(TCHAR c);
    // RRGGBB read as hexadecimal into 0x00BBGGRR; missing digits count as 0, so a
    // lone "F" is red 240, and characters that are no hex digit count as 0.
    static COLORREF ParseHexColor(const CString& value);
    // The leading decimal number of text (after blanks), as "12abc" gives 12; 0 when it
    // starts with none or the number is out of range.
    static double LeadingNumber(const CString& text);

    // The object tags: "##NAME:", "##DESCRIPTION:" (when not empty), "##INPUTS:" (0, 1
    // or 2; anything else keeps inputs), "##BGCOLOR:" and "##TEXTCOLOR:".
    static void ApplyObjectTags(const CString& source, CString& name, CString& description, int& inputs,
                                COLORREF& back, COLORREF& text);
    // The variable tags: "##VARn:" sets value n, "##VARn_NAME:" name n, either one
    // enables variable n (n = 1..6; values 1 to 6 first, then names 1 to 6).
    static void ApplyVariableTags(const CString& source, double values[kVariables], CString names[kVariables],
                                  int enabled[kVariables]);
};
