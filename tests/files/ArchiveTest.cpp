/*
 * Pins the bytes CArchive writes for strings, integers and floats, and how it behaves on short,
 * damaged or oversized input, storing into or loading from a CMemFile or a disk CFile. Stored and
 * Loaded wrap each test's write or read lambda, so output can be compared byte for byte and fed
 * back in. Strings are a Unicode mark, then a length that widens through 0xFF and 0xFFFF escapes,
 * then UTF-16 units; the loader also takes 8-bit strings. Later tests cover buffering: data
 * reaches the file only on Flush, Close or destruction, and a failed final flush is reported by
 * the file's Close.
 */
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "tests/support/AllocWatch.h"
#include "tests/support/TempDir.h"

#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// Runs a storing archive over a memory file and returns the bytes written.
template <typename F> Bytes Stored(F write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        // Close flushes while a write error can still reach the caller; the destructor's flush
        // would not throw it.
        ar.Close();
    }
    const auto n = static_cast<size_t>(file.GetLength());
    // The length is read first because Detach leaves the file empty; std::free releases the block,
    // so it must come from the malloc family.
    BYTE* p = file.Detach();
    Bytes out(p, p + n);
    std::free(p);
    return out;
}

template <typename F> void Loaded(const Bytes& bytes, F read)
{
    // A read-only view over the caller's bytes, not a copy, so bytes must outlive file and ar,
    // which this scope guarantees.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// Cycles through a to z, so every non-empty result starts with 'a' and Units(28) ends in "ab".
CString Units(int n)
{
    CString s;
    for (int i = 0; i < n; ++i)
        s += static_cast<TCHAR>(u'a' + i % 26);
    return s;
}
} // namespace

TEST(Archive, StringAbcHasUnicodeMarkAndOneByteLength)
{
    const Bytes b = Stored([](CArchive& ar) { ar << CString(_T("abc")); });
    // Three units fit the one-byte length: the mark bytes, 0x03, then each character low byte
    // first with a zero high byte.
    EXPECT_EQ(b, (Bytes{0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));
}

TEST(Archive, StringLengthPrefixForms)
{
    // Each case is one step of the length escape: up to 254 fits one byte; 255 writes 0xFF then a
    // 16-bit little-endian length, e.g. 300 = 0x012C gives 0x2C 0x01; from 0xFFFE on, 0xFFFF
    // follows and then a 32-bit length.
    struct Case
    {
        int length;
        Bytes prefix;
    } cases[] = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases)
    {
        const CString s = Units(c.length);
        const Bytes b = Stored([&](CArchive& ar) { ar << s; });
        // Total size is prefix plus two bytes per unit; 300 units give 6 + 600 = 606 bytes.
        ASSERT_EQ(b.size(), c.prefix.size() + 2 * static_cast<size_t>(c.length)) << c.length;
        EXPECT_EQ(Bytes(b.begin(), b.begin() + static_cast<long>(c.prefix.size())), c.prefix) << c.length;
        if (c.length > 0)
        {
            // The first unit from Units is always 'a', stored low byte first.
            EXPECT_EQ(b[c.prefix.size()], 'a');
            EXPECT_EQ(b[c.prefix.size() + 1], 0);
        }
        CString back;
        // Loading the written bytes must give back the same string for every length form.
        Loaded(b, [&](CArchive& ar) { ar >> back; });
        EXPECT_EQ(back, s) << c.length;
    }
}

