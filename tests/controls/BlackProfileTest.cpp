/*
 * Tests CBlackProfile, an editor of control points whose Recalculate fills the 256-entry m_Table,
 * across four areas: table shape, point access, mouse and key handling in a live window, and
 * archive records. Mouse tests create the editor inside a RecordingParent, drive synthetic input
 * through gf::testing and pump with RunUntilIdle between steps. They then read the parent's
 * WM_HSCROLL reports, whose notification codes show when an edit ends or, with live notify on,
 * while it runs. SetPoints replaces every point so each case starts from a known set, and tests
 * call Recalculate before reading m_Table.
 */
#include "RecordingParent.h"

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "ui/controls/BlackProfile.h"

#include <memory>

namespace
{
using recording::RecordingParent;

// A control point in unit coordinates, x across and y upward, in the form AddPoint takes.
struct TablePoint
{
    double x, y;
};

// Clears first so the editor's two default points do not linger; points are added in the given
// order, and every caller lists them by rising x.
void SetPoints(CBlackProfile& p, std::initializer_list<TablePoint> points)
{
    p.RemoveAllPoints();
    for (const TablePoint& q : points)
        p.AddPoint(q.x, q.y);
}

// With only the default points the table maps each of the 256 entries to itself.
TEST(BlackProfileTable, DefaultPointsGiveTheIdentity)
{
    CBlackProfile profile;
    profile.Recalculate();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(profile.m_Table[i], i) << i;
}

// Inner points at x 0.25 and 0.75 cover columns 64 to 192 (0.25 × 256 and 0.75 × 256); equal
// neighbours must give a flat 128 there with no overshoot, while the curve still rises on either
// side.
TEST(BlackProfileTable, TwoPointsAtOneHeightHoldALevelStretch)
{
    CBlackProfile profile;
    SetPoints(profile, {{0, 0}, {0.25, 0.5}, {0.75, 0.5}, {1, 1}});
    profile.Recalculate();
    for (int i = 64; i <= 192; ++i)
        EXPECT_EQ(profile.m_Table[i], 128) << i;
    EXPECT_LT(profile.m_Table[32], 128);
    EXPECT_GT(profile.m_Table[224], 128);
}

TEST(BlackProfileTable, ThreePointsFollowTheSpline)
{
    CBlackProfile profile;
    // The expected samples below hold only for this tension, so it is set before Recalculate.
    profile.m_dTension = 0.1;
    SetPoints(profile, {{0, 0}, {0.5, 0.75}, {1, 1}});
    profile.Recalculate();
    // Worked out apart from the editor, sample by sample in the same precision.
    const std::pair<int, int> expected[] = {{0, 0},     {16, 25},   {32, 52},   {64, 104},  {100, 157}, {128, 192},
                                            {160, 216}, {192, 231}, {224, 244}, {250, 253}, {255, 255}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(profile.m_Table[column], value) << column;
    // With heights rising from point to point, each entry must be at least the one before it, so
    // the spline never dips between points.
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(profile.m_Table[i], profile.m_Table[i - 1]) << "a rising curve rises everywhere: " << i;
}

// Index -1 reads the last point; 3 (one past the end with three points) and -2 both read 0.
TEST(BlackProfileTable, GetPointTakesMinusOneAsTheLastAndZeroOutOfRange)
{
    CBlackProfile profile;
    SetPoints(profile, {{0, 0.1}, {0.4, 0.2}, {1, 0.9}});
    EXPECT_EQ(profile.GetPointX(-1), 1);
    EXPECT_EQ(profile.GetPointY(-1), 0.9);
    EXPECT_EQ(profile.GetPointY(1), 0.2);
    EXPECT_EQ(profile.GetPointX(3), 0);
    EXPECT_EQ(profile.GetPointY(-2), 0);
}

// Each test gets a fresh 400 × 300 parent and a 256 × 128 editor at (10, 10); Make may replace the
// editor mid-test with another size.
class BlackProfileMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        ASSERT_TRUE(m_parent.CreateAt(RECT{0, 0, 400, 300}));
        Make(256, 128);
    }
    void TearDown() override
    {
        // The editor object goes before its parent window is destroyed, and pending messages are
        // pumped before input is reset so nothing leaks into the next test.
        m_profile.reset();
        m_parent.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    void Make(int width, int height)
    {
        m_profile = std::make_unique<CBlackProfile>();
        ASSERT_TRUE(m_profile->Create(RECT{10, 10, 10 + width, 10 + height}, &m_parent));
        gf::testing::RunUntilIdle();
        // Reports produced by creation are dropped so Codes sees only what the test does.
        m_parent.reports.clear();
    }
    // Pumps first so queued notifications arrive, checks that each WM_HSCROLL names the editor's
    // window in lParam with a zero high word, and clears the reports so the next call starts
    // empty.
    std::vector<int> Codes()
    {
        gf::testing::RunUntilIdle();
        std::vector<int> codes;
        for (const recording::Report& r : m_parent.Of(WM_HSCROLL))
        {
            EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(m_profile->m_hWnd));
            EXPECT_EQ(HIWORD(r.wParam), 0);
            codes.push_back(LOWORD(r.wParam));
        }
        m_parent.reports.clear();
        return codes;
    }
    // The pointer is moved onto the start before pressing, and the queue is pumped after press,
    // move and release so the editor handles them one at a time in order.
    void Drag(POINT from, POINT to)
    {
        gf::testing::MouseMove(*m_profile, from);
        gf::testing::MouseDown(*m_profile, from);
        gf::testing::RunUntilIdle();
        gf::testing::MouseMove(*m_profile, to);
        gf::testing::RunUntilIdle();
        gf::testing::MouseUp(*m_profile, to);
        gf::testing::RunUntilIdle();
    }
    RecordingParent m_parent;
    std::unique_ptr<CBlackProfile> m_profile;
};

