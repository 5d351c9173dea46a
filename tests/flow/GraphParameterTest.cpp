/*
 * Tests CGraphParameter, an indexed list of entries that each hold a label, a value with its
 * range, a type, a special number, two binding ids and a published flag. The tests cover how bad
 * indexes are handled, clamping, the enable offset of 150 on the type, discrete kinds,
 * '|'-separated list labels and signatures, copy and value transfer, and reading data back from an
 * editor panel. The archive tests compare the stored form byte for byte against hand-built
 * little-endian bytes. PutInt, PutDouble and PutString build those bytes, and Stored and LoadInto
 * run Serialize or SerializeBound over an in-memory file. FakeMultiControl stands in for the
 * editor that FillPanel fills and ReadFromPanel reads.
 */
#include "flow/GraphConstants.h"
#include "flow/GraphParameter.h"
#include "FakeMultiControl.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace graph_parameter_test
{
namespace
{
using Bytes = std::vector<BYTE>;

// Little-endian pieces of an archive, written by hand.
void PutInt(Bytes& b, int32_t v)
{
    // Each byte is taken through uint32_t, so a negative value shifts without sign extension; 2 is
    // written as 02 00 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
}
// Copies the double's bit pattern into an integer with memcpy and writes it low byte first, the
// order the round-trip tests expect the archive to store.
void PutDouble(Bytes& b, double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<BYTE>(u >> (8 * i)));
}
void PutString(Bytes& b, const std::u16string& s)
{
    // Three marker bytes come first, then a single count byte, so these hand-made strings must be
    // shorter than 255 units.
    b.insert(b.end(), {0xFF, 0xFE, 0xFF, static_cast<BYTE>(s.size())});
    for (char16_t c : s)
    {
        // Each UTF-16 unit is written low byte first.
        b.push_back(static_cast<BYTE>(c & 0xFF));
        b.push_back(static_cast<BYTE>(c >> 8));
    }
}

// The archive lives in its own scope so that it is closed before the memory file's data and length
// are read.
Bytes Stored(CGraphParameter& p, bool bound)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        bound ? p.SerializeBound(ar) : p.Serialize(ar);
        // Closing flushes the archive's buffer into the file; without it GetLength could miss
        // bytes still held in the buffer.
        ar.Close();
    }
    return Bytes(f.GetData(), f.GetData() + f.GetLength());
}

// The archive is not closed here, so an exception thrown while reading reaches the caller; the
// truncation tests depend on that.
void LoadInto(CGraphParameter& p, const Bytes& bytes, bool bound)
{
    CMemFile f(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&f, CArchive::load);
    bound ? p.SerializeBound(ar) : p.Serialize(ar);
}

// Three entries of different kinds, used by several tests.
void FillSample(CGraphParameter& p)
{
    // Add takes label, value, min, max, type and then optional special, bound id and bound param;
    // the file entry gets bound id 7 and bound param 3.
    p.Add(u"Radius", 5, 0, 100, TYPE_SLIDER, 1);
    p.Add(u"No Flip|Horizontal Flip|Vertical Flip", 2, 0, 2, TYPE_ONEOFMANY);
    p.Add(u"<file>", 0, 0, 1, TYPE_IMGFILE, 0, 7, 3);
}

TEST(GraphParameter, MissingIndexesGiveNeutralAnswersAndChangeNothing)
{
    CGraphParameter p;
    FillSample(p);
    // The null entry raises the count to 4, so index 3 tests a null slot while 4 and 1000 test
    // indexes past the end.
    p.m_Items.Add(nullptr); // a null entry counts as missing
    for (int n : {-1, 3, 4, 1000})
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(p.GetAt(n), nullptr);
        EXPECT_EQ(p.GetValue(n), 0.0);
        EXPECT_EQ(p.GetType(n), -1);
        EXPECT_EQ(p.GetLabel(n), u"Nop");
        EXPECT_EQ(p.IsEnabled(n), 1);
        EXPECT_EQ(p.IsTrue(n), 0);
        EXPECT_EQ(p.IsDiscrete(n), 0);
        EXPECT_EQ(p.GetSpecial(n), 0.0);
        EXPECT_EQ(p.GetNormalized(n), 0.0);
        EXPECT_EQ(p.GetBoundId(n), 0);
        EXPECT_EQ(p.GetBoundParam(n), 0);
        EXPECT_TRUE(p.GetListItem(n, 0).IsEmpty());
        // The sentinels -7 and -8 show that GetRange writes nothing for a missing entry.
        double lo = -7, hi = -8;
        p.GetRange(n, lo, hi);
        EXPECT_EQ(lo, -7);
        EXPECT_EQ(hi, -8);
        // Every setter below must be a no-op on a bad index; the checks after the loop prove that
        // nothing moved or changed.
        p.SetValue(n, 3);
        p.SetNormalized(n, 0.5);
        p.SetRange(n, 1, 2);
        p.SetSpecial(n, 9);
        p.SetType(n, 3);
        p.SetLabel(n, u"x");
        p.AppendLabel(n, u"y");
        p.SetAt(n, u"z", 1, 0, 2, 0);
        p.Enable(n, FALSE);
        p.SetSliderSpecial(n, TRUE);
        p.MarkPublished(n);
        p.RemoveAt(n);
        p.Swap(n, 0);
    }
    // The count is still 4: neither RemoveAt nor Swap acted on a bad index, and the null slot
    // stays.
    EXPECT_EQ(p.GetCount(), 4);
    EXPECT_EQ(p.GetLabel(0), u"Radius");
    EXPECT_EQ(p.GetValue(0), 5.0);
    EXPECT_EQ(p.GetLabel(2), u"<file>");
    p.RemoveAll();
}

