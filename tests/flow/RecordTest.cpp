// The object record, the "Object Crumbs" line and the group record, against
// bytes written by hand in the stored layout.
#include "RecordBytes.h"
#include "TempDir.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphNode.h"
#include "flow/GraphPin.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Exceptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace record_test
{

using namespace recordtest;

namespace
{
// An object with one slider and known texts at id 12, (340, 200), fed by 14.
void Prepare(CGraphNode& node)
{
    // Values chosen so that subtracting the id offset 11 and the origin (300, 150) gives small,
    // recognisable numbers in the stored record.
    node.m_nID = 12;
    node.m_nType = 42;
    node.m_nX = 340;
    node.m_nY = 200;
    node.m_strName = u"N";
    node.m_strDescription = u"D";
    node.m_strKeyword = u"K";
    node.m_nInput1 = 14;
    node.m_nInput2 = 5;
    node.m_nGroup = 3;
    node.m_bBypass = 1;
    node.m_bBeams = 1;
    // One slider, so the parameter list in the record has a count of 1 and a single entry.
    node.AddParameter(u"a", 0.25, 0, 1, TYPE_SLIDER);
}

// The record Prepare's object gives with id offset 11 and origin (300, 150).
Bytes ExpectedRecord(const CGraphNode& node, int snapshot, int curvePoints, const std::vector<BYTE>& curveBytes)
{
    Bytes b;
    // Id 12 - 11 = 1, type 42 unchanged, x 340 - 300 = 40, y 200 - 150 = 50; each one-letter
    // string takes 4 prefix bytes plus one UTF-16 unit, 6 bytes in all.
    b.I(1).I(42).I(40).I(50).I(100).I(50).I(1).S(u"N").S(u"D").S(u"K");
    // This line brings the ints before the links to 16 and adds one double, so the links begin at
    // byte 4 * 16 + 8 + 3 * 6 = 90; curve bytes, when present, come right after the curve point
    // count.
    b.I(0).I(0).I(-1).D(0.5).I(0).I(1).I(1).I(node.m_bStoreIcon).I(snapshot).I(curvePoints).Raw(curveBytes);
    // Input #1 14 - 11 = 3; input #2 5 lies below the offset and is stored 0.
    b.I(3).I(0);
    // Parameter count 1, then the entry with special value 0 and a trailing 0 int.
    b.I(1).Param(u"a", 0.25, 0, 1, 0, TYPE_SLIDER);
    b.I(static_cast<int>(node.m_clrBox)).I(0).I(0).I(3);
    for (int k = 0; k < 14; ++k)
        b.I(0); // black box .. dummy
    // The first 255 marker opens the trailing block; a loader that meets any other value stops
    // there, so bypass, beams and the text colour all depend on it.
    b.I(255).I(1).I(255).I(static_cast<int>(node.m_clrText)).I(1);
    return b;
}

TEST(ObjectRecord, StoresRelativeIdsAndPositionsByteForByte)
{
    CGraphNode node;
    Prepare(node);
    // Offset 11 and origin (300, 150) are subtracted on store, turning id 12 into 1 and (340, 200)
    // into (40, 50).
    const auto written = Store([&](CArchive& ar) { node.Serialize(ar, 11, 300, 150, FALSE, FALSE, 0); });
    EXPECT_EQ(written, ExpectedRecord(node, 0, 0, {}).data);

    CGraphNode back;
    // A non-zero starting value shows that loading a stored 0 does not overwrite the link.
    back.m_nInput2 = 77;
    // Loading adds instead: id 1 + 20 = 21, (40 + 10, 50 + 10) = (50, 60), input #1 3 + 20 = 23.
    Load(written, [&](CArchive& ar) { back.Serialize(ar, 20, 10, 10, FALSE, FALSE, 0); });
    EXPECT_EQ(back.m_nID, 21);
    EXPECT_EQ(CPoint(back.m_nX, back.m_nY), CPoint(50, 60));
    EXPECT_EQ(back.m_nInput1, 23);
    EXPECT_EQ(back.m_nInput2, 77) << "a stored 0 leaves the link as it was";
    EXPECT_EQ(back.m_nGroup, 3) << "the group id is not shifted";
    EXPECT_EQ(back.m_strKeyword, u"K");
    EXPECT_EQ(back.GetParamValue(0), 0.25);
    EXPECT_EQ(back.m_bBypass, 1);
    EXPECT_EQ(back.m_bBeams, 1);
    // Loading leaves the object clean.
    EXPECT_EQ(back.m_bDirty, 0);
}

TEST(ObjectRecord, DroppedLinksAreStoredAsZero)
{
    CGraphNode node;
    Prepare(node);
    node.m_nInput2 = 15;
    // With the fifth argument TRUE and origin (0, 0), input #1 (14) is written as 0 while input #2
    // (15) is still shifted by the offset.
    const auto written = Store([&](CArchive& ar) { node.Serialize(ar, 11, 0, 0, TRUE, FALSE, 0); });
    // Links follow 16 ints, the double and the three one-letter strings.
    const size_t links = 4 * 16 + 8 + 3 * 6;
    // Input #1 is stored as 0 and input #2 as 15 - 11 = 4.
    EXPECT_EQ(IntAt(written, links), 0);
    EXPECT_EQ(IntAt(written, links + 4), 4);
}

TEST(ObjectRecord, CurveBytesOnlyWithCurvePoints)
{
    CGraphNode node;
    Prepare(node);
    // Points and a LUT are set while the curve point count is still at its default, so the first
    // store must write no curve bytes at all.
    for (int i = 0; i < 10; ++i)
        node.SetCurvePoint(i, static_cast<BYTE>(i * 20), static_cast<BYTE>(255 - i));
    std::vector<BYTE> lut(256);
    for (int i = 0; i < 256; ++i)
        lut[i] = static_cast<BYTE>(255 - i);
    node.SetLut(lut.data());

    EXPECT_EQ(Store([&](CArchive& ar) { node.Serialize(ar, 11, 300, 150, FALSE, FALSE, 0); }),
              ExpectedRecord(node, 0, 0, {}).data);

    // A count of 3 still writes all 10 point pairs (20 bytes) followed by the 256-byte LUT.
    node.SetCurvePointCount(3);
    std::vector<BYTE> curve;
    for (int i = 0; i < 10; ++i)
    {
        curve.push_back(static_cast<BYTE>(i * 20));
        curve.push_back(static_cast<BYTE>(255 - i));
    }
    curve.insert(curve.end(), lut.begin(), lut.end());
    const auto written = Store([&](CArchive& ar) { node.Serialize(ar, 11, 300, 150, FALSE, FALSE, 0); });
    EXPECT_EQ(written, ExpectedRecord(node, 0, 3, curve).data);

    CGraphNode back;
    Load(written, [&](CArchive& ar) { back.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0); });
    EXPECT_EQ(back.m_nCurvePoints, 3);
    // Point 9 was stored as (9 * 20, 255 - 9) = (180, 246).
    EXPECT_EQ(back.GetCurvePoint(9), CPoint(180, 246));
    // The LUT runs backwards, so entry 0 holds 255 and entry 255 holds 0.
    EXPECT_EQ(back.m_pLut[0], 255);
    EXPECT_EQ(back.m_pLut[255], 0);
}

TEST(ObjectRecord, IconOnlyOutsideSnapshots)
{
    CGraphNode node;
    Prepare(node);
    node.m_bStoreIcon = 1;
    node.m_bmpIcon.Create(8, 6);
    node.m_bmpIcon.Fill(RGB(200, 100, 50), 255);

    // With the last argument 1 the record matches the icon-free layout although m_bStoreIcon is
    // set.
    EXPECT_EQ(Store([&](CArchive& ar) { node.Serialize(ar, 11, 300, 150, FALSE, FALSE, 1); }),
              ExpectedRecord(node, 1, 0, {}).data)
        << "a snapshot has no has-icon field";

    const auto withIcon = Store([&](CArchive& ar) { node.Serialize(ar, 11, 300, 150, FALSE, FALSE, 0); });
    // Byte 90 is where the links begin in the plain layout; outside a snapshot the stored icon
    // puts its has-icon int there instead.
    const size_t iconAt = 4 * 16 + 8 + 3 * 6;
    EXPECT_EQ(IntAt(withIcon, iconAt), 1);
    CGraphNode back;
    // Loading with the same offset and origin restores id 1 + 11 = 12.
    Load(withIcon, [&](CArchive& ar) { back.Serialize(ar, 11, 300, 150, FALSE, FALSE, 0); });
    ASSERT_TRUE(back.m_bmpIcon.IsValid());
    EXPECT_EQ(back.m_bmpIcon.GetWidth(), 8);
    EXPECT_EQ(back.m_bmpIcon.GetHeight(), 6);
    EXPECT_EQ(back.m_nID, 12);
}

TEST(ObjectRecord, MarkerOtherThan255EndsTheRecord)
{
    CGraphNode node;
    Prepare(node);
    auto bytes = ExpectedRecord(node, 0, 0, {}).data;
    // Replace the first marker and everything after it by 7, then a sentinel.
    bytes.resize(bytes.size() - 5 * 4);
    Bytes tail;
    // Marker 7 followed by a sentinel that the loader must leave unread.
    tail.I(7).I(0x1234);
    bytes.insert(bytes.end(), tail.data.begin(), tail.data.end());

    CGraphNode back;
    Load(bytes, [&](CArchive& ar) {
        back.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0);
        int next = 0;
        ar >> next;
        EXPECT_EQ(next, 0x1234) << "only the marker is consumed";
    });
    // Bypass, beams and the text colour keep their defaults because they lie behind the marker.
    EXPECT_EQ(back.m_bBypass, 0);
    EXPECT_EQ(back.m_bBeams, 0);
    EXPECT_EQ(back.m_clrText, CGraphNode().m_clrText);
    // Offset 0, so the stored id 1 comes back unchanged.
    EXPECT_EQ(back.m_nID, 1);
}

