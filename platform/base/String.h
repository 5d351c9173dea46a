#pragma once
// CString: a UTF-16 string with the framework's interface. Conversion to UTF-8
// happens only at the edges (file system, fonts, libraries).

#include "platform/base/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class CString;

namespace gf
{
// One argument of CString::Format, kept by value so that Format is type-safe.
struct FormatArg
{
    enum Kind
    {
        Int,
        UInt,
        Double,
        Str16,
        Str8,
        Ptr
    } kind;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    std::u16string_view s16;
    std::string_view s8;
    const void* p = nullptr;

    template <typename T> static FormatArg From(const T& v)
    {
        FormatArg a{};
        using U = std::decay_t<T>;
        if constexpr (std::is_same_v<U, bool>)
        {
            a.kind = Int;
            a.i = v ? 1 : 0;
        }
        else if constexpr (std::is_same_v<U, char16_t> || std::is_same_v<U, wchar_t>)
        {
            a.kind = UInt;
            a.u = static_cast<uint64_t>(v);
        }
        else if constexpr (std::is_enum_v<U>)
        {
            a.kind = Int;
            a.i = static_cast<int64_t>(v);
        }
        else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>)
        {
            a.kind = Int;
            a.i = v;
        }
        else if constexpr (std::is_integral_v<U>)
        {
            a.kind = UInt;
            a.u = v;
        }
        else if constexpr (std::is_floating_point_v<U>)
        {
            a.kind = Double;
            a.d = static_cast<double>(v);
        }
        else if constexpr (std::is_convertible_v<const T&, const char16_t*>)
        {
            const char16_t* p = static_cast<const char16_t*>(v);
            a.kind = Str16;
            a.s16 = p ? std::u16string_view(p) : std::u16string_view(u"(null)");
        }
        else if constexpr (std::is_same_v<U, std::u16string> || std::is_same_v<U, std::u16string_view>)
        {
            a.kind = Str16;
            a.s16 = v;
        }
        else if constexpr (std::is_convertible_v<const T&, const char*>)
        {
            const char* p = static_cast<const char*>(v);
            a.kind = Str8;
            a.s8 = p ? std::string_view(p) : std::string_view("(null)");
        }
        else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>)
        {
            a.kind = Str8;
            a.s8 = v;
        }
        else if constexpr (std::is_pointer_v<U>)
        {
            a.kind = Ptr;
            a.p = static_cast<const void*>(v);
        }
        else
        {
            static_assert(sizeof(T) == 0, "unsupported CString::Format argument");
        }
        return a;
    }
};

// Formats with the printf forms: %d %i %u %x %X %o %c %s %S %f %e %g %p %%, with
// flags (- + 0 space #), width, precision (also *), and the l, ll, h, I64 size prefixes.
std::u16string FormatString(std::u16string_view format, const FormatArg* args, size_t count);