// The range is -2 to 4: NaN and negative infinity go to the minimum, and anything above 4 goes to
// 4.
TEST(GraphParameter, SetValueClampsAndTakesTheMinimumForNotANumber)
{
    struct Case
    {
        double in;
        double out;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), -2},
        {-3, -2},
        {-std::numeric_limits<double>::infinity(), -2},
        {0.25, 0.25},
        {4, 4},
        {4.5, 4},
        {std::numeric_limits<double>::infinity(), 4},
    };
    CGraphParameter p;
    p.Add(u"v", 1, -2, 4, TYPE_SLIDER);
    for (const Case& c : cases)
    {
        p.SetValue(0, c.in);
        EXPECT_EQ(p.GetValue(0), c.out) << c.in;
        // SetNormalized maps 0..1 onto min..max. For out 0.25 it passes (0.25+2)/6 = 0.375, and -2
        // + 0.375*6 gives 0.25 back, up to rounding, hence EXPECT_DOUBLE_EQ.
        p.SetNormalized(0, (c.out + 2) / 6);
        EXPECT_DOUBLE_EQ(p.GetValue(0), c.out);
    }
    // Normalized input beyond 1 clamps to the maximum, and NaN gives the minimum, as with
    // SetValue.
    p.SetNormalized(0, 2.0);
    EXPECT_EQ(p.GetValue(0), 4.0);
    p.SetNormalized(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(p.GetValue(0), -2.0);
}

TEST(GraphParameter, EqualRangeEndsReadAsOneWideAndNormalizeToZero)
{
    CGraphParameter p;
    // The range collapses to the single point 5, which GetRange reports as 5 to 6 while
    // GetNormalized reads 0.
    p.Add(u"v", 5, 5, 5, TYPE_SLIDER);
    double lo = 0, hi = 0;
    p.GetRange(0, lo, hi);
    EXPECT_EQ(lo, 5.0);
    EXPECT_EQ(hi, 6.0);
    EXPECT_EQ(p.GetNormalized(0), 0.0);
    // SetRange leaves the value as it is; 5 in the range 0 to 10 then normalizes to 0.5.
    p.SetRange(0, 0, 10);
    EXPECT_EQ(p.GetValue(0), 5.0) << "a new range does not re-clamp";
    EXPECT_EQ(p.GetNormalized(0), 0.5);
}

TEST(GraphParameter, EnableAddsOrRemoves150Once)
{
    CGraphParameter p;
    p.Add(u"s", 0, 0, 1, TYPE_CHECKBOX);
    // A second disable must not add 150 again, and a second enable must not subtract it again;
    // IsEnabled follows the type.
    p.Enable(0, FALSE);
    p.Enable(0, FALSE);
    EXPECT_EQ(p.GetType(0), TYPE_CHECKBOX + 150);
    EXPECT_EQ(p.IsEnabled(0), 0);
    p.Enable(0, TRUE);
    EXPECT_EQ(p.GetType(0), TYPE_CHECKBOX);
    p.Enable(0, TRUE);
    EXPECT_EQ(p.GetType(0), TYPE_CHECKBOX);
    EXPECT_EQ(p.IsEnabled(0), 1);
}

