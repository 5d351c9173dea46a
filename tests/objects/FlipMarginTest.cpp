// Flip and Rotate, and Margin.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/compose/geometry/GraphFlip.h"
#include "objects/compose/geometry/GraphMargin.h"

#include <gtest/gtest.h>

#include <memory>

using namespace objtest;

namespace
{
// Two objects are listed here for the shared harness: Flip and Margin.
const ObjectEntry kGeometryObjects[] = {
    {.type = NODE_FLIP, .isClass = IsA<CGraphFlip>},
    {.type = NODE_MARGIN, .isClass = IsA<CGraphMargin>},
};

TEST(GeometryObjects, PassTheHarness)
{
    CheckObjects(kGeometryObjects);
}

// A w x h image whose pixel at column x of stored row y holds (x, y, 7, 200).
void Fill(CQuickBitmap& image, int w, int h)
{
    // This Fill differs from filtertest::Fill: it writes each pixel's own column into B and its
    // stored row into G, so Origin can later read where an output pixel came from.
    image.Create(w, h);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // The offset assumes packed rows of w * 4 bytes with no padding, the same layout that
            // At in FilterTestImages uses.
            BYTE* p = image.GetBits() + (y * w + x) * 4;
            // Coordinates are cast to a byte, so they wrap above 255. On the 1000-wide images
            // below, column 300 reads back as 44, and the tests only use Origin where both
            // coordinates are under 256.
            p[0] = static_cast<BYTE>(x);
            p[1] = static_cast<BYTE>(y);
            p[2] = 7;
            p[3] = 200;
        }
    }
}

// Column and stored row that the pixel at (x, y) came from.
CPoint Origin(const CQuickBitmap& image, int x, int y)
{
    const BYTE* p = image.GetBits() + (y * image.GetWidth() + x) * 4;
    // B is read as the column and G as the stored row, mirroring Fill.
    return CPoint(p[0], p[1]);
}

// The picture's corners as seen on screen: row 0 is the bottom.
struct Corners
{
    // The defaulted operator== lets EXPECT_EQ compare all four origins at once, member by member.
    CPoint topLeft, topRight, bottomLeft, bottomRight;
    bool operator==(const Corners&) const = default;
};
// Stored row 0 is the bottom, so the top corners read row h - 1.
Corners CornersOf(const CQuickBitmap& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    return {Origin(image, 0, h - 1), Origin(image, w - 1, h - 1), Origin(image, 0, 0),
            Origin(image, w - 1, 0)};
}

TEST(FlipAndRotate, MirrorThenTurnPutsTheCornersWhereTheyBelong)
{
    // A non-square 5 x 3 image makes a quarter turn show up as swapped width and height (3 x 5),
    // while a half turn keeps 5 x 3.
    const int w = 5, h = 3;
    // Source corners in (column, stored row): top-left (0, 2), top-right (4, 2),
    // bottom-left (0, 0), bottom-right (4, 0).
    const CPoint TL(0, 2), TR(4, 2), BL(0, 0), BR(4, 0);
    // The cases show flip 1 swapping left and right and flip 2 swapping top and bottom. They show
    // rotate 1 turning clockwise, rotate 2 counter-clockwise, and rotate 3 a half turn that swaps
    // diagonal corners.
    struct Case
    {
        int flip, rotate;
        CSize size;
        Corners corners;
    } cases[] = {
        {0, 0, CSize(5, 3), {TL, TR, BL, BR}},
        {1, 0, CSize(5, 3), {TR, TL, BR, BL}},
        {2, 0, CSize(5, 3), {BL, BR, TL, TR}},
        {0, 1, CSize(3, 5), {BL, TL, BR, TR}}, // clockwise: the left edge goes to the top
        {0, 2, CSize(3, 5), {TR, BR, TL, BL}}, // counter-clockwise
        {0, 3, CSize(5, 3), {BR, BL, TR, TL}},
        {1, 1, CSize(3, 5), {BR, TR, BL, TL}}, // mirrored, then turned clockwise
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flip " << c.flip << " rotate " << c.rotate);
        auto flip = MakeObjectAs<CGraphFlip>(NODE_FLIP);
        flip->SetParamValue(CGraphFlip::kRowFlip, c.flip);
        flip->SetParamValue(CGraphFlip::kRowRotate, c.rotate);
        CQuickBitmap input;
        Fill(input, w, h);
        ASSERT_EQ(flip->Process(&input), 1);
        ASSERT_EQ(CSize(flip->m_bmpOutput.GetWidth(), flip->m_bmpOutput.GetHeight()), c.size);
        EXPECT_EQ(CornersOf(flip->m_bmpOutput), c.corners);
        // Byte 3 of the first output pixel is alpha, and 200 comes from Fill, so alpha is carried
        // through the flip.
        EXPECT_EQ(flip->m_bmpOutput.GetBits()[3], 200);
        EXPECT_EQ(CornersOf(input), (Corners{TL, TR, BL, BR})) << "the input is unchanged";
    }
}

