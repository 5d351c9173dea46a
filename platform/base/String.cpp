/*
 * Text conversion, formatting and case folding behind CString, which keeps its characters in m_s,
 * a std::u16string. UTF-8 and UTF-16 convert both ways, with U+FFFD for each malformed unit;
 * Windows-1252 converts through a table for its bytes 0x80 to 0x9F. FormatString rebuilds each
 * printf-style conversion as a narrow snprintf format on 64-bit values, narrowing by the l, h and
 * I64 size flags. GfToLower and GfToUpper fold case only for Latin-1, Latin Extended-A, basic
 * Greek and Cyrillic. The CString members use these and clamp their indices rather than fail.
 */
#include "platform/base/String.h"

#include <algorithm>
#include <cstdio>

namespace gf
{
namespace
{
// Windows-1252 code points of bytes 0x80 to 0x9F; the rest of the page is Latin-1.
// The five unassigned bytes map to the C1 controls of the same value, as Windows
// converts them, so that every byte survives a round trip.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code points from 0x10000 up become a surrogate pair. For 0x1F600, subtracting 0x10000 leaves
// 0xF600; its top ten bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000)
        out += static_cast<char16_t>(cp);
    else
    {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Each byte becomes the code unit of the same value, which fits the ASCII output snprintf writes
// here.
void AppendAscii(std::u16string& out, const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out += static_cast<char16_t>(static_cast<unsigned char>(s[i]));
}

// Appends what snprintf writes into buf (size bytes), cut to what fits.
template <typename... Args>
void AppendPrintf(std::u16string& out, char* buf, size_t size, const char* format, Args... args)
{
    // snprintf returns the length it would have written, which may exceed the buffer, or a
    // negative value on error. Clamping to size - 1 keeps only the bytes actually written, and an
    // error appends nothing.
    const int n = std::snprintf(buf, size, format, args...);
    AppendAscii(out, buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(size) - 1)));
}

// Spaces fill up to width, before the body or after it when left is set. A width of -1, or one no
// larger than the body, adds nothing.
void Pad(std::u16string& out, std::u16string_view body, int width, bool left)
{
    const int fill = width - static_cast<int>(body.size());
    if (!left && fill > 0)
        out.append(static_cast<size_t>(fill), u' ');
    out += body;
    if (left && fill > 0)
        out.append(static_cast<size_t>(fill), u' ');
}
} // namespace

// Encodes one code point in one to four bytes chosen by its range. For example, 0xE9 becomes 0xC3
// 0xA9, that is 0xC0 | 3 followed by 0x80 | 0x29.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    // Each UTF-16 unit needs at least one byte, so this is a lower bound.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        char32_t cp = s[i];
        // A high surrogate followed by a low one forms one code point, and the low unit is
        // skipped. For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
        // surrogate without its partner becomes U+FFFD below, so no surrogate reaches AppendUtf8.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes: four bytes make two units, and shorter
    // sequences make one.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size())
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of continuation bytes and the payload bits it carries. A
        // stray continuation byte, or a byte from 0xF8 up, is replaced on its own.
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = c & 0x07;
        }
        else
        {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        // The whole sequence must lie inside s before any continuation byte is read.
        bool ok = i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k)
        {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, values above 0x10FFFF and surrogates are rejected. For example, C0 80
        // decodes to 0, which is below 0x80, so it gives U+FFFD; the following 80 is then read as
        // a lead byte and gives a second one.
        const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        {
            out += u'\xFFFD';
            // Only the lead byte is consumed on failure, so each byte after it is examined again
            // as a possible lead.
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Runs the same lead-byte, length, continuation, overlong, range and surrogate tests as
// Utf8ToUtf16, but returns false at the first failure instead of substituting. An empty string is
// valid.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size())
    {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        char32_t code = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            extra = 1, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, code = c & 0x07;
        else
            return false;
        // A sequence cut off by the end of s fails here, before any read past it.
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        i += extra + 1;
    }
    return true;
}

// Bytes 0x80 to 0x9F go through kCp1252High, and every other byte keeps its value as the code
// unit, so the result has exactly one unit per byte.
std::u16string Cp1252ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (char ch : s)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        out += (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
    }
    return out;
}