TEST_F(BlackProfileMouse, HitToleranceGrowsWithTheSquareOfTheWidth)
{
    struct Case
    {
        int width;
        int pixel; // pointer column; the point sits in the middle
        bool hit;
    };
    const Case cases[] = {
        {256, 128 + 26, true}, {256, 128 + 27, false}, {256, 128 - 25, true}, {256, 128 - 27, false},
        {100, 50 + 4, true},   {100, 50 + 5, false},   {100, 50 - 3, true},   {100, 50 - 4, false},
    };
    for (const Case& c : cases)
    {
        Make(c.width, 100);
        SetPoints(*m_profile, {{0, 0}, {0.5, 0.5}, {1, 1}});
        // HitTest takes a column, pixel × 255 / width: at width 256 pixel 154 gives 153 (hit) and
        // 155 gives 154 (miss); at width 100 pixel 54 gives 137 (hit) and 55 gives 140 (miss), so
        // a narrower editor reaches fewer columns. It returns the point index or -1.
        const int got = m_profile->HitTest(c.pixel * 255 / c.width, 128);
        EXPECT_EQ(got, c.hit ? 1 : -1) << c.width << " " << c.pixel;
    }
}

TEST_F(BlackProfileMouse, HitTestPrefersTheNeighbourCloserInHeight)
{
    SetPoints(*m_profile, {{0, 0}, {0.5, 0.2}, {0.52, 0.9}, {1, 1}});
    // Pointer at 0.51 across, near the top: both are within reach, the higher wins.
    EXPECT_EQ(m_profile->HitTest(130, 20), 2);
    // The second argument counts down from the top, so near the bottom the lower point, index 1 at
    // height 0.2, wins.
    EXPECT_EQ(m_profile->HitTest(130, 230), 1);
}

TEST_F(BlackProfileMouse, AClickAwayFromThePointsAddsOneOnTheCurve)
{
    m_profile->Recalculate();
    // The table is kept to show that a point added on the curve leaves it unchanged.
    BYTE before[256];
    std::copy(m_profile->m_Table, m_profile->m_Table + 256, before);
    gf::testing::MouseMove(*m_profile, {64, 20});
    gf::testing::Click(*m_profile, {64, 20});
    const std::vector<int> codes = Codes();
    ASSERT_EQ(m_profile->GetPointCount(), 3);
    // Column trunc(64 × 255 / 256) = 63, at the table's height there.
    EXPECT_DOUBLE_EQ(m_profile->GetPointX(1), 63 / 255.0);
    EXPECT_DOUBLE_EQ(m_profile->GetPointY(1), 63 / 255.0);
    EXPECT_TRUE(std::equal(before, before + 256, m_profile->m_Table)) << "the curve does not move";
    // Without live notify a click sends only SB_ENDSCROLL.
    EXPECT_EQ(codes, (std::vector<int>{SB_ENDSCROLL}));
}