TEST(FlipAndRotate, ResetAndTitle)
{
    auto flip = MakeObjectAs<CGraphFlip>(NODE_FLIP);
    flip->SetParamValue(CGraphFlip::kRowFlip, 2);
    flip->SetParamValue(CGraphFlip::kRowRotate, 3);
    flip->ResetParams();
    EXPECT_EQ(flip->GetParamValue(CGraphFlip::kRowFlip), 0);
    EXPECT_EQ(flip->GetParamValue(CGraphFlip::kRowRotate), 0);
    DrawOnCanvas(*flip);
    EXPECT_EQ(flip->m_strName, u"Flip and Rotate") << "the long name is put back";
}

// The frame colour is stored as B, G, R, A. RGB(10, 20, 30) means red 10, green 20 and blue 30, so
// the bytes are 30, 20, 10, followed by alpha 255 when the frame is solid.
const BYTE kFrame[4] = {30, 20, 10, 255};

// alpha defaults to 255. Pass 0 where the solid row is off and the frame is expected to be
// transparent.
bool IsFrame(const CQuickBitmap& image, int x, int y, BYTE alpha = 255)
{
    const BYTE* p = image.GetBits() + (y * image.GetWidth() + x) * 4;
    return p[0] == kFrame[0] && p[1] == kFrame[1] && p[2] == kFrame[2] && p[3] == alpha;
}

// Only the mode and colour rows are set here. Every other row keeps its default, and the reset
// test shows that left defaults to 50 and solid to 1.
std::unique_ptr<CGraphMargin> MakeMargin(int mode)
{
    auto margin = MakeObjectAs<CGraphMargin>(NODE_MARGIN);
    margin->SetParamValue(CGraphMargin::kRowMode, mode);
    margin->SetParamValue(CGraphMargin::kRowColor, RGB(10, 20, 30));
    return margin;
}

TEST(Margin, InsideTheFrameShrinksTheImageFromTheBottomLeft)
{
    // In mode 0 (inside), the output keeps the input's 1000 x 800 size. With left 50 and right 10,
    // the picture is squeezed into 940 columns. With top 20 and bottom 50, it is squeezed into 730
    // rows, and the bottom margin sits in the low stored rows.
    auto margin = MakeMargin(0);
    margin->SetParamValue(CGraphMargin::kRowRight, 10);
    margin->SetParamValue(CGraphMargin::kRowTop, 20);
    margin->SetParamValue(CGraphMargin::kRowBottom, 50);
    CQuickBitmap input;
    Fill(input, 1000, 800);
    ASSERT_EQ(margin->Process(&input), 1);
    const CQuickBitmap& out = margin->m_bmpOutput;
    ASSERT_EQ(CSize(out.GetWidth(), out.GetHeight()), CSize(1000, 800));
    // The image fills columns 50..989 and stored rows 50..779.
    EXPECT_TRUE(IsFrame(out, 49, 400));
    EXPECT_FALSE(IsFrame(out, 50, 400));
    EXPECT_FALSE(IsFrame(out, 989, 400));
    EXPECT_TRUE(IsFrame(out, 990, 400));
    EXPECT_TRUE(IsFrame(out, 500, 49));
    EXPECT_FALSE(IsFrame(out, 500, 50));
    EXPECT_FALSE(IsFrame(out, 500, 779));
    EXPECT_TRUE(IsFrame(out, 500, 780));
    EXPECT_EQ(Origin(out, 50, 50), CPoint(0, 0)) << "the image's bottom-left pixel";
}