// A slider is discrete only with special 1 (1000 is not). A disabled type (+150) and the
// placeholder are not discrete either.
TEST(GraphParameter, DiscreteTypes)
{
    struct Case
    {
        int type;
        double special;
        int discrete;
    } cases[] = {
        {TYPE_SLIDER, 0, 0},    {TYPE_SLIDER, 1, 1},         {TYPE_SLIDER, 1000, 0},
        {TYPE_CHECKBOX, 0, 1},  {TYPE_LABEL, 0, 1},          {TYPE_ONEOFMANY, 0, 1},
        {TYPE_COLOR, 0, 1},     {TYPE_IMGFILE, 0, 0},        {TYPE_CHECKBOXDISABLENEXT, 0, 1},
        {TYPE_EDIT, 0, 0},      {TYPE_COMBO, 0, 1},          {TYPE_FONTCOMBO, 0, 1},
        {TYPE_TEXT, 0, 0},      {TYPE_EXPSLIDER, 1, 0},      {TYPE_PUSHBUTTON, 0, 1},
        {TYPE_LOGSLIDER, 0, 0}, {TYPE_INTEGER, 0, 1},        {TYPE_CHECKBOXDISABLENEXTUNTIL, 0, 1},
        {TYPE_POSITION, 0, 0},  {TYPE_CHECKBOX + 150, 0, 0}, {TYPE_PLACEHOLDER, 0, 0},
    };
    CGraphParameter p;
    for (const Case& c : cases)
        p.Add(u"x", 0, 0, 1, c.type, c.special);
    for (int i = 0; i < p.GetCount(); ++i)
        EXPECT_EQ(p.IsDiscrete(i), cases[i].discrete)
            << "type " << cases[i].type << " special " << cases[i].special;

    // SetSliderSpecial sets special to 1 only on a slider; index 3 holds a checkbox and keeps 0.
    p.SetSliderSpecial(0, TRUE);
    EXPECT_EQ(p.GetSpecial(0), 1.0);
    p.SetSliderSpecial(3, TRUE); // not a slider
    EXPECT_EQ(p.GetSpecial(3), 0.0);
}

// GetListItem picks entry k of the label split at '|'. The table pins leading, doubled and
// trailing separators, an empty label and a negative index; a missing entry comes back empty.
TEST(GraphParameter, ListEntries)
{
    struct Case
    {
        const char16_t* label;
        int k;
        const char16_t* entry;
    } cases[] = {
        {u"Default (Intensity)|Alpha Channel", 0, u"Default (Intensity)"},
        {u"Default (Intensity)|Alpha Channel", 1, u"Alpha Channel"},
        {u"Default (Intensity)|Alpha Channel", 2, u""},
        {u"|Leading|Separator", 0, u"|Leading|Separator"},
        {u"|Leading|Separator", 1, u""},
        {u"A||B|C", 0, u"A"},
        {u"A||B|C", 1, u"|B|C"},
        {u"A||B|C", 2, u""},
        {u"Single", 0, u"Single"},
        {u"Single", 1, u""},
        {u"A|", 1, u""},
        {u"", 0, u""},
        {u"A|B", -1, u""},
    };
    for (const Case& c : cases)
    {
        CGraphParameter p;
        p.Add(c.label, 0, 0, 1, TYPE_ONEOFMANY);
        EXPECT_EQ(p.GetListItem(0, c.k), c.entry) << CString(c.label).ToUtf8() << " #" << c.k;
    }
    CGraphParameter p;
    p.Add(u"A", 0, 0, 0, TYPE_COMBO);
    // AppendLabel adds to the label text, so "|B" turns the single entry "A" into a list of two.
    p.AppendLabel(0, u"|B");
    EXPECT_EQ(p.GetListItem(0, 1), u"B");
}

TEST(GraphParameter, SignatureDescribesEachEntry)
{
    CGraphParameter p;
    p.Add(u"Title", 0, 0, 0, TYPE_LABEL);
    p.Add(u"Mirror", 0, 0, 1, TYPE_CHECKBOX);
    p.Add(u"A|B", 0, 0, 1, TYPE_COMBO);
    p.Add(u"text", 0, 0, 0, TYPE_MULTIEDIT);
    p.Add(u"info", 0, 0, 0, TYPE_TEXT);
    p.Add(u"/x.png", 0, 0, 0, TYPE_IMGFILEBROWSER);
    p.Add(u"Amount", 0, 0, 1, TYPE_SLIDER);
    p.Add(u"Grey", 0, 0, 1, TYPE_CHECKBOX + 150);
    p.Add(u"More", 0, 0, 1, TYPE_CHECKBOXDISABLENEXTUNTIL);
    // Entries are joined by '|'. Label, edit, text and file kinds read as a starred kind name,
    // checkbox kinds as "(On/Off) " plus the label, and the combo as "Selector". A slider and a
    // disabled checkbox (+150) read as their bare label.
    EXPECT_EQ(p.GetSignature(),
              u"*Label|(On/Off) Mirror|Selector|*EditBox|*Text|*File|Amount|Grey|(On/Off) More");
    CGraphParameter empty;
    EXPECT_TRUE(empty.GetSignature().IsEmpty());
}