TEST(ObjectRecord, TruncatedRecordRaisesArchiveException)
{
    CGraphNode node;
    Prepare(node);
    const auto bytes = ExpectedRecord(node, 0, 0, {}).data;
    // Every strict prefix, the empty one included, must raise CArchiveException rather than yield
    // a half-filled object.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + n);
        CGraphNode back;
        EXPECT_THROW(Load(cut, [&](CArchive& ar) { back.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0); }),
                     CArchiveException)
            << "cut at " << n;
    }
}

// A plug-in object that records the library it was attached to.
class CPluginStandIn : public CGraphNode
{
public:
    // Records the path instead of loading a library, so the test can see what the loader passed
    // on.
    void AttachPlugin(LPCTSTR path) override { attached = path; }
    CString attached;
};

CString FindRegistered(const CString& id)
{
    // Only the keyword "known" resolves to a path; any other keyword resolves to an empty string.
    return id == u"known" ? CString(u"/plugins/known.so") : CString();
}

TEST(ObjectRecord, PluginIsReattachedOnlyWhenRegistered)
{
    // The finder is process-wide, so it is reset at the end of the test.
    SetPluginPathFinder(FindRegistered);
    // A registered keyword and an unregistered one that looks like a library path.
    for (const char16_t* keyword : {u"known", u"/tmp/evil.so"})
    {
        CGraphNode node;
        node.m_nType = NODE_PLUGIN;
        node.m_strKeyword = keyword;
        const auto bytes = Store([&](CArchive& ar) { node.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0); });
        CPluginStandIn back;
        Load(bytes, [&](CArchive& ar) { back.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0); });
        // An unregistered keyword leaves attached empty; the keyword text is never used as a path.
        EXPECT_EQ(back.attached, CString(keyword) == u"known" ? CString(u"/plugins/known.so") : CString())
            << "keyword " << CString(keyword).ToUtf8();
    }
    SetPluginPathFinder(nullptr);
}