TEST(Archive, StringKeepsNonAsciiCodeUnits)
{
    const CString s(u"\u20AC\u00E9\xD83D\xDE00x");
    const Bytes b = Stored([&](CArchive& ar) { ar << s; });
    // The length is 5 because the surrogate pair counts as two units; the surrogates are stored as
    // they are, not combined or replaced.
    EXPECT_EQ(b, (Bytes{0xFF, 0xFE, 0xFF, 5, 0xAC, 0x20, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x78, 0x00}));
    CString back;
    Loaded(b, [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back, s);
}

TEST(Archive, ReadsHandMadeLengthForms)
{
    struct Case
    {
        Bytes bytes;
        CString expected;
    } cases[] = {
        // 8-bit form, characters in Windows-1252.
        {{0x03, 0x61, 0x62, 0x63}, CString(_T("abc"))},
        {{0x02, 0x80, 0xE9}, CString(u"\u20AC\u00E9")},
        {{0xFF, 0x02, 0x00, 0x61, 0x62}, CString(_T("ab"))},
        // 8-bit, 32-bit length form.
        {{0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x7A}, CString(_T("z"))},
        // UTF-16 with a 16-bit, 32-bit and 64-bit length.
        {{0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 0x41, 0x00}, CString(_T("A"))},
        {{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x42, 0x00},
         CString(_T("AB"))},
        {{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x43, 0x00},
         CString(_T("C"))},
        {{0xFF, 0xFE, 0xFF, 0x00}, CString()},
    };
    for (const Case& c : cases)
    {
        // Starts non-empty so a read that leaves s untouched cannot pass the empty-string case.
        CString s(_T("unchanged"));
        int after = 0;
        Bytes bytes = c.bytes;
        // An int 7 follows each string; reading it back proves the string consumed exactly its own
        // bytes, whatever length form it used.
        bytes.insert(bytes.end(), {0x07, 0, 0, 0});
        Loaded(bytes, [&](CArchive& ar) { ar >> s >> after; });
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(after, 7);
    }
}

// Plain long is 8 bytes here and 4 in the framework's files: writing or reading
// one must not compile, while the fixed-width types still do.
template <typename T> constexpr bool kStorable = requires(CArchive& ar, T v) { ar << v; };
template <typename T> constexpr bool kLoadable = requires(CArchive& ar, T& v) { ar >> v; };
// size_t is rejected as well, so a count must be cast to DWORD or ULONGLONG before it is stored.
static_assert(!kStorable<long> && !kStorable<unsigned long> && !kStorable<size_t>);
static_assert(!kLoadable<long> && !kLoadable<unsigned long> && !kLoadable<size_t>);
static_assert(kStorable<LONG> && kStorable<DWORD> && kStorable<LONGLONG> && kStorable<ULONGLONG>);
static_assert(kLoadable<LONG> && kLoadable<DWORD> && kLoadable<LONGLONG> && kLoadable<ULONGLONG>);
// The fixed-width names keep the sizes the byte layout below relies on.
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(LONGLONG) == 8);

TEST(Archive, IntegersAndFloatsAreLittleEndian)
{
    const Bytes b = Stored(
        [](CArchive& ar)
        {
            // One value of each supported type, back to back, with no padding between them.
            ar << 1 << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<short>(-2)
               << static_cast<DWORD>(0xDEADBEEF) << true << false << 'x' << static_cast<LONGLONG>(-3)
               << static_cast<ULONGLONG>(0x0102030405060708ULL) << 1.0f << -2.0 << static_cast<LONG>(-1)
               << static_cast<unsigned>(5) << u'\u20AC';
        });
    // bool is one byte 0x01 or 0x00, char one byte, char16_t two; 1.0f and -2.0 appear as their
    // IEEE 754 bytes, low byte first; 54 bytes in all.
    const Bytes expected = {0x01, 0x00, 0x00, 0x00, 0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xBE,
                            0xAD, 0xDE, 0x01, 0x00, 'x',  0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00,
                            0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,
                            0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0xAC, 0x20};
    EXPECT_EQ(b, expected);

    int i;
    BYTE by;
    WORD w;
    short sh;
    DWORD dw;
    bool t, f;
    char ch;
    LONGLONG ll;
    ULONGLONG ull;
    float fl;
    double d;
    LONG l;
    unsigned u;
    char16_t c16;
    // Values must be read in the order they were written, since nothing in the bytes marks their
    // types.
    Loaded(b, [&](CArchive& ar)
           { ar >> i >> by >> w >> sh >> dw >> t >> f >> ch >> ll >> ull >> fl >> d >> l >> u >> c16; });
    EXPECT_EQ(i, 1);
    EXPECT_EQ(by, 0xAB);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(sh, -2);
    EXPECT_EQ(dw, 0xDEADBEEFu);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(ch, 'x');
    EXPECT_EQ(ll, -3);
    EXPECT_EQ(ull, 0x0102030405060708ULL);
    EXPECT_EQ(fl, 1.0f);
    EXPECT_EQ(d, -2.0);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(c16, u'\u20AC');
}

