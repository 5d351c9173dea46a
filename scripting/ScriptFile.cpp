/*
 * Reads and writes script files as zero-terminated 8-bit text and pulls header tag values out of a
 * script's source. Read takes the file in 64 KiB chunks, refuses it once the size limit is passed,
 * cuts the text at the first zero byte and converts text that is not UTF-8 from Windows-1252.
 * Write stores the text with one trailing zero through SaveFileSafely. GetHeaderTag is the shared
 * lookup: ApplyObjectTags and ApplyVariableTags call it for each tag and convert its value with
 * ParseHexColor, LeadingNumber or strtol, changing an output only when its tag is present.
 */
#include "scripting/ScriptFile.h"

#include "platform/files/AtomicFileWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// Lets unique_ptr close the file on every return path of Read, the early kTooLarge return
// included.
struct ScriptFileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

CScriptFile::ReadResult CScriptFile::Read(const CString& path, std::string& text)
{
    if (path.IsEmpty())
        return kCannotOpen;
    std::unique_ptr<std::FILE, ScriptFileCloser> f(std::fopen(path.ToUtf8().c_str(), "rb"));
    if (!f)
        return kCannotOpen;
    // Read at most one byte past the limit: a huge (or endless) file is never taken in
    // whole, whatever its size claims to be.
    std::string bytes;
    char chunk[65536];
    for (;;)
    {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
        if (n == 0)
            break;
        bytes.append(chunk, n);
        // The check follows each append, so the bytes held can pass kMaxBytes by up to one chunk
        // before the refusal.
        if (static_cast<long long>(bytes.size()) > kMaxBytes)
            return kTooLarge;
    }
    if (std::ferror(f.get()))
        return kCannotOpen;
    // Checked before the cut at the zero byte, so a file that starts with a zero byte gives kRead
    // with empty text, not kEmpty.
    if (bytes.empty())
        return kEmpty;
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    if (!gf::IsValidUtf8(bytes))
        bytes = CString::FromCp1252(bytes).ToUtf8();
    text = std::move(bytes);
    return kRead;
}

BOOL CScriptFile::Write(const CString& path, const std::string& text)
{
    if (path.IsEmpty())
        return FALSE;
    // Building from c_str() drops everything from an embedded zero on, so the file holds exactly
    // one zero, at its end, where Read cuts.
    std::string data(text.c_str());
    data.push_back('\0');
    return gf::SaveFileSafely(path.ToUtf8(), data) ? TRUE : FALSE;
}

CString CScriptFile::GetHeaderTag(const CString& source, const CString& tag)
{
    if (tag.IsEmpty())
        return CString();
    // Find matches anywhere in the source, so an earlier mention inside a comment wins over a
    // later tag line; "##VAR1:" never matches inside "##VAR1_NAME:" because the character after
    // "1" differs.
    const int at = source.Find(static_cast<LPCTSTR>(tag));
    if (at < 0)
        return CString();
    const int start = at + tag.GetLength();
    const int end = source.Find(TCHAR('\n'), start);
    CString value = end < 0 ? source.Mid(start) : source.Mid(start, end - start);
    value.TrimRight();
    value.TrimLeft();
    return value;
}

int CScriptFile::HexDigitValue(TCHAR c)
{
    if (c >= 'A' && c <= 'F')
        return 10 + (c - 'A');
    if (c >= '0' && c <= '9')
        return c - '0';
    return 0;
}

COLORREF CScriptFile::ParseHexColor(const CString& value)
{
    // The eight appended zeros keep GetAt(0..5) in range for short values, and MakeUpper lets
    // lower-case digits count: "ff8000" gives RGB(255, 128, 0).
    CString digits = value + CString(u"00000000");
    digits.MakeUpper();
    int d[6];
    for (int i = 0; i < 6; i++)
        d[i] = HexDigitValue(digits.GetAt(i));
    return RGB(16 * d[0] + d[1], 16 * d[2] + d[3], 16 * d[4] + d[5]);
}

double CScriptFile::LeadingNumber(const CString& text)
{
    // Decimal only: "inf", "nan" and hexadecimal forms, which the C conversion also
    // takes, are no number here, and a result out of range counts as none.
    const std::string s = text.ToUtf8();
    // Example: "  -.5px" starts at the '-', passes the check because '.' is followed by '5', and
    // strtod reads -0.5; "1e999" overflows to infinity and so yields 0.
    size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0.0;
    size_t j = i;
    if (s[j] == '+' || s[j] == '-')
        j++;
    const bool digit = j < s.size() && ((s[j] >= '0' && s[j] <= '9') ||
                                        (s[j] == '.' && j + 1 < s.size() && s[j + 1] >= '0' && s[j + 1] <= '9'));
    if (!digit || (s[j] == '0' && j + 1 < s.size() && (s[j + 1] == 'x' || s[j + 1] == 'X')))
        return 0.0;
    const double value = std::strtod(s.c_str() + i, nullptr);
    return std::isfinite(value) ? value : 0.0;
}

void CScriptFile::ApplyObjectTags(const CString& source, CString& name, CString& description, int& inputs,
                                  COLORREF& back, COLORREF& text)
{
    const CString tagName = GetHeaderTag(source, CString(u"##NAME:"));
    if (!tagName.IsEmpty())
        name = tagName;
    const CString tagDescription = GetHeaderTag(source, CString(u"##DESCRIPTION:"));
    if (!tagDescription.IsEmpty())
        description = tagDescription;
    const CString tagInputs = GetHeaderTag(source, CString(u"##INPUTS:"));
    if (!tagInputs.IsEmpty())
    {
        // 0 only when written as such: text without a number must not drop the inputs.
        const long n = std::strtol(tagInputs.ToUtf8().c_str(), nullptr, 10);
        if (n == 1 || n == 2)
            inputs = static_cast<int>(n);
        else if (tagInputs == CString(u"0"))
            inputs = 0;
    }
    const CString tagBack = GetHeaderTag(source, CString(u"##BGCOLOR:"));
    if (!tagBack.IsEmpty())
        back = ParseHexColor(tagBack);
    const CString tagText = GetHeaderTag(source, CString(u"##TEXTCOLOR:"));
    if (!tagText.IsEmpty())
        text = ParseHexColor(tagText);
}

void CScriptFile::ApplyVariableTags(const CString& source, double values[kVariables], CString names[kVariables],
                                    int enabled[kVariables])
{
    // A variable without either tag keeps its value, name and enabled flag; nothing here sets
    // enabled back to 0.
    for (int n = 0; n < kVariables; n++)
    {
        CString tag;
        tag.Format(u"##VAR%d:", n + 1);
        const CString value = GetHeaderTag(source, tag);
        if (!value.IsEmpty())
        {
            values[n] = LeadingNumber(value);
            enabled[n] = 1;
        }
    }
    for (int n = 0; n < kVariables; n++)
    {
        CString tag;
        tag.Format(u"##VAR%d_NAME:", n + 1);
        const CString value = GetHeaderTag(source, tag);
        if (!value.IsEmpty())
        {
            names[n] = value;
            enabled[n] = 1;
        }
    }
}