TEST(GraphParameter, CopyIsDeepAndUnpublished)
{
    CGraphParameter a;
    FillSample(a);
    a.MarkPublished(1);
    a.SetLastShown(2);
    CGraphParameter b;
    b.Add(u"old", 1, 0, 1, TYPE_SLIDER);
    // Copy replaces the single "old" entry rather than appending to it.
    b.Copy(a);
    ASSERT_EQ(b.GetCount(), 3);
    // Different pointers show that each entry was newly allocated, so editing b cannot reach a.
    EXPECT_NE(b.GetAt(1), a.GetAt(1));
    EXPECT_EQ(b.GetAt(1)->bPublished, 0);
    // Copy clears the published flag and the last-shown index, but keeps bindings and special.
    EXPECT_EQ(b.GetLastShown(), 0);
    EXPECT_EQ(b.GetBoundId(2), 7);
    EXPECT_EQ(b.GetBoundParam(2), 3);
    EXPECT_EQ(b.GetSpecial(0), 1.0);
    b.SetValue(0, 50);
    EXPECT_EQ(a.GetValue(0), 5.0);
    // A self-copy must not empty the list before reading from it.
    b.Copy(b);
    EXPECT_EQ(b.GetCount(), 3) << "copying onto itself keeps the entries";
}

TEST(GraphParameter, CopyValuesTakesOnlyEntriesOfTheSameType)
{
    CGraphParameter src, dst;
    src.Add(u"a", 3, 0, 10, TYPE_SLIDER);
    src.Add(u"/new.png", 0, 0, 1, TYPE_IMGFILE);
    src.Add(u"c", 7, 0, 10, TYPE_SLIDER);
    src.Add(u"pos", 0.25, 0, 1, TYPE_POSITION, 0.75);
    src.Add(u"extra", 9, 0, 10, TYPE_SLIDER);
    dst.Add(u"a", 1, 0, 10, TYPE_SLIDER);
    dst.Add(u"/old.png", 0, 0, 1, TYPE_IMGFILE);
    dst.Add(u"c", 2, 0, 10, TYPE_INTEGER); // differs in type
    dst.Add(u"pos", 0.5, 0, 1, TYPE_POSITION, 0.5);
    // Entries are matched by index. Entry 2 differs in type and keeps its 2. The file entry takes
    // the source label, the position takes both value and special, and the fifth source entry has
    // no match and is dropped.
    dst.CopyValues(src);
    EXPECT_EQ(dst.GetValue(0), 3.0);
    EXPECT_EQ(dst.GetLabel(0), u"a");
    EXPECT_EQ(dst.GetLabel(1), u"/new.png");
    EXPECT_EQ(dst.GetValue(2), 2.0);
    EXPECT_EQ(dst.GetValue(3), 0.25);
    EXPECT_EQ(dst.GetSpecial(3), 0.75);
    EXPECT_EQ(dst.GetCount(), 4);
}

TEST(GraphParameter, ValuesEqualSkipsOneIndexAndNeedsTheSameCount)
{
    CGraphParameter a, b;
    FillSample(a);
    FillSample(b);
    // A skip index of -1 compares every entry; skipping index 1 hides the changed value, but a
    // different count still gives 0.
    EXPECT_EQ(a.ValuesEqual(b, -1), 1);
    b.SetValue(1, 0);
    EXPECT_EQ(a.ValuesEqual(b, -1), 0);
    EXPECT_EQ(a.ValuesEqual(b, 1), 1);
    b.Add(u"more", 0, 0, 1, TYPE_SLIDER);
    EXPECT_EQ(a.ValuesEqual(b, 1), 0);
}

TEST(GraphParameter, SwapAndRemoveAtKeepTheOtherEntries)
{
    CGraphParameter p;
    FillSample(p);
    // After the swap the order is file, flip, radius; removing index 1 moves radius to index 1.
    p.Swap(0, 2);
    EXPECT_EQ(p.GetLabel(0), u"<file>");
    EXPECT_EQ(p.GetLabel(2), u"Radius");
    p.RemoveAt(1);
    ASSERT_EQ(p.GetCount(), 2);
    EXPECT_EQ(p.GetLabel(1), u"Radius");
}

TEST(GraphParameter, SetAtKeepsSpecialAndPublished)
{
    CGraphParameter p;
    p.Add(u"a", 1, 0, 2, TYPE_SLIDER, 1000);
    p.MarkPublished(0);
    // SetAt replaces label, value, range, type and bindings, but the special 1000 and the
    // published flag survive.
    p.SetAt(0, u"b", 5, 1, 9, TYPE_INTEGER, 4, 6);
    const GraphParameterItem* it = p.GetAt(0);
    EXPECT_EQ(it->strLabel, u"b");
    EXPECT_EQ(it->dValue, 5.0);
    EXPECT_EQ(it->dMin, 1.0);
    EXPECT_EQ(it->dMax, 9.0);
    EXPECT_EQ(it->nType, TYPE_INTEGER);
    EXPECT_EQ(it->nBoundID, 4);
    EXPECT_EQ(it->nBoundParam, 6);
    EXPECT_EQ(it->dSpecial, 1000.0);
    EXPECT_EQ(it->bPublished, 1);
    // With the range 1 to 9, IsTrue reads 0 at value 5 and 1 at value 9.
    EXPECT_EQ(p.IsTrue(0), 0);
    p.SetValue(0, 9);
    EXPECT_EQ(p.IsTrue(0), 1);
}