TEST(ObjectCrumbs, LineForPinAndParameterKinds)
{
    CGraphPin pin;
    pin.m_nID = 3;
    pin.m_nType = NODE_PIN;
    pin.m_nInput1 = 2;
    pin.m_nX = 10;
    pin.m_nY = 20;
    // Fields run ID, type, both inputs, x, y, a 0 and P.
    EXPECT_EQ(pin.GetCrumbsText(), u"ID3, 8, 2, 0, 10, 20, 0, P");

    CGraphNode node;
    node.m_nID = 5;
    node.m_nType = 30;
    node.m_nInput1 = 1;
    node.m_nInput2 = 4;
    node.m_nX = 100;
    node.m_nY = 60;
    node.AddParameter(u"Colour", 4603445, 0, 16777215, TYPE_COLOR);
    node.AddParameter(u"Amount", 0.25, 0, 1, TYPE_SLIDER);
    node.AddParameter(u"Switch", 1, 0, 1, TYPE_CHECKBOX);
    node.AddParameter(u"Off", 0, 0, 1, TYPE_CHECKBOX);
    node.AddParameter(u"Radius", 12.5, 0, 100, TYPE_SLIDER);
    node.AddParameter(u"Caption", 0, 0, 1, TYPE_LABEL);
    node.AddParameter(u"Where", 0.5, 0, 1, TYPE_POSITION, 0.25);
    node.AddParameter(u"Same", 3, 3, 3, TYPE_SLIDER);
    node.AddParameter(u"Note", 0, 0, 0, TYPE_TEXT);
    node.AddParameter(u"Go", 0, 0, 1, TYPE_PUSHBUTTON);
    // Decimals follow the value: 0.25 prints as 0.250, 12.5 as 12.50 and a fixed 3 as 3.00; a
    // position prints value:special as 0.50:0.25, the colour prints as a plain integer, and the
    // trailing text and push button add nothing.
    EXPECT_EQ(node.GetCrumbsText(), u"ID5, 30, 1, 4, 100, 60, 0, P, 4603445, 0.250, 1.000, Y, 0, N, 12.50, 0, T, "
                                    u"0.50:0.25, 3.00");
}