// Units below 0x80, and 0xA0 to 0xFF, are stored as bytes. Any other unit is looked up in
// kCp1252High and becomes the byte of its slot, or '?' when no slot holds it, so surrogates and
// other scripts do not survive.
std::string Utf16ToCp1252(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s)
    {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == c)
                mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

// Copies literal units and rebuilds each conversion as a narrow format for snprintf, taking
// arguments in order. Once they run out, take() gives null and the conversion prints as 0 or as an
// empty string. For example, %-5d with Int 42 becomes "%-5lld" and appends "42   ".
std::u16string FormatString(std::u16string_view f, const FormatArg* args, size_t count)
{
    std::u16string out;
    size_t next = 0;
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
    // Reads any numeric kind as a 64-bit integer, truncating a double toward zero; other kinds
    // read as 0.
    auto asInt = [](const FormatArg* a) -> int64_t
    {
        if (!a)
            return 0;
        switch (a->kind)
        {
        case FormatArg::Int:
            return a->i;
        case FormatArg::UInt:
            return static_cast<int64_t>(a->u);
        case FormatArg::Double:
            return static_cast<int64_t>(a->d);
        default:
            return 0;
        }
    };

    for (size_t i = 0; i < f.size(); ++i)
    {
        if (f[i] != u'%')
        {
            out += f[i];
            continue;
        }
        // A doubled percent sign prints one percent sign and takes no argument.
        if (i + 1 < f.size() && f[i + 1] == u'%')
        {
            out += u'%';
            ++i;
            continue;
        }
        // %[flags][width][.precision][size]type
        size_t j = i + 1;
        std::string flags;
        while (j < f.size() && (f[j] == u'-' || f[j] == u'+' || f[j] == u'0' || f[j] == u' ' || f[j] == u'#'))
            flags += static_cast<char>(f[j++]);
        int width = -1;
        if (j < f.size() && f[j] == u'*')
        {
            // A * width takes the next argument, and a negative value turns into the '-' flag with
            // its magnitude.
            width = static_cast<int>(asInt(take()));
            if (width < 0)
            {
                flags += '-';
                width = -width;
            }
            ++j;
        }
        else
            while (j < f.size() && f[j] >= u'0' && f[j] <= u'9')
                width = (width < 0 ? 0 : width * 10) + (f[j++] - u'0');
        // A '.' without digits means precision 0. A negative * precision stays below zero, so no
        // precision is passed on.
        int precision = -1;
        if (j < f.size() && f[j] == u'.')
        {
            ++j;
            precision = 0;
            if (j < f.size() && f[j] == u'*')
            {
                precision = static_cast<int>(asInt(take()));
                ++j;
            }
            else
                while (j < f.size() && f[j] >= u'0' && f[j] <= u'9')
                    precision = precision * 10 + (f[j++] - u'0');
        }
        // Size prefixes only decide how many bits survive. No prefix or a single l keeps 32 bits;
        // ll, I64, z, j and t keep 64; h cuts the value to 16.
        int longs = 0;
        bool half = false;
        while (j < f.size())
        {
            if (f[j] == u'l')
                ++longs, ++j;
            else if (f[j] == u'h')
                half = true, ++j;
            else if (f[j] == u'I' && j + 2 < f.size() && f[j + 1] == u'6' && f[j + 2] == u'4')
                longs = 2, j += 3;
            else if (f[j] == u'z' || f[j] == u'j' || f[j] == u't')
                longs = 2, ++j;
            else
                break;
        }
        // A specification that reaches the end of f without a type character is copied as it
        // stands, and formatting stops.
        if (j >= f.size())
        {
            out.append(f.substr(i));
            break;
        }
        const char16_t type = f[j];
        const bool left = flags.find('-') != std::string::npos;
        // Only flags, width and precision are carried over. Each case appends its own size and
        // type, so snprintf always receives a long long, unsigned long long or double that matches
        // the format.
        std::string conversion = "%" + flags;
        if (width >= 0)
            conversion += std::to_string(width);
        if (precision >= 0)
            conversion += "." + std::to_string(precision);
        char buf[512];
        switch (type)
        {
        case u'd':
        case u'i':
        {
            const FormatArg* a = take();
            int64_t v = asInt(a);
            // An unsigned argument printed with %d, below 64 bits, is read as signed 32-bit, so
            // UInt 0xFFFFFFFF prints -1. With h the value is then cut to 16 bits, so Int 70000
            // prints 4464.
            if (a && a->kind == FormatArg::UInt && longs < 2)
                v = static_cast<int32_t>(static_cast<uint32_t>(a->u));
            if (longs < 2)
                v = static_cast<int32_t>(v);
            if (half)
                v = static_cast<int16_t>(v);
            AppendPrintf(out, buf, sizeof buf, (conversion + "lld").c_str(), static_cast<long long>(v));
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o':
        {
            // The integer reading is reinterpreted as unsigned and then cut to size. For example,
            // Int -1 prints ffffffff with %x and sixteen f digits with %llx.
            uint64_t v = static_cast<uint64_t>(asInt(take()));
            if (longs < 2)
                v = static_cast<uint32_t>(v);
            if (half)
                v = static_cast<uint16_t>(v);
            const char conv[2] = {static_cast<char>(type), 0};
            AppendPrintf(out, buf, sizeof buf, (conversion + "ll" + conv).c_str(),
                         static_cast<unsigned long long>(v));
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        {
            const FormatArg* a = take();
            double v = 0;
            if (a)
                v = a->kind == FormatArg::Double ? a->d
                    : a->kind == FormatArg::UInt ? static_cast<double>(a->u)
                                                 : static_cast<double>(a->i);
            const char conv[2] = {static_cast<char>(type), 0};
            // A %f of a very large double can print hundreds of digits, so this buffer grows with
            // width and precision instead of using the 512-byte buf.
            std::vector<char> big(static_cast<size_t>(std::max(width, 0) + std::max(precision, 0) + 400));
            AppendPrintf(out, big.data(), big.size(), (conversion + conv).c_str(), v);
            break;
        }
        case u'c':
        case u'C':
        {
            const FormatArg* a = take();
            // The low 16 bits of the argument become one UTF-16 unit, for both c and C.
            const char16_t c = static_cast<char16_t>(asInt(a));
            Pad(out, std::u16string_view(&c, 1), width, left);
            break;
        }
        case u's':
        case u'S':
        {
            const FormatArg* a = take();
            std::u16string body;
            // Str16 is copied, Str8 is decoded from UTF-8, and a null Ptr prints (null); any other
            // argument prints nothing. A precision then cuts the body to that many UTF-16 units.
            if (a && a->kind == FormatArg::Str16)
                body = a->s16;
            else if (a && a->kind == FormatArg::Str8)
                body = Utf8ToUtf16(a->s8);
            else if (a && a->kind == FormatArg::Ptr && a->p == nullptr)
                body = u"(null)";
            if (precision >= 0 && body.size() > static_cast<size_t>(precision))
                body.resize(static_cast<size_t>(precision));
            Pad(out, body, width, left);
            break;
        }
        case u'p':
        {
            const FormatArg* a = take();
            // Prints sixteen uppercase hex digits with no prefix, ignoring flags, width and
            // precision. A non-pointer argument prints its integer reading.
            AppendPrintf(out, buf, sizeof buf, "%016llX",
                         static_cast<unsigned long long>(a && a->kind == FormatArg::Ptr
                                                             ? reinterpret_cast<uintptr_t>(a->p)
                                                             : static_cast<uint64_t>(asInt(a))));
            break;
        }
        default:
            // Unknown conversion: copied as it stands.
            out.append(f.substr(i, j - i + 1));
            break;
        }
        // j rests on the type character, so the loop's ++i resumes just after the specification.
        i = j;
    }
    return out;
}
} // namespace gf

// Folds only the ranges tested here and returns every other unit unchanged. Latin-1 capitals 0xC0
// to 0xDE, except 0xD7, move up by 32 as in ASCII.
TCHAR GfToLower(TCHAR c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<TCHAR>(c + 32);
    if (c < 0xC0)
        return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<TCHAR>(c + 32);
    // Y with diaeresis lies inside the Latin Extended-A block but pairs with 0xFF.
    if (c == 0x178)
        return 0xFF;
    // The code points excluded here fall through every later test and come back unchanged. For
    // example, 0x100 is even, so it gives 0x101; 0x139 lies in an odd-upper run, so it gives
    // 0x13A.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F)
    {
        // Latin Extended-A pairs: even upper, odd lower, except 0x139..0x148 and 0x179..0x17E (odd upper).
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper ? (c & 1) : !(c & 1))
            return static_cast<TCHAR>(c + 1);
        return c;
    }
    // Greek capitals 0x391 to 0x3AB (skipping 0x3A2) and Cyrillic 0x410 to 0x42F lie 32 below
    // their small letters; Cyrillic 0x400 to 0x40F lie 80 below theirs.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<TCHAR>(c + 32);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<TCHAR>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<TCHAR>(c + 80);
    return c;
}