// Two entries: a plain slider and a disabled gamma slider, with one non-ASCII label.
CGraphParameter* MakeRecordSample(CGraphParameter& p)
{
    // The first entry carries bindings 3 and 4. The second stores a disabled type with bindings 9
    // and 2, so the record shows the +150 written as is.
    p.Add(u"Gr\u00f6\u00dfe", 12.5, -1, 100, TYPE_SLIDER, 1, 3, 4);
    p.Add(u"Gamma", 1.0, 0, 10, TYPE_GAMMASLIDER + 150, 0.25, 9, 2);
    return &p;
}

// The record is a count, then per entry a label, value, min, max and special, the type, the two
// binding ints in the bound form only, and a reserved int written as 0.
Bytes ExpectedRecord(bool bound)
{
    Bytes b;
    PutInt(b, 2);
    PutString(b, u"Gr\u00f6\u00dfe");
    PutDouble(b, 12.5);
    PutDouble(b, -1);
    PutDouble(b, 100);
    PutDouble(b, 1);
    PutInt(b, TYPE_SLIDER);
    if (bound)
    {
        PutInt(b, 3);
        PutInt(b, 4);
    }
    PutInt(b, 0);
    PutString(b, u"Gamma");
    PutDouble(b, 1.0);
    PutDouble(b, 0);
    PutDouble(b, 10);
    PutDouble(b, 0.25);
    PutInt(b, TYPE_GAMMASLIDER + 150);
    if (bound)
    {
        PutInt(b, 9);
        PutInt(b, 2);
    }
    PutInt(b, 0);
    return b;
}

// The parameter selects the form: false runs Serialize and true runs SerializeBound.
class ParameterRecord : public ::testing::TestWithParam<bool>
{
};

TEST_P(ParameterRecord, WritesTheRecordByteForByte)
{
    const bool bound = GetParam();
    CGraphParameter p;
    MakeRecordSample(p);
    EXPECT_EQ(Stored(p, bound), ExpectedRecord(bound));
}

TEST_P(ParameterRecord, ReadsHandMadeBytesAndReplacesTheEntries)
{
    const bool bound = GetParam();
    CGraphParameter p;
    p.Add(u"stale", 1, 0, 1, TYPE_SLIDER);
    p.MarkPublished(0);
    p.SetLastShown(9);
    Bytes bytes = ExpectedRecord(bound);
    // The reserved int is ignored when read.
    bytes[bytes.size() - 1] = 0x7F;
    LoadInto(p, bytes, bound);
    ASSERT_EQ(p.GetCount(), 2);
    // Loading replaces the entries and clears their published flags, but leaves the last-shown
    // index at 9.
    EXPECT_EQ(p.GetLastShown(), 9);
    const GraphParameterItem* a = p.GetAt(0);
    EXPECT_EQ(a->strLabel, u"Gr\u00f6\u00dfe");
    EXPECT_EQ(a->dValue, 12.5);
    EXPECT_EQ(a->dMin, -1.0);
    EXPECT_EQ(a->dMax, 100.0);
    EXPECT_EQ(a->dSpecial, 1.0);
    EXPECT_EQ(a->nType, TYPE_SLIDER);
    EXPECT_EQ(a->bPublished, 0);
    EXPECT_EQ(a->nBoundID, bound ? 3 : 0);
    EXPECT_EQ(a->nBoundParam, bound ? 4 : 0);
    EXPECT_EQ(p.GetType(1), TYPE_GAMMASLIDER + 150);
    EXPECT_EQ(p.GetBoundId(1), bound ? 9 : 0);
    // And back to the same bytes (reserved written as 0 again).
    if (bound)
    {
        // Storing again writes the reserved int as 0, so the changed byte does not come back.
        EXPECT_EQ(Stored(p, true), ExpectedRecord(true));
    }
}

TEST_P(ParameterRecord, TruncatedRecordRaisesAndKeepsWhatWasRead)
{
    const bool bound = GetParam();
    Bytes bytes = ExpectedRecord(bound);
    // Dropping 10 bytes cuts into the second entry's fixed fields in both forms, so the first
    // entry is complete.
    bytes.resize(bytes.size() - 10);
    CGraphParameter p;
    EXPECT_THROW(LoadInto(p, bytes, bound), CArchiveException);
    // Entries are appended as they are read, so the complete first entry stays after the throw.
    EXPECT_EQ(p.GetCount(), 1);
    EXPECT_EQ(p.GetValue(0), 12.5);
}