TEST(ObjectCrumbs, TrailingTextsAndButtons)
{
    struct Case
    {
        int last2, last1;
        const char16_t* tail;
    };
    // Only two texts in a row keep a "0, T" entry; a text or a push button at the end is otherwise
    // dropped, and so is the other parameter when it is a text or a push button too.
    const Case cases[] = {
        {TYPE_SLIDER, TYPE_TEXT, u", 0.500, 0"},   {TYPE_SLIDER, TYPE_PUSHBUTTON, u", 0.500, 0"},
        {TYPE_TEXT, TYPE_PUSHBUTTON, u", 0.500"},   {TYPE_PUSHBUTTON, TYPE_TEXT, u", 0.500"},
        {TYPE_PUSHBUTTON, TYPE_PUSHBUTTON, u", 0.500"}, {TYPE_TEXT, TYPE_TEXT, u", 0.500, 0, T"},
    };
    for (const Case& c : cases)
    {
        CGraphNode node;
        node.m_nID = 1;
        node.AddParameter(u"s", 0.5, 0, 1, TYPE_SLIDER);
        node.AddParameter(u"x", 0, 0, 1, c.last2 == TYPE_TEXT ? TYPE_TEXT : c.last2);
        node.AddParameter(u"y", 0, 0, 1, c.last1);
        EXPECT_EQ(node.GetCrumbsText(), CString(u"ID1, 0, 0, 0, 0, 0, 0, P") + c.tail) << c.last2 << "/" << c.last1;
    }
}

// --- Group record ---

TEST(GroupRecord, DefaultsAndFrameColours)
{
    CGraphGroup group;
    // 12 parameters, of which rows up to 9 are shown until the group has a mask.
    EXPECT_EQ(group.m_Params.GetCount(), 12);
    EXPECT_EQ(group.m_Params.GetLastShown(), 9);
    EXPECT_EQ(group.m_Params.GetLabel(5).Left(11), u"Solid Color");
    // 4603445 is 0x463E35, so the solid colour field and parameter 8 agree by default.
    EXPECT_EQ(group.m_Params.GetValue(8), 4603445);
    EXPECT_EQ(group.m_clrSolid, 0x463E35u);
    EXPECT_EQ(group.m_nCustomPlate, 8);
    // Ids 0, 1 and 15 share one frame colour pair, while id 2 gets a different one.
    for (int id : {0, 1, 15})
    {
        group.SetID(id);
        EXPECT_EQ(group.GetColor(FALSE), 0xB6866Eu) << id;
        EXPECT_EQ(group.GetColor(TRUE), 0xE9B9A1u) << id;
    }
    group.SetID(2);
    EXPECT_NE(group.GetColor(FALSE), 0xB6866Eu);
}

TEST(GroupRecord, MaskPin)
{
    CGraphGroup group;
    group.m_rcFrame = CRect(100, 100, 201, 180);
    // The pin sits at the frame's bottom centre: (100 + 201) / 2 = 150 and y = 180.
    EXPECT_EQ(group.GetMaskPinPos(), CPoint(150, 180));
    EXPECT_EQ(group.HitTestMaskPin(CPoint(150, 180)), 0) << "no mask channel";
    group.m_bHasMask = 1;
    // Hits reach 16 left of and above the pin and 15 right of and 7 below it; one pixel further
    // right (166) or further down (188) misses.
    EXPECT_EQ(group.HitTestMaskPin(CPoint(134, 164)), 1);
    EXPECT_EQ(group.HitTestMaskPin(CPoint(165, 187)), 1);
    EXPECT_EQ(group.HitTestMaskPin(CPoint(166, 180)), 0);
    EXPECT_EQ(group.HitTestMaskPin(CPoint(150, 188)), 0);
    group.m_nMaskSource = 7;
    EXPECT_EQ(group.GetMaskSource(), 7);
}