TEST(Archive, BoolReadsAnyNonZeroByteAsTrue)
{
    bool v = false;
    // A byte of 2 is not rejected; only zero reads as false.
    Loaded({0x02}, [&](CArchive& ar) { ar >> v; });
    EXPECT_TRUE(v);
}

TEST(Archive, TruncatedDataRaisesEndOfFile)
{
    // Every proper prefix of a valid record must fail cleanly.
    const Bytes full = Stored([](CArchive& ar) { ar << 7 << CString(_T("hello")) << 2.5 << Units(300); });
    // n runs from 0 to one less than the full size, so the cut falls inside every field, including
    // the escaped 16-bit length of the 300-unit string.
    for (size_t n = 0; n < full.size(); ++n)
    {
        const Bytes part(full.begin(), full.begin() + static_cast<long>(n));
        int i;
        CString s, t;
        double d;
        try
        {
            Loaded(part, [&](CArchive& ar) { ar >> i >> s >> d >> t; });
            // Reaching here means a short buffer was accepted as a complete record.
            ADD_FAILURE() << "no exception at length " << n;
        }
        catch (const CArchiveException& e)
        {
            // Every cut must report endOfFile, not some other cause.
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << n;
        }
    }
}

TEST(Archive, LyingStringLengthsFailWithoutHugeAllocation)
{
    const Bytes cases[] = {
        // 0xFFFFFFFE UTF-16 units announced, 2 bytes present.
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x41, 0x00},
        // 2 GB of 8-bit characters announced.
        {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x41},
        // 64-bit length far beyond any string.
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x41, 0x00},
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
         0xFF},
        // Length prefix itself cut short.
        {0xFF, 0xFE},
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF},
    };
    for (const Bytes& b : cases)
    {
        CString s(_T("kept"));
        EXPECT_THROW(Loaded(b, [&](CArchive& ar) { ar >> s; }), CArchiveException);
        // The target is assigned only after a complete read, so a failed one leaves the old value.
        EXPECT_EQ(s, _T("kept"));
    }
}

TEST(Archive, RawReadReturnsFewerBytesAtEnd)
{
    const Bytes b = {1, 2, 3};
    Loaded(b,
           [](CArchive& ar)
           {
               BYTE buf[8] = {};
               // Read is the raw call: at the end it returns fewer bytes, then 0, instead of
               // throwing as >> does.
               EXPECT_EQ(ar.Read(buf, 2), 2u);
               EXPECT_EQ(ar.Read(buf, 8), 1u);
               EXPECT_EQ(buf[0], 3);
               EXPECT_EQ(ar.Read(buf, 8), 0u);
           });
}

TEST(Archive, LargeWritesAndReadsCrossTheBuffer)
{
    // i * 7 makes neighbouring bytes differ, so a shifted or repeated block shows up in the
    // comparison.
    Bytes big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 7);
    const Bytes b = Stored(
        [&](CArchive& ar)
        {
            // A one-byte write first puts the large block off any even boundary.
            ar << static_cast<BYTE>(9);
            ar.Write(big.data(), static_cast<UINT>(big.size()));
            ar << 42;
        });
    ASSERT_EQ(b.size(), 1 + big.size() + 4);
    Loaded(b,
           [&](CArchive& ar)
           {
               BYTE first;
               ar >> first;
               Bytes back(big.size());
               // One Read call must return all 10000 bytes, not just what the archive had
               // buffered.
               EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), back.size());
               int last;
               ar >> last;
               EXPECT_EQ(first, 9);
               EXPECT_EQ(back, big);
               EXPECT_EQ(last, 42);
           });
}

TEST(Archive, ModesAndWrongDirection)
{
    CMemFile file;
    CArchive st(&file, CArchive::store);
    EXPECT_TRUE(st.IsStoring());
    EXPECT_FALSE(st.IsLoading());
    EXPECT_EQ(st.GetFile(), &file);
    int v;
    // Reading from a storing archive throws instead of touching the file.
    EXPECT_THROW(st >> v, CArchiveException);
    st << 5;
    // Nothing reaches the file before Flush.
    EXPECT_EQ(file.GetLength(), 0u);
    st.Flush();
    EXPECT_EQ(file.GetLength(), 4u);
    st.Close();

    // The same file is reused for loading, so its position must go back to the start.
    file.SeekToBegin();
    CArchive ld(&file, CArchive::load);
    EXPECT_TRUE(ld.IsLoading());
    EXPECT_THROW(ld << 1, CArchiveException);
    ld >> v;
    EXPECT_EQ(v, 5);
}