TEST(GraphParameter, AbsurdCountEndsAtTheEndOfTheData)
{
    Bytes bytes = ExpectedRecord(false);
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    bytes[2] = 0xFF;
    // The count says 0x7FFFFFFF entries. Reading stops with an exception at the end of the data,
    // keeping the two entries that were present.
    bytes[3] = 0x7F; // 2^31 - 1 entries announced, two present
    CGraphParameter p;
    EXPECT_THROW(LoadInto(p, bytes, false), CArchiveException);
    EXPECT_EQ(p.GetCount(), 2);
    // 0xFFFFFFFF is -1 as a signed count, so nothing is read and no exception is thrown.
    bytes[3] = 0xFF; // a negative count reads as none
    LoadInto(p, bytes, false);
    EXPECT_EQ(p.GetCount(), 0);
}

// The name generator labels the instances Plain and Bound instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Forms, ParameterRecord, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Bound" : "Plain"); });

TEST(GraphParameter, PlainFormDropsBindings)
{
    CGraphParameter p, q;
    MakeRecordSample(p);
    // A plain round trip zeroes the bindings but keeps the labels and the special 0.25.
    LoadInto(q, Stored(p, false), false);
    ASSERT_EQ(q.GetCount(), 2);
    EXPECT_EQ(q.GetBoundId(0), 0);
    EXPECT_EQ(q.GetBoundParam(0), 0);
    EXPECT_EQ(q.GetLabel(0), p.GetLabel(0));
    EXPECT_EQ(q.GetSpecial(1), 0.25);
}

TEST(GraphParameter, ReadsAnEightBitLabel)
{
    Bytes b;
    PutInt(b, 1);
    // A bare count byte of 3 without the marker bytes; the test expects byte 0xE9 to come back as
    // U+00E9.
    b.insert(b.end(), {3, 'A', 0xE9, 'Z'}); // the form without the Unicode mark
    PutDouble(b, 1);
    PutDouble(b, 0);
    PutDouble(b, 2);
    PutDouble(b, 0);
    PutInt(b, TYPE_SLIDER);
    PutInt(b, 0);
    CGraphParameter p;
    LoadInto(p, b, false);
    EXPECT_EQ(p.GetLabel(0), u"A\u00e9Z");
}

// One stored entry of the plain form.
void PutEntry(Bytes& b, const std::u16string& label, double value, double min, double max, double special, int type)
{
    // Writes one plain-form entry, with the reserved int set to 0.
    PutString(b, label);
    PutDouble(b, value);
    PutDouble(b, min);
    PutDouble(b, max);
    PutDouble(b, special);
    PutInt(b, type);
    PutInt(b, 0);
}