TEST(Margin, InsideWithAllFiftyGivesA900By700Image)
{
    // With every margin at its default of 50, the image fills columns 50..949 and stored rows
    // 50..749, which is 900 x 700 inside the 1000 x 800 output.
    auto margin = MakeMargin(0);
    CQuickBitmap input;
    Fill(input, 1000, 800);
    ASSERT_EQ(margin->Process(&input), 1);
    const CQuickBitmap& out = margin->m_bmpOutput;
    ASSERT_EQ(CSize(out.GetWidth(), out.GetHeight()), CSize(1000, 800));
    EXPECT_TRUE(IsFrame(out, 49, 49));
    EXPECT_FALSE(IsFrame(out, 50, 50));
    EXPECT_FALSE(IsFrame(out, 949, 749));
    EXPECT_TRUE(IsFrame(out, 950, 749));
    EXPECT_TRUE(IsFrame(out, 949, 750));
}

TEST(Margin, EnlargeAddsTheMarginsUnscaled)
{
    // In mode 1 (enlarge), the output grows by left + right and by bottom + top: 200 x 100 becomes
    // 300 x 200. The image is copied one to one, so Origin(249, 149) is its last pixel (199, 99).
    auto margin = MakeMargin(1);
    // Turning the solid row off gives the frame alpha 0, which the IsFrame calls check with alpha
    // 0.
    margin->SetParamValue(CGraphMargin::kRowSolid, 0); // frame alpha 0
    CQuickBitmap input;
    Fill(input, 200, 100);
    ASSERT_EQ(margin->Process(&input), 1);
    const CQuickBitmap& out = margin->m_bmpOutput;
    ASSERT_EQ(CSize(out.GetWidth(), out.GetHeight()), CSize(300, 200));
    EXPECT_TRUE(IsFrame(out, 0, 0, 0));
    EXPECT_EQ(Origin(out, 50, 50), CPoint(0, 0));
    EXPECT_EQ(Origin(out, 249, 149), CPoint(199, 99));
    EXPECT_TRUE(IsFrame(out, 250, 150, 0));

    // A 1000 x 800 input grows to 1100 x 900, so the margins are fixed pixel counts and do not
    // scale with the image.
    Fill(input, 1000, 800);
    ASSERT_EQ(margin->Process(&input), 1);
    EXPECT_EQ(CSize(out.GetWidth(), out.GetHeight()), CSize(1100, 900));
}

TEST(Margin, PreviewScaleAndSameSizeMargins)
{
    auto margin = MakeMargin(1);
    margin->SetParamValue(CGraphMargin::kRowRight, 400);
    // The object is told the full image is 4000 x 3000, previewed at 1000 x 750 with scale 0.25.
    // Margins are then scaled and truncated: right 400 becomes 100, and each 50 becomes 12.
    margin->OnSizeInfo(4000, 3000, 1000, 750, 0, 0, 1, 1, 0.25);
    CQuickBitmap input;
    Fill(input, 100, 80);
    ASSERT_EQ(margin->Process(&input), 1);
    EXPECT_EQ(CSize(margin->m_bmpOutput.GetWidth(), margin->m_bmpOutput.GetHeight()),
              CSize(100 + 12 + 100, 80 + 24))
        << "50 at scale 0.25 is 12";

    // With the same row on, rows 3 to 5 become disabled and every margin follows the left one, so
    // 100 x 80 grows to 124 x 104. OnParamChanged returns 1 for this change.
    margin->SetParamValue(CGraphMargin::kRowSame, 1);
    EXPECT_EQ(margin->OnParamChanged(CGraphMargin::kRowSame), 1);
    for (int row : {3, 4, 5})
        EXPECT_GE(margin->GetParamType(row), TYPE_DISABLED) << row;
    ASSERT_EQ(margin->Process(&input), 1);
    EXPECT_EQ(CSize(margin->m_bmpOutput.GetWidth(), margin->m_bmpOutput.GetHeight()), CSize(124, 104));
    margin->SetParamValue(CGraphMargin::kRowSame, 0);
    margin->OnParamChanged(CGraphMargin::kRowSame);
    // Turning same off returns kRowRight to an integer row.
    EXPECT_EQ(margin->GetParamType(CGraphMargin::kRowRight), TYPE_INTEGER);
}

TEST(Margin, NoInnerAreaLeavesOnlyTheFrame)
{
    // Left 60 plus right 60 exceeds the 100-pixel width, so no inner area is left. Every sampled
    // pixel, every 7th row and every 3rd column, must be frame colour.
    auto margin = MakeMargin(0);
    margin->SetParamValue(CGraphMargin::kRowLeft, 60);
    margin->SetParamValue(CGraphMargin::kRowRight, 60);
    CQuickBitmap input;
    Fill(input, 100, 300);
    ASSERT_EQ(margin->Process(&input), 1);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 100; x += 3)
            ASSERT_TRUE(IsFrame(margin->m_bmpOutput, x, y)) << x << "," << y;
}