TEST(Archive, LoadingFlushLeavesTheFileAtTheArchivePosition)
{
    const Bytes b = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    CMemFile file(b.data(), static_cast<UINT>(b.size()));
    CArchive ar(&file, CArchive::load);
    int v;
    ar >> v;
    // Flush on a loading archive puts the file at the bytes actually consumed, 4, and drops any
    // read-ahead so the file Seek below is honoured.
    ar.Flush();
    EXPECT_EQ(file.GetPosition(), 4u);
    file.Seek(8, CFile::begin);
    ar >> v;
    // 3 comes from offset 8, so no stale buffered 2 was used.
    EXPECT_EQ(v, 3);
}

TEST(Archive, DestructorFlushesUnclosedStore)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // No Close: the destructor must still flush the four bytes.
        ar << 0x01020304;
    }
    EXPECT_EQ(file.GetLength(), 4u);
}

TEST(Archive, TextLines)
{
    const Bytes b = Stored(
        [](CArchive& ar)
        {
            ar.WriteString(_T("first\r\n"));
            ar.WriteString(u"caf\u00E9\n");
            ar.WriteString(_T("\nlast"));
        });
    // 7 bytes for "first" with CR LF, 6 for the five characters of the second line since its é
    // takes two bytes, 5 for the last write; nothing is added.
    EXPECT_EQ(b.size(), 7u + 6u + 5u);
    Loaded(b,
           [](CArchive& ar)
           {
               CString line;
               const CString expected[] = {CString(_T("first")), CString(u"caf\u00E9"), CString(),
                                           CString(_T("last"))};
               // ReadString strips CR LF and LF, returns the empty line made by the third write's
               // leading newline and the unterminated last line, then returns false.
               for (const CString& e : expected)
               {
                   ASSERT_TRUE(ar.ReadString(line));
                   EXPECT_EQ(line, e);
               }
               EXPECT_FALSE(ar.ReadString(line));
           });
}

TEST(Archive, LyingLengthInASmallFileAllocatesLittle)
{
    TempDir dir;
    {
        // A 4-GB string announced in a 10-byte file.
        CFile f(dir / "lie.bin", CFile::modeCreate | CFile::modeWrite);
        const BYTE bytes[] = {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x61, 0x62, 0x63};
        f.Write(bytes, sizeof bytes);
    }
    CFile f(dir / "lie.bin", CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CString s;
    // Allocations are counted from here on, so only the failed read's own allocations matter.
    AllocWatch watch;
    EXPECT_THROW(ar >> s, CArchiveException);
    // The largest single allocation stays under 1 MiB (1u << 20) although the prefix asks for 4
    // GB.
    EXPECT_LT(watch.Largest(), 1u << 20);
}

TEST(Archive, RandomBytesNeverCrash)
{
    // Damaged data of every shape must end in a value or an archive exception.
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run sees the same 3000 buffers.
    auto next = [&seed]
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<BYTE>(seed >> 16);
    };
    int failures = 0;
    for (int round = 0; round < 3000; ++round)
    {
        Bytes b(next() % 48);
        for (BYTE& x : b)
            x = (next() & 3) == 0 ? 0xFF : next();
        try
        {
            Loaded(b,
                   [](CArchive& ar)
                   {
                       CString s;
                       int i;
                       double d;
                       // Any exception other than CArchiveException, or a crash, fails the test.
                       for (int k = 0; k < 4; ++k)
                           ar >> s >> i >> d;
                   });
        }
        catch (const CArchiveException&)
        {
            ++failures;
        }
    }
    // Nearly every random buffer is too short for four records.
    EXPECT_GT(failures, 2900);
}