TEST(GraphParameter, StoredNumbersAreBroughtIntoWhatTheirRowsHold)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rows as an object makes them: a slider, a point, a list of three, a slider
    // whose range the object widens as it works, and a row added without limits.
    CGraphParameter p;
    p.Add(u"Radius", 5, 1, 50, TYPE_SLIDER, 1);
    // SetLimits gives a row its own bounds; on loading, numbers are held to these, not to the
    // range the record claims.
    p.SetLimits(0, 1, 50);
    p.Add(u"Where", 10, 0, 100, TYPE_POSITION, 20);
    p.SetLimits(1, 0, 100);
    p.Add(u"A|B|C", 0, 0, 2, TYPE_COMBO);
    p.SetLimits(2, 0, 2);
    p.Add(u"Percent", 50, 10, 100, TYPE_SLIDER);
    p.SetLimits(3, 10, 400);
    // This row has no SetLimits, so loaded numbers are held only by kStoredNumberLimit.
    p.Add(u"Free", 0, 0, 1, TYPE_SLIDER);

    Bytes b;
    // Six entries are announced for five rows, so the sixth is appended as a new entry.
    PutInt(b, 6);
    PutEntry(b, u"Radius", 1e212, -1e300, 1e300, nan, TYPE_SLIDER); // claims a range that holds it
    PutEntry(b, u"Where", nan, nan, inf, -1e300, TYPE_POSITION + 150);
    PutEntry(b, u"A|B|C|D|E|F", 5, 0, 4, 0, TYPE_COMBO); // a list entry beyond the range stays
    PutEntry(b, u"Percent", 300, 100, 400, 0, TYPE_SLIDER);
    PutEntry(b, u"Free", -1e300, -inf, 3e9, inf, TYPE_SLIDER);
    PutEntry(b, u"Beyond the rows", nan, 1e20, -5, 7, TYPE_COLOR);
    LoadInto(p, b, false);
    ASSERT_EQ(p.GetCount(), 6);

    const GraphParameterItem* radius = p.GetAt(0);
    // 1e212 is clamped to the row's 50, and the stored range of ±1e300 is replaced by the row's 1
    // to 50.
    EXPECT_EQ(radius->dValue, 50.0);
    EXPECT_EQ(radius->dMin, 1.0);
    EXPECT_EQ(radius->dMax, 50.0);
    EXPECT_EQ(radius->dSpecial, 1.0) << "a special that is not finite is the row's own";

    const GraphParameterItem* where = p.GetAt(1);
    // NaN and infinite bounds take the row's 0 and 100, the NaN value becomes that minimum, and
    // -1e300 as the second coordinate clamps to 0.
    EXPECT_EQ(where->dMin, 0.0) << "the row's own minimum";
    EXPECT_EQ(where->dMax, 100.0);
    EXPECT_EQ(where->dValue, 0.0) << "not a number gives the minimum";
    EXPECT_EQ(where->dSpecial, 0.0) << "the second coordinate is held like the first";
    EXPECT_EQ(where->nType, TYPE_POSITION + 150) << "the type is kept";

    // The combo keeps 5 although its limits end at 2, while Percent keeps 300 because its limits
    // reach 400.
    EXPECT_EQ(p.GetValue(2), 5.0);
    EXPECT_EQ(p.GetValue(3), 300.0) << "within the limits the object declared";

    const GraphParameterItem* free = p.GetAt(4);
    const double any = GraphParameterItem::kStoredNumberLimit;
    // -1e300 is held at -kStoredNumberLimit, and a max of 3e9 is held at +kStoredNumberLimit.
    EXPECT_EQ(free->dValue, -any) << "an int holds whatever a row without limits gets";
    EXPECT_EQ(free->dMin, 0.0) << "infinities are the row's own numbers";
    EXPECT_EQ(free->dMax, any);
    EXPECT_EQ(free->dSpecial, 0.0);

    const GraphParameterItem* beyond = p.GetAt(5);
    // The appended row has no limits of its own: min 1e20 is held at the limit, max -5 stays, and
    // the NaN value takes that min.
    EXPECT_EQ(beyond->dMin, any);
    EXPECT_EQ(beyond->dMax, -5.0);
    EXPECT_EQ(beyond->dValue, any);
    EXPECT_EQ(beyond->dSpecial, 7.0);

    // Read again into the rows just read: their limits stay those of the object.
    LoadInto(p, b, false);
    EXPECT_EQ(p.GetValue(0), 50.0);
    EXPECT_EQ(p.GetValue(3), 300.0);
}

TEST(GraphParameter, RecordsWithinTheRowsReadBackUnchanged)
{
    CGraphParameter p;
    p.Add(u"Radius", 5, 1, 50, TYPE_SLIDER, 1);
    p.SetLimits(0, 1, 50);
    p.Add(u"Colour", 4603445, 0, 16777215, TYPE_COLOR, 4603445);
    p.SetLimits(1, 0, 16777215);
    p.Add(u"Range narrowed at run time", 3, 0, 0, TYPE_ONEOFMANY);
    p.SetLimits(2, 0, 4);
    p.Add(u"Midtones", 0.05, 0.1, 10, TYPE_GAMMASLIDER, 4.5); // the editor's range is 0 to 10
    p.SetLimits(3, 0.1, 10);
    // A fractional value makes the round trip carry a non-integer double.
    p.SetValue(0, 17.25);
    const Bytes stored = Stored(p, false);
    CGraphParameter q;
    // q starts with the same rows as p, so the load has matching rows to read into.
    q.Copy(p);
    LoadInto(q, stored, false);
    // Re-storing q gives the same bytes, so nothing in the record was clamped or altered.
    EXPECT_EQ(Stored(q, false), stored);
    EXPECT_EQ(q.GetValue(2), 3.0) << "a value outside the stored range but inside the row stays";
    EXPECT_EQ(q.GetValue(3), 0.05);
}

TEST(GraphParameter, FillPanelShowsRowsUpToLastShownAndClearsPushButtons)
{
    CGraphParameter p;
    // Row 4 is a push button with value 4, so the reset to 0 is visible.
    for (int i = 0; i < 12; ++i)
        p.Add(u"row", i, 0, 20, i == 4 ? TYPE_PUSHBUTTON : TYPE_SLIDER);
    p.MarkPublished(3);
    p.SetLastShown(9);
    FakeMultiControl ed;
    // With last shown 9, rows 0 to 9 are filled (ten SetRow calls), and row 10 of the fake editor
    // stays disabled; published entries show as marked.
    p.FillPanel(ed);
    EXPECT_EQ(ed.GetRowCount(), 10);
    EXPECT_EQ(ed.setRowCalls, 10);
    EXPECT_FALSE(ed.rows[10].enabled);
    EXPECT_EQ(ed.rows[9].value, 9.0);
    EXPECT_EQ(ed.rows[3].marked, 1);
    EXPECT_EQ(ed.rows[2].marked, 0);
    EXPECT_EQ(p.GetValue(4), 0.0) << "a push button is reset in the list itself";
    EXPECT_EQ(ed.GetRowType(4), TYPE_PUSHBUTTON);
}