TEST_F(BlackProfileMouse, DraggingAMiddlePointOntoItsNeighbourAndReleasingDeletesIt)
{
    // Pixel (129, 64) lies on point 1: 64 rows down of 128 is height 0.5.
    SetPoints(*m_profile, {{0, 0}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}});
    m_profile->Recalculate();
    gf::testing::MouseMove(*m_profile, {129, 64});
    gf::testing::MouseDown(*m_profile, {129, 64});
    gf::testing::RunUntilIdle();
    // Past the neighbour: held at its x, on its height.
    gf::testing::MouseMove(*m_profile, {200, 32});
    gf::testing::RunUntilIdle();
    // While the dragged point sits on its neighbour, m_nDeleteCandidate holds its index.
    EXPECT_EQ(m_profile->m_nDeleteCandidate, 1);
    EXPECT_DOUBLE_EQ(m_profile->GetPointX(1), 0.75) << "points never pass each other";
    gf::testing::MouseUp(*m_profile, {200, 32});
    EXPECT_EQ(Codes(), (std::vector<int>{SB_ENDSCROLL}));
    // After release point 1 is gone and index 1 now holds the former neighbour at (0.75, 0.75).
    ASSERT_EQ(m_profile->GetPointCount(), 3);
    EXPECT_DOUBLE_EQ(m_profile->GetPointX(1), 0.75);
    EXPECT_DOUBLE_EQ(m_profile->GetPointY(1), 0.75);
}

TEST_F(BlackProfileMouse, MovingOffTheNeighbourBeforeReleasingKeepsThePoint)
{
    SetPoints(*m_profile, {{0, 0}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}});
    m_profile->Recalculate();
    // Live notify adds one SB_THUMBTRACK per move during the drag, so the two moves give two
    // before SB_ENDSCROLL.
    m_profile->m_bLiveNotify = 1;
    gf::testing::MouseMove(*m_profile, {129, 64});
    gf::testing::MouseDown(*m_profile, {129, 64});
    gf::testing::RunUntilIdle();
    gf::testing::MouseMove(*m_profile, {200, 32});
    gf::testing::RunUntilIdle();
    gf::testing::MouseMove(*m_profile, {150, 96});
    gf::testing::RunUntilIdle();
    gf::testing::MouseUp(*m_profile, {150, 96});
    EXPECT_EQ(Codes(), (std::vector<int>{SB_THUMBTRACK, SB_THUMBTRACK, SB_ENDSCROLL}));
    ASSERT_EQ(m_profile->GetPointCount(), 4);
    // The kept point lands at the release pixel: x 150 / 256 and y 1 − 96 / 128 = 0.25, rows
    // counting down while heights count up.
    EXPECT_DOUBLE_EQ(m_profile->GetPointX(1), 150 / 256.0);
    EXPECT_DOUBLE_EQ(m_profile->GetPointY(1), 1 - 96 / 128.0);
}

TEST_F(BlackProfileMouse, EndPointsMoveOnlyUpAndDownAndAreNeverDeleted)
{
    SetPoints(*m_profile, {{0, 0}, {0.5, 0.5}, {1, 1}});
    m_profile->Recalculate();
    // The first point is pressed at its pixel and moved right and up; x stays 0 and y follows row
    // 64, i.e. 1 − 64 / 128 = 0.5.
    Drag({0, 127}, {90, 64});
    EXPECT_EQ(m_profile->GetPointCount(), 3);
    EXPECT_EQ(m_profile->GetPointX(0), 0);
    EXPECT_DOUBLE_EQ(m_profile->GetPointY(0), 0.5);
    // The last point dragged onto the middle one's place.
    Drag({255, 0}, {128, 64});
    EXPECT_EQ(m_profile->GetPointCount(), 3);
    EXPECT_EQ(m_profile->GetPointX(2), 1);
    EXPECT_DOUBLE_EQ(m_profile->GetPointY(2), 0.5);
    // A right click on either end leaves it.
    for (POINT at : {POINT{1, 64}, POINT{254, 64}})
    {
        m_parent.reports.clear();
        gf::testing::MouseMove(*m_profile, at);
        gf::testing::Click(*m_profile, at, VK_RBUTTON);
        // A right click on an end point sends no notification.
        EXPECT_TRUE(Codes().empty()) << at.x;
        EXPECT_EQ(m_profile->GetPointCount(), 3);
    }
}

TEST_F(BlackProfileMouse, ARightClickDeletesAMiddlePoint)
{
    SetPoints(*m_profile, {{0, 0}, {0.5, 0.8}, {1, 1}});
    m_profile->Recalculate();
    // Row 30 of 128 lies near point 1's height of 0.8, so the right click hits it.
    gf::testing::MouseMove(*m_profile, {130, 30});
    gf::testing::Click(*m_profile, {130, 30}, VK_RBUTTON);
    EXPECT_EQ(Codes(), (std::vector<int>{SB_ENDSCROLL}));
    EXPECT_EQ(m_profile->GetPointCount(), 2);
    // With only (0, 0) and (1, 1) left, the table is back to the straight line, so entry 128 is
    // 128.
    EXPECT_EQ(m_profile->m_Table[128], 128) << "the table follows";
}