TEST(Archive, RoundTripThroughAFileOnDisk)
{
    TempDir dir;
    {
        CFile f(dir / "p.flow", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        CArchive ar(&f, CArchive::store);
        ar << 222444555 << CString(_T("pass")) << Units(400) << 0.25f;
        ar.Close();
        f.Close();
    }
    CFile f(dir / "p.flow", CFile::modeRead | CFile::shareDenyWrite);
    // 4 for the int, 4 prefix and 8 for "pass", 6 prefix in the 16-bit length form and 800 for 400
    // units, 4 for the float.
    EXPECT_EQ(f.GetLength(), 4u + 4u + 8u + 6u + 800u + 4u);
    CArchive ar(&f, CArchive::load);
    int magic;
    CString key, longText;
    float x;
    ar >> magic >> key >> longText >> x;
    EXPECT_EQ(magic, 222444555);
    EXPECT_EQ(key, _T("pass"));
    EXPECT_EQ(longText, Units(400));
    EXPECT_EQ(x, 0.25f);
    BYTE extra;
    // Past the end, >> throws.
    EXPECT_THROW(ar >> extra, CArchiveException);
}

TEST(Archive, WriteErrorsReachTheCallerAtCloseNotTheDestructor)
{
    BYTE fixed[4];
    // A fixed four-byte buffer that cannot hold the eight bytes written next.
    CMemFile file(fixed, sizeof fixed);
    {
        CArchive ar(&file, CArchive::store);
        ar << 1 << 2;
        // The overflow surfaces at Close as the memory file's CMemoryException.
        EXPECT_THROW(ar.Close(), CMemoryException);
    }
    {
        // An archive that is never closed must not throw from its destructor.
        CMemFile again(fixed, sizeof fixed);
        CArchive ar(&again, CArchive::store);
        ar << 1 << 2;
    }
    const BYTE bytes[] = {1, 2};
    CMemFile readOnly(bytes, sizeof bytes);
    CArchive ar(&readOnly, CArchive::store);
    ar << 7;
    // Bytes that are const make the memory file read-only, so the flush fails with CFileException.
    EXPECT_THROW(ar.Flush(), CFileException);
    // Abort drops the buffered bytes, so the destructor does not try the write again.
    ar.Abort();
}

// A final flush that fails in the destructor of an archive that was not closed is not
// lost: the file's Close throws it, once.
TEST(Archive, AFinalFlushLostInTheDestructorIsThrownByTheFilesClose)
{
    BYTE fixed[4];
    {
        CMemFile file(fixed, sizeof fixed);
        {
            CArchive ar(&file, CArchive::store);
            ar << 1 << 2; // eight bytes for four
        }
        // The destructor keeps its failed flush quiet and the file reports it at its next Close,
        // as CFileException.
        EXPECT_THROW(file.Close(), CFileException);
        EXPECT_NO_THROW(file.Close()) << "told once";
    }
    {
        // A file that took everything closes quietly.
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << 1 << 2;
        }
        EXPECT_EQ(file.GetLength(), 8u);
        EXPECT_NO_THROW(file.Close());
    }
    {
        // Aborting forgets the loss.
        CMemFile file(fixed, sizeof fixed);
        {
            CArchive ar(&file, CArchive::store);
            ar << 1 << 2;
        }
        file.Abort();
        EXPECT_NO_THROW(file.Close());
    }
    {
        // An archive that goes away because of an exception leaves the telling to it.
        CMemFile file(fixed, sizeof fixed);
        try
        {
            CArchive ar(&file, CArchive::store);
            ar << 1 << 2;
            // The archive's destructor runs during unwinding, so its failed flush is not recorded
            // on the file.
            throw CArchiveException(CArchiveException::genericException);
        }
        catch (const CArchiveException&)
        {
        }
        EXPECT_NO_THROW(file.Close());
    }
}

TEST(Archive, AFinalFlushToAFullDiskIsThrownByTheFilesClose)
{
    CFile full;
    // /dev/full opens but fails every write for lack of space, which must map to diskFull.
    if (!full.Open(u"/dev/full", CFile::modeWrite))
        GTEST_SKIP() << "no /dev/full here";
    {
        CArchive ar(&full, CArchive::store);
        ar << 1;
    }
    try
    {
        full.Close();
        ADD_FAILURE() << "the lost write was not told";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    // Close leaves the file closed even though it threw.
    EXPECT_FALSE(full.IsOpen());
}