TEST(GraphParameter, FillPanelPassesDisabledAndPlaceholderTypesUnchanged)
{
    CGraphParameter p;
    p.Add(u"a", 1, 0, 5, TYPE_SLIDER + 150);
    p.Add(u"b", 0, 0, 0, TYPE_PLACEHOLDER);
    // A row whose range is the single point 3 reaches the editor with min 2.9.
    p.Add(u"c", 3, 3, 3, TYPE_SLIDER);
    FakeMultiControl ed;
    p.FillPanel(ed);
    EXPECT_EQ(ed.GetRowType(0), TYPE_SLIDER + 150);
    EXPECT_EQ(ed.GetRowType(1), TYPE_PLACEHOLDER);
    EXPECT_DOUBLE_EQ(ed.rows[2].min, 2.9);
    EXPECT_EQ(ed.GetRowCount(), 3);
}

TEST(GraphParameter, FillPanelWithMoreRowsThanTheEditorHoldsFillsWhatFits)
{
    CGraphParameter p;
    for (int i = 0; i < 35; ++i)
        p.Add(u"row", i, 0, 50, TYPE_SLIDER);
    FakeMultiControl ed;
    // The fake editor reports 4 rows and ignores a count of 30 or more, so GetRowCount stays 4
    // while FillPanel still sets rows 0 to 29.
    ed.rowCount = 4;
    p.FillPanel(ed);
    EXPECT_EQ(ed.GetRowCount(), 4) << "the editor ignores a row count of 30 or more";
    // 30 calls for 35 entries: FillPanel fills no more than 30 rows.
    EXPECT_EQ(ed.setRowCalls, 30);
    EXPECT_EQ(ed.rows[29].value, 29.0);
}

TEST(GraphParameter, ReadFromPanelTakesValuesTextsAndSecondNumbers)
{
    CGraphParameter p;
    p.Add(u"amount", 1, 0, 10, TYPE_SLIDER);
    p.Add(u"hello", 0, 0, 0, TYPE_EDIT);
    p.Add(u"gamma", 1, 0, 10, TYPE_GAMMASLIDER, 0);
    p.Add(u"where", 0.1, 0, 1, TYPE_POSITIONBALL, 0.2);
    p.Add(u"Reset All|Reset Gamma", 0, 0, 2, TYPE_PUSHBUTTON);
    p.Add(u"hidden", 4, 0, 10, TYPE_PLACEHOLDER);
    p.Add(u"off", 0, 0, 0, TYPE_EDIT + 150);
    p.Add(u"beyond", 2, 0, 10, TYPE_SLIDER);
    FakeMultiControl ed;
    p.FillPanel(ed);
    // Set after filling, so entry 7 has no editor row and must keep the value set later.
    ed.rowCount = 7; // the last entry has no row

    ed.SetValue(0, 7);
    // A 600-character text comes back cut to 511 characters.
    ed.rows[1].text = CString(std::u16string(600, u'x'));
    ed.SetValue(2, 0.1);
    ed.rows[3].value = 0.6;
    ed.rows[3].special = 0.4;
    ed.rows[4].type = TYPE_SLIDER; // let the row hold a pressed button
    ed.rows[4].value = 2;
    ed.rows[5].value = 9;
    ed.rows[6].text = u"changed";
    ed.rows[6].value = 0;
    p.SetValue(7, 5);

    p.ReadFromPanel(ed);
    EXPECT_EQ(p.GetValue(0), 7.0);
    EXPECT_EQ(p.GetLabel(1).GetLength(), 511);
    // The gamma slider's special takes the knob position the editor reports, 1.0 here.
    EXPECT_DOUBLE_EQ(p.GetSpecial(2), ed.GetRowSpecial(2)) << "the knob position comes back";
    EXPECT_DOUBLE_EQ(p.GetSpecial(2), 1.0);
    EXPECT_EQ(p.GetValue(3), 0.6);
    EXPECT_EQ(p.GetSpecial(3), 0.4);
    EXPECT_EQ(p.GetValue(4), 2.0) << "the pressed button is taken";
    // The push button's pressed value 2 is taken into the list and the editor row is reset to 0,
    // so it does not fire again.
    EXPECT_EQ(ed.GetValue(4), 0.0) << "and the editor row reset";
    EXPECT_EQ(p.GetValue(5), 4.0) << "placeholders are never read back";
    // The disabled edit row gives back its value but not its text.
    EXPECT_EQ(p.GetLabel(6), u"off") << "a disabled row gives back only its value";
    EXPECT_EQ(p.GetValue(7), 5.0);
}
} // namespace
} // namespace graph_parameter_test