// The bytes of a group record around its parameter list.
Bytes GroupBytes(const CGraphGroup& group, int hasPlate)
{
    Bytes b;
    // Id 4, the name, a byte 1, then 0 and 1, followed by the parameter list exactly as its own
    // Serialize writes it, and the has-plate int.
    b.I(4).S(u"G").B(1).I(0).I(1);
    b.Raw(Store([&](CArchive& ar) { const_cast<CGraphGroup&>(group).m_Params.Serialize(ar); }));
    b.I(hasPlate);
    return b;
}

TEST(GroupRecord, LayoutAndRoundTrip)
{
    CGraphGroup group;
    group.SetID(4);
    group.SetName(u"G");
    group.m_bHasMask = 1;
    group.m_bDevice = 1;
    group.m_bCircuit = 1;
    group.m_nMaskSource = 9;
    group.m_nMaskMode = 1;
    group.m_nReserved = 5;
    group.m_rcFrame = CRect(1, 2, 3, 4);
    EXPECT_EQ(group.m_Params.GetLabel(0), u"G");

    Bytes expected = GroupBytes(group, 0);
    // After the plate flag: 1, the mask source 9, a byte, field 12 set to 1, the reserved value 5
    // and an end int 0.
    expected.I(1).I(9).B(1).I(1).I(5).I(0);
    const auto written = Store([&](CArchive& ar) { group.Serialize(ar, 0); });
    EXPECT_EQ(written, expected.data);

    CGraphGroup back;
    Load(written, [&](CArchive& ar) { back.Serialize(ar, 0); });
    EXPECT_EQ(back.m_nID, 4);
    EXPECT_EQ(back.GetName(), u"G");
    EXPECT_EQ(back.m_bHasMask, 1);
    EXPECT_EQ(back.m_bDevice, 1);
    EXPECT_EQ(back.m_bCircuit, 1);
    EXPECT_EQ(back.m_nMaskSource, 9);
    EXPECT_EQ(back.m_nMaskMode, 1);
    EXPECT_EQ(back.m_nReserved, 5);
    // The frame is not part of the record, so it comes back empty.
    EXPECT_TRUE(back.m_rcFrame.IsRectEmpty());
    EXPECT_EQ(back.m_Params.GetLastShown(), 11) << "a masked group shows rows 0 to 11";

    // Field 12 = 0 ends the record: no reserved value, no end int.
    Bytes shortRecord = GroupBytes(group, 0);
    // Field 12 is 0 here, and the sentinel 0x5678 checks that nothing after it is read.
    shortRecord.I(1).I(9).B(1).I(0).I(0x5678);
    CGraphGroup shortBack;
    shortBack.m_nReserved = 3;
    Load(shortRecord.data, [&](CArchive& ar) {
        shortBack.Serialize(ar, 0);
        int next = 0;
        ar >> next;
        EXPECT_EQ(next, 0x5678);
    });
    // A short record resets the reserved value to 0 instead of keeping the earlier 3.
    EXPECT_EQ(shortBack.m_nReserved, 0);

    group.m_bHasMask = 0;
    CGraphGroup unmasked;
    Load(Store([&](CArchive& ar) { group.Serialize(ar, 0); }), [&](CArchive& ar) { unmasked.Serialize(ar, 0); });
    // Without a mask the shown rows end at 9 again.
    EXPECT_EQ(unmasked.m_Params.GetLastShown(), 9);
}

// Writes a w x h PNG picture of one colour.
void WritePicture(const CString& path, int w, int h)
{
    // Every byte, alpha included, is 0x80; the size_t cast keeps w * h * 4 from overflowing int.
    std::vector<BYTE> bgra(static_cast<size_t>(w) * h * 4, 0x80);
    ASSERT_NE(CISImageEx::WriteBGRAasPNG(path, bgra.data(), w, h), 0);
}