TEST(Margin, SecondInputIsTheFrame)
{
    auto margin = MakeMargin(0);
    // Turning on the second input gives the object two inputs and disables the solid and colour
    // rows, because the frame then comes from the second image.
    margin->SetParamValue(CGraphMargin::kRowSecondInput, 1);
    margin->OnParamChanged(CGraphMargin::kRowSecondInput);
    EXPECT_EQ(margin->GetNumInputs(), 2);
    EXPECT_GE(margin->GetParamType(CGraphMargin::kRowSolid), TYPE_DISABLED);
    EXPECT_GE(margin->GetParamType(CGraphMargin::kRowColor), TYPE_DISABLED);

    CQuickBitmap image, frame, empty;
    Fill(image, 200, 200);
    frame.Create(200, 200);
    frame.Fill(RGB(1, 2, 3), 99);
    // An empty second image fails, and so does a null first image. Both report "No Valid Input".
    EXPECT_EQ(margin->ProcessTwo(&image, &empty), 0);
    EXPECT_EQ(margin->m_strError, u"No Valid Input");
    EXPECT_EQ(margin->ProcessTwo(nullptr, &frame), 0);
    EXPECT_EQ(margin->m_strError, u"No Valid Input");

    // The frame image has red 1 and alpha 99. On 200 x 200 with margins of 50, the shrunk image
    // covers stored rows and columns 50..149, so (50, 50) keeps Fill's alpha 200 and (150, 150) is
    // frame.
    ASSERT_EQ(margin->ProcessTwo(&image, &frame), 1);
    const BYTE* corner = margin->m_bmpOutput.GetBits();
    EXPECT_EQ(corner[2], 1);
    EXPECT_EQ(corner[3], 99);
    EXPECT_EQ(margin->m_bmpOutput.GetBits()[(50 * 200 + 50) * 4 + 3], 200) << "the shrunk image";
    EXPECT_EQ(margin->m_bmpOutput.GetBits()[(150 * 200 + 150) * 4 + 3], 99) << "the frame above it";

    // In enlarge mode with a second input, the output is 300 x 300 and the image sits unscaled at
    // (50, 50).
    margin->SetParamValue(CGraphMargin::kRowMode, 1);
    ASSERT_EQ(margin->ProcessTwo(&image, &frame), 1);
    EXPECT_EQ(CSize(margin->m_bmpOutput.GetWidth(), margin->m_bmpOutput.GetHeight()), CSize(300, 300))
        << "the second image stretched to the enlarged size";
    EXPECT_EQ(margin->m_bmpOutput.GetBits()[3], 99);
    EXPECT_EQ(Origin(margin->m_bmpOutput, 50, 50), CPoint(0, 0));

    // Turning the second input off restores one input and makes solid a checkbox again.
    margin->SetParamValue(CGraphMargin::kRowSecondInput, 0);
    margin->OnParamChanged(CGraphMargin::kRowSecondInput);
    EXPECT_EQ(margin->GetNumInputs(), 1);
    EXPECT_EQ(margin->GetParamType(CGraphMargin::kRowSolid), TYPE_CHECKBOX);
}

TEST(Margin, ResetKeepsTheNumberOfInputs)
{
    auto margin = MakeMargin(1);
    margin->SetParamValue(CGraphMargin::kRowSecondInput, 1);
    margin->OnParamChanged(CGraphMargin::kRowSecondInput);
    margin->SetParamValue(CGraphMargin::kRowLeft, 7);
    margin->SetParamValue(CGraphMargin::kRowSolid, 0);
    // After the reset, the second-input row reads 0 while GetNumInputs still reports 2. The row
    // and the input count then disagree until OnParamChanged runs.
    margin->ResetParams();
    EXPECT_EQ(margin->GetParamValue(CGraphMargin::kRowMode), 0);
    EXPECT_EQ(margin->GetParamValue(CGraphMargin::kRowLeft), 50);
    EXPECT_EQ(margin->GetParamValue(CGraphMargin::kRowSolid), 1);
    EXPECT_EQ(margin->GetParamValue(CGraphMargin::kRowSecondInput), 0);
    EXPECT_EQ(margin->GetNumInputs(), 2);
}
} // namespace