TEST_F(BlackProfileMouse, ADisabledEditorTakesNoInput)
{
    m_profile->Enable(FALSE);
    gf::testing::MouseMove(*m_profile, {64, 20});
    gf::testing::Click(*m_profile, {64, 20});
    EXPECT_TRUE(Codes().empty());
    // The click adds nothing, so the two default points remain.
    EXPECT_EQ(m_profile->GetPointCount(), 2);
}

TEST_F(BlackProfileMouse, TheDeleteKeyNeverReachesTheOwners)
{
    MSG del{m_profile->m_hWnd, WM_KEYDOWN, VK_DELETE, 0, 0, {}};
    // PreTranslateMessage returns true for VK_DELETE, swallowing the key before dispatch;
    // Backspace returns false and passes on.
    EXPECT_TRUE(m_profile->PreTranslateMessage(&del));
    MSG other{m_profile->m_hWnd, WM_KEYDOWN, VK_BACK, 0, 0, {}};
    EXPECT_FALSE(m_profile->PreTranslateMessage(&other));
}

TEST_F(BlackProfileMouse, TheCurveTintsTheAreaBelowIt)
{
    // A flat curve at 0.5 puts the edge at row 64, so row 30 is above and row 100 below.
    SetPoints(*m_profile, {{0, 0.5}, {1, 0.5}});
    m_profile->m_crCurve = RGB(174, 124, 65);
    m_profile->Recalculate();
    m_profile->Invalidate(FALSE);
    gf::testing::RunUntilIdle();
    const gf::Pixels px = gf::testing::WindowPixels(*m_profile);
    ASSERT_EQ(px.width, 256);
    EXPECT_EQ(px.At(0, 0), RGB(0, 0, 0)) << "frame";
    // Row 30 from the top is above the curve, row 100 below: (160 c + 95 ground) / 256.
    const COLORREF ground = px.At(40, 30);
    // Either grey shade is accepted as the ground.
    EXPECT_TRUE(ground == RGB(114, 114, 114) || ground == RGB(106, 106, 106));
    const auto tinted = [](int grey) {
        // Each channel is (160 × curve + 95 × ground) / 256; for red on grey 114 that is (27840 +
        // 10830) / 256 = 151.
        return RGB((160 * 174 + 95 * grey) / 256, (160 * 124 + 95 * grey) / 256, (160 * 65 + 95 * grey) / 256);
    };
    const COLORREF under = px.At(40, 100);
    EXPECT_TRUE(under == tinted(114) || under == tinted(106)) << std::hex << under;
}

TEST(BlackProfileRecord, PointsRoundTrip)
{
    CBlackProfile written;
    SetPoints(written, {{0, 0.25}, {0.3, 0.6}, {1, 0.875}});
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        written.Serialize(ar);
    }
    // A 4-byte count followed by two 8-byte doubles per point: 4 + 3 × 16 = 52 bytes.
    EXPECT_EQ(file.GetLength(), 4u + 3 * 16);
    file.SeekToBegin();
    CBlackProfile read;
    {
        CArchive ar(&file, CArchive::load);
        read.Serialize(ar);
    }
    ASSERT_EQ(read.GetPointCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(read.GetPointX(i), written.GetPointX(i));
        EXPECT_EQ(read.GetPointY(i), written.GetPointY(i));
    }
}

// Each record writes a count, then fewer whole points than it claims, then optionally loose bytes;
// reading must throw CArchiveException and keep only the points read in full.
TEST(BlackProfileRecord, ARecordCutShortThrowsAndKeepsThePointsRead)
{
    struct Case
    {
        int count;
        int pointsStored;
        int extraBytes; // a part of a further point
        int kept;
    };
    // Eight extra bytes hold an x without its y, so that point is not kept; a count of -1 keeps
    // nothing even though two points follow.
    const Case cases[] = {
        {3, 2, 0, 2},
        {3, 2, 8, 2},
        {0x7FFFFFFF, 1, 0, 1}, // a count no archive holds costs nothing
        {-1, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << c.count;
            for (int i = 0; i < c.pointsStored; ++i)
                ar << i * 0.5 << 1 - i * 0.25;
            for (int i = 0; i < c.extraBytes; ++i)
                ar << BYTE(0);
        }
        file.SeekToBegin();
        CBlackProfile read;
        CArchive ar(&file, CArchive::load);
        EXPECT_THROW(read.Serialize(ar), CArchiveException) << c.count;
        ASSERT_EQ(read.GetPointCount(), c.kept) << c.count;
        for (int i = 0; i < c.kept; ++i)
        {
            EXPECT_EQ(read.GetPointX(i), i * 0.5);
            EXPECT_EQ(read.GetPointY(i), 1 - i * 0.25);
        }
    }
}
} // namespace