TEST(GroupRecord, FacePlateStaysOutOfSnapshotsAndReloadsFromParameters)
{
    TempDir dir;
    const CString plate = dir / "plate.png";
    WritePicture(plate, 40, 20);
    CGraphGroup group;
    group.SetID(4);
    group.SetName(u"G");
    group.m_bHasMask = 1;
    group.m_bDevice = 1;
    // Parameter 5 set to 8 (m_nCustomPlate) picks the custom plate, label 7 holds its file and
    // parameter 8 the solid colour.
    group.m_Params.SetValue(5, 8);
    group.m_Params.SetLabel(7, plate);
    group.m_Params.SetValue(8, 0x112233);
    group.m_Params.SetLabel(0, u"Renamed");
    group.LoadFacePlate();
    ASSERT_TRUE(group.m_bmpFacePlate.IsValid());

    const auto file = Store([&](CArchive& ar) { group.Serialize(ar, 0); });
    const auto snapshot = Store([&](CArchive& ar) { group.Serialize(ar, 1); });
    // The has-plate int is the last 4 bytes of GroupBytes, so it sits right after the parameter
    // list.
    const size_t plateFlag = GroupBytes(group, 0).data.size() - 4;
    EXPECT_EQ(IntAt(file, plateFlag), 1);
    EXPECT_EQ(IntAt(snapshot, plateFlag), 0);
    // A snapshot ends with the flag, two ints, one byte and three ints, with no plate bytes.
    EXPECT_EQ(snapshot.size(), plateFlag + 4 + 4 + 4 + 1 + 12);

    CGraphGroup fromFile;
    Load(file, [&](CArchive& ar) { fromFile.Serialize(ar, 0); });
    EXPECT_EQ(fromFile.m_bmpFacePlate.GetWidth(), 40);
    // A file load takes the plate from the record but keeps the default solid colour.
    EXPECT_EQ(fromFile.m_clrSolid, 0x463E35u) << "the solid colour is not in the record";

    CGraphGroup restored;
    // A snapshot carries no plate bytes, so its plate, colour and name come back from the
    // parameters instead.
    Load(snapshot, [&](CArchive& ar) { restored.Serialize(ar, 1); });
    ASSERT_TRUE(restored.m_bmpFacePlate.IsValid());
    EXPECT_EQ(restored.m_bmpFacePlate.GetWidth(), 40);
    EXPECT_EQ(restored.m_clrSolid, 0x112233u);
    EXPECT_EQ(restored.GetName(), u"Renamed");
}

TEST(GroupRecord, CustomPlateIsFittedInto512)
{
    TempDir dir;
    const CString plate = dir / "big.png";
    // 2000 x 1000 is scaled to fit 512 on its long side while keeping its 2:1 aspect, giving 512 x
    // 256.
    WritePicture(plate, 2000, 1000);
    CGraphGroup group;
    group.m_Params.SetValue(5, 8);
    group.LoadFacePlate();
    EXPECT_FALSE(group.m_bmpFacePlate.IsValid()) << "nothing is loaded while the file is \"<file>\"";
    group.m_Params.SetLabel(7, plate);
    // Setting parameter 6 to 1 asks for a reload, which ApplyParams carries out and then resets to
    // 0.
    group.m_Params.SetValue(6, 1);
    group.ApplyParams();
    ASSERT_TRUE(group.m_bmpFacePlate.IsValid());
    EXPECT_EQ(group.m_bmpFacePlate.GetWidth(), 512);
    EXPECT_EQ(group.m_bmpFacePlate.GetHeight(), 256);
    EXPECT_EQ(group.m_Params.GetValue(6), 0) << "the reload request is taken";

    // A missing file leaves no plate, yet the loaded plate kind stays 8.
    group.m_Params.SetLabel(7, dir / "missing.png");
    group.m_Params.SetValue(6, 1);
    group.LoadFacePlate();
    EXPECT_FALSE(group.m_bmpFacePlate.IsValid());
    EXPECT_EQ(group.m_nLoadedPlate, 8);
}

TEST(GroupRecord, TruncatedRecordRaisesArchiveException)
{
    CGraphGroup group;
    group.SetID(3);
    group.SetName(u"G");
    // A 4 x 4 plate makes the record include plate bytes, so the cuts also fall inside the picture
    // data.
    group.m_bmpFacePlate.Create(4, 4);
    const auto bytes = Store([&](CArchive& ar) { group.Serialize(ar, 0); });
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + n);
        CGraphGroup back;
        EXPECT_THROW(Load(cut, [&](CArchive& ar) { back.Serialize(ar, 0); }), CArchiveException) << n;
    }
}
} // namespace
} // namespace record_test