// Mirrors GfToLower over the same ranges, subtracting where it adds. 0xFF maps up to 0x178,
// outside Latin-1.
TCHAR GfToUpper(TCHAR c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<TCHAR>(c - 32);
    if (c < 0xE0)
        return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<TCHAR>(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F)
    {
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // An odd unit in an even-upper run, or an even unit in an odd-upper run, is a small letter
        // and steps down by one.
        if (oddUpper ? !(c & 1) : (c & 1))
            return static_cast<TCHAR>(c - 1);
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return static_cast<TCHAR>(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<TCHAR>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<TCHAR>(c - 80);
    return c;
}

namespace
{
// Only the six ASCII white-space characters count, so the Trim members without arguments keep 0xA0
// and other spaces.
bool IsSpace(TCHAR c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool InSet(TCHAR c, LPCTSTR set)
{
    // A null set matches nothing. So TrimLeft(nullptr) removes nothing, and Tokenize with null
    // separators returns the rest of the string as one token.
    if (!set)
        return false;
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}
} // namespace

int CString::Compare(LPCTSTR s) const
{
    // A null s compares as the empty string, and the result is folded to -1, 0 or 1.
    const int r = m_s.compare(s ? s : u"");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Walks both strings through their terminators, comparing lowercased units, and the first
// difference decides. A prefix sorts first because its terminator is 0. Reading m_s through
// c_str() ends at its first null unit.
int CString::CompareNoCase(LPCTSTR s) const
{
    const char16_t* a = m_s.c_str();
    const char16_t* b = s ? s : u"";
    for (;; ++a, ++b)
    {
        const TCHAR ca = GfToLower(*a), cb = GfToLower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CString::Find(TCHAR ch, int start) const
{
    // start must index an existing character, so an empty string always gives -1.
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t p = m_s.find(ch, static_cast<size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

// Here start may equal the length, where an empty sub is found: "abc".Find(u"", 3) gives 3.
int CString::Find(LPCTSTR sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(TCHAR ch) const
{
    const size_t p = m_s.rfind(ch);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCTSTR chars) const
{
    // A null set finds nothing and gives -1.
    const size_t p = m_s.find_first_of(chars ? chars : u"");
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    // Takes the rest from first. For example, "hello".Mid(2) asks for 5 - 2 = 3 units and gives
    // "llo"; a negative first gives the whole string.
    return Mid(first, GetLength() - std::max(first, 0));
}

CString CString::Mid(int first, int count) const
{
    // first is clamped into [0, length] before count is clamped to what remains after it, so no
    // argument can make substr throw.
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    // count is clamped first so that size - count never wraps below zero.
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

// Skips leading separators, returns the run up to the next separator and moves start past it. At
// the end it sets start to -1 and returns an empty string. With "a,,b" and ",", the first call
// gives "a" with start 2; the second skips index 2 and gives "b" with start 4; the third sets
// start to -1.
CString CString::Tokenize(LPCTSTR separators, int& start) const
{
    if (start < 0)
        return CString();
    size_t p = static_cast<size_t>(start);
    while (p < m_s.size() && InSet(m_s[p], separators))
        ++p;
    if (p >= m_s.size())
    {
        start = -1;
        return CString();
    }
    size_t e = p;
    while (e < m_s.size() && !InSet(m_s[e], separators))
        ++e;
    start = static_cast<int>(e < m_s.size() ? e + 1 : e);
    return CString(m_s.substr(p, e - p));
}

CString& CString::MakeLower()
{
    for (auto& c : m_s)
        c = GfToLower(c);
    return *this;
}

CString& CString::MakeUpper()
{
    for (auto& c : m_s)
        c = GfToUpper(c);
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}
CString& CString::Trim(TCHAR ch)
{
    return TrimRight(ch).TrimLeft(ch);
}
CString& CString::Trim(LPCTSTR chars)
{
    return TrimRight(chars).TrimLeft(chars);
}

CString& CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_s.size() && IsSpace(m_s[n]))
        ++n;
    // The run is counted first and erased in one step.
    m_s.erase(0, n);
    return *this;
}
CString& CString::TrimLeft(TCHAR ch)
{
    size_t n = 0;
    while (n < m_s.size() && m_s[n] == ch)
        ++n;
    m_s.erase(0, n);
    return *this;
}
CString& CString::TrimLeft(LPCTSTR chars)
{
    size_t n = 0;
    while (n < m_s.size() && InSet(m_s[n], chars))
        ++n;
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_s.empty() && IsSpace(m_s.back()))
        m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(TCHAR ch)
{
    while (!m_s.empty() && m_s.back() == ch)
        m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(LPCTSTR chars)
{
    while (!m_s.empty() && InSet(m_s.back(), chars))
        m_s.pop_back();
    return *this;
}

int CString::Replace(TCHAR from, TCHAR to)
{
    int n = 0;
    for (auto& c : m_s)
        if (c == from)
        {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(LPCTSTR from, LPCTSTR to)
{
    // An empty pattern returns 0 without searching, since find would match it at every position.
    // Matches are taken left to right without overlap, so "aaa" with "aa" makes one replacement
    // and keeps the trailing "a".
    if (!from || !*from)
        return 0;
    const std::u16string f(from), t(to ? to : u"");
    int n = 0;
    std::u16string out;
    size_t p = 0;
    for (;;)
    {
        const size_t q = m_s.find(f, p);
        if (q == std::u16string::npos)
            break;
        out.append(m_s, p, q - p);
        out += t;
        p = q + f.size();
        ++n;
    }
    // m_s changes only when something matched; the text after the last match is appended before
    // the swap.
    if (n)
    {
        out.append(m_s, p, std::u16string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(TCHAR ch)
{
    const size_t before = m_s.size();
    // Drops every ch in one pass; the count returned is the change in length.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, TCHAR ch)
{
    // The index is clamped, so an index past the end appends; the new length is returned.
    index = std::clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR s)
{
    index = std::clamp(index, 0, GetLength());
    if (s)
        m_s.insert(static_cast<size_t>(index), s);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // A negative index starts at 0. An index at or past the end deletes nothing, and a count
    // reaching past the end stops there, because erase limits it to what remains.
    if (index < 0)
        index = 0;
    if (count > 0 && index < GetLength())
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

LPTSTR CString::GetBuffer(int minLength)
{
    // Grows the string to minLength with zero units but never shrinks it. The pointer is into m_s
    // and holds only until m_s next reallocates; ReleaseBuffer then trims to what was written.
    if (minLength > GetLength())
        m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length cuts at the first null unit in the buffer. A given length only shortens,
    // and one above the current size leaves the string as it is.
    if (newLength < 0)
    {
        const size_t p = m_s.find(u'\0');
        if (p != std::u16string::npos)
            m_s.resize(p);
    }
    else
        m_s.resize(std::min(static_cast<size_t>(newLength), m_s.size()));
}