// Appends one code point's UTF-8 bytes.
void AppendUtf8(std::string& out, char32_t cp);
std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);
// Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool IsValidUtf8(std::string_view s);
std::u16string Cp1252ToUtf16(std::string_view s);
// Characters without a Windows-1252 code become '?'.
std::string Utf16ToCp1252(std::u16string_view s);
} // namespace gf

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCTSTR s) : m_s(s ? s : u"") {}
    CString(LPCTSTR s, int length) : m_s(s ? std::u16string(s, s + (length > 0 ? length : 0)) : std::u16string()) {}
    CString(TCHAR ch, int repeat = 1) : m_s(repeat > 0 ? repeat : 0, ch) {}
    CString(std::u16string s) : m_s(std::move(s)) {}
    CString(std::u16string_view s) : m_s(s) {}
    // Narrow text is UTF-8 (the program's "ANSI code page").
    explicit CString(const char* utf8) : m_s(utf8 ? gf::Utf8ToUtf16(utf8) : std::u16string()) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCTSTR s)
    {
        m_s = s ? s : u"";
        return *this;
    }
    CString& operator=(TCHAR ch)
    {
        m_s.assign(1, ch);
        return *this;
    }

    static CString FromUtf8(std::string_view s) { return CString(gf::Utf8ToUtf16(s)); }
    static CString FromCp1252(std::string_view s) { return CString(gf::Cp1252ToUtf16(s)); }
    std::string ToUtf8() const { return gf::Utf16ToUtf8(m_s); }
    std::string ToCp1252() const { return gf::Utf16ToCp1252(m_s); }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    TCHAR GetAt(int i) const { return m_s[static_cast<size_t>(i)]; }
    void SetAt(int i, TCHAR ch) { m_s[static_cast<size_t>(i)] = ch; }
    TCHAR operator[](int i) const { return m_s[static_cast<size_t>(i)]; }
    operator LPCTSTR() const { return m_s.c_str(); }
    LPCTSTR GetString() const { return m_s.c_str(); }
    const std::u16string& str() const { return m_s; }

    CString& operator+=(const CString& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(LPCTSTR s)
    {
        if (s)
            m_s += s;
        return *this;
    }
    CString& operator+=(TCHAR ch)
    {
        m_s += ch;
        return *this;
    }
    void Append(const CString& s) { m_s += s.m_s; }
    void AppendChar(TCHAR ch) { m_s += ch; }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, LPCTSTR b) { return CString(a.m_s + (b ? b : u"")); }
    friend CString operator+(LPCTSTR a, const CString& b) { return CString((a ? a : u"") + b.m_s); }
    friend CString operator+(const CString& a, TCHAR b) { return CString(a.m_s + b); }
    friend CString operator+(TCHAR a, const CString& b) { return CString(std::u16string(1, a) + b.m_s); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.m_s == (b ? b : u""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
    friend bool operator!=(const CString& a, LPCTSTR b) { return a.m_s != (b ? b : u""); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

    // Ordinal comparison: <0, 0, >0.
    int Compare(LPCTSTR s) const;
    // Comparison after lower-casing both sides.
    int CompareNoCase(LPCTSTR s) const;

    int Find(TCHAR ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR chars) const;

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    // Token from position start on, separators skipped; start becomes -1 at the end.
    CString Tokenize(LPCTSTR separators, int& start) const;

    CString& MakeLower();
    CString& MakeUpper();
    CString& Trim();
    CString& Trim(TCHAR ch);
    CString& Trim(LPCTSTR chars);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR ch);
    CString& TrimLeft(LPCTSTR chars);
    CString& TrimRight();
    CString& TrimRight(TCHAR ch);
    CString& TrimRight(LPCTSTR chars);

    // Return the number of replacements or removals.
    int Replace(TCHAR from, TCHAR to);
    int Replace(LPCTSTR from, LPCTSTR to);
    int Remove(TCHAR ch);
    // Return the new length.
    int Insert(int index, TCHAR ch);
    int Insert(int index, LPCTSTR s);
    int Delete(int index, int count = 1);

    // A writable buffer of at least minLength characters; ReleaseBuffer(-1) ends the
    // string at the first NUL, ReleaseBuffer(n) at n characters.
    LPTSTR GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

    template <typename... Args> void Format(LPCTSTR format, const Args&... args)
    {
        const gf::FormatArg a[] = {gf::FormatArg::From(args)..., gf::FormatArg{}};
        m_s = gf::FormatString(format ? format : u"", a, sizeof...(Args));
    }
    template <typename... Args> void AppendFormat(LPCTSTR format, const Args&... args)
    {
        const gf::FormatArg a[] = {gf::FormatArg::From(args)..., gf::FormatArg{}};
        m_s += gf::FormatString(format ? format : u"", a, sizeof...(Args));
    }

private:
    std::u16string m_s;
};

// Lower-case a UTF-16 code unit (Latin-1, Latin Extended-A, Greek and Cyrillic ranges
// are mapped; everything else stays).
TCHAR GfToLower(TCHAR c);
TCHAR GfToUpper(TCHAR c);

template <> struct std::hash<CString>
{
    size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};
