// The dark themes of the command bars, the status bar and the docking panes, and the
// recoloured toolbar pictures.
#include "platform/gdi/Testing.h"
#include "platform/toolkit/ImageManager.h"
#include "resources/CommandIds.h"
#include "ui/controls/BlackCommandBarsTheme.h"
#include "ui/controls/BlackDockingPaneTheme.h"
#include "resources/Menus.h"
#include "tests/support/TestSurface.h"
#include "ui/controls/ToolbarBitmapIcons.h"

#include <gtest/gtest.h>

namespace
{
// Per channel, this moves linearly from the dark colour at v 0 to the light one at 255 using
// integer division. For red at v 254: (129 − 227) × 254 = −24892, and −24892 / 255 truncates to
// −97, so 129 + 97 = 226, matching BallColor(254).
COLORREF Ramp(uint8_t v)
{
    const COLORREF d = RGB(129, 169, 226), l = RGB(227, 239, 254);
    auto ch = [v](int a, int b) { return a - (a - b) * v / 255; };
    return RGB(ch(GetRValue(d), GetRValue(l)), ch(GetGValue(d), GetGValue(l)), ch(GetBValue(d), GetBValue(l)));
}
} // namespace

TEST(BlackThemes, BallGlyphFollowsItsShadeTableAndIsTransparentAt255)
{
    HBITMAP ball = CBlackCommandBarsTheme::MakeBallBitmap();
    ASSERT_NE(ball, nullptr);
    const gf::Pixels px = gf::ReadPixels(ball);
    DeleteObject(ball);
    // Drawn from the theme's list onto a surface: transparent pixels show the surface.
    CBlackCommandBarsTheme theme;
    TestSurface s(16, 16);
    // The glyph drawn from the theme's image list with ILD_TRANSPARENT must leave masked pixels
    // showing the surface.
    ASSERT_TRUE(ImageList_Draw(theme.GetGlyphList().GetSafeHandle(), 0, s.dc, 0, 0, ILD_TRANSPARENT));
    const gf::Pixels drawn = s.Read();
    int transparent = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t v = CBlackCommandBarsTheme::kBallShades[y][x];
            // Shade 255 marks a transparent pixel. In the raw bitmap it is pure green.
            if (v == 255)
            {
                ++transparent;
                EXPECT_EQ(px.At(x, y), RGB(0, 255, 0)) << x << "," << y;
                EXPECT_EQ(drawn.At(x, y), TestSurface::kBack) << x << "," << y;
            }
            else
            {
                EXPECT_EQ(px.At(x, y), Ramp(v)) << x << "," << y;
                EXPECT_EQ(drawn.At(x, y), Ramp(v)) << x << "," << y;
            }
        }
    // The shade table has exactly 40 transparent cells.
    EXPECT_EQ(transparent, 40);
    EXPECT_EQ(CBlackCommandBarsTheme::BallColor(0), RGB(129, 169, 226));
    EXPECT_EQ(CBlackCommandBarsTheme::BallColor(254), RGB(226, 238, 253));
}

TEST(BlackThemes, RecolouringSwapsTheTenClassicColoursOnceAndKeepsTheMaskColour)
{
    const struct
    {
        // Each case gives an input colour, the mask colour passed in, and the expected result.
        COLORREF in, mask, out;
    } cases[] = {
        {RGB(0, 128, 0), RGB(255, 0, 255), RGB(0, 151, 94)},
        {RGB(255, 0, 0), RGB(255, 0, 255), RGB(172, 83, 164)},
        {RGB(128, 0, 0), RGB(255, 0, 255), RGB(123, 1, 126)},
        {RGB(0, 0, 255), RGB(255, 0, 255), RGB(58, 123, 252)},
        {RGB(0, 0, 128), RGB(255, 0, 255), RGB(1, 81, 205)},
        {RGB(128, 128, 128), RGB(255, 0, 255), RGB(100, 100, 100)},
        {RGB(128, 128, 0), RGB(255, 0, 255), RGB(8, 167, 228)},
        {RGB(192, 192, 192), RGB(255, 0, 255), RGB(205, 198, 187)},
        {RGB(255, 255, 0), RGB(255, 0, 255), RGB(33, 218, 255)},
        {RGB(0, 255, 0), RGB(255, 0, 255), RGB(56, 218, 255)},
        // Not a classic colour, or the transparent one: unchanged.
        {RGB(255, 0, 255), RGB(255, 0, 255), RGB(255, 0, 255)},
        {RGB(1, 2, 3), RGB(255, 0, 255), RGB(1, 2, 3)},
        {RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 255, 0)},
        {RGB(192, 192, 192), RGB(192, 192, 192), RGB(192, 192, 192)},
    };
    for (const auto& c : cases)
    {
        COLORREF entry = c.in;
        // RecolorPalette takes an array, a count and the mask colour, and rewrites the entries in
        // place.
        gf::theme::RecolorPalette(&entry, 1, c.mask);
        EXPECT_EQ(entry, c.out) << std::hex << c.in;
    }
    // A whole 16-entry table in one go: no entry is swapped twice.
    COLORREF table[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(128, 128, 0),
                          RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128),   RGB(192, 192, 192),
                          RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),     RGB(255, 255, 0),
                          RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255),   RGB(255, 255, 255)};
    // Every entry is replaced according to its original value. Black, white, the mask magenta and
    // the non-classic teal and purple keep their values.
    gf::theme::RecolorPalette(table, 16, RGB(255, 0, 255));
    EXPECT_EQ(table[0], RGB(0, 0, 0));
    EXPECT_EQ(table[1], RGB(123, 1, 126));
    EXPECT_EQ(table[12], RGB(58, 123, 252));
    EXPECT_EQ(table[13], RGB(255, 0, 255));
    EXPECT_EQ(table[15], RGB(255, 255, 255));
}

TEST(BlackThemes, ColourTableSetsItsEntriesAndKeepsTheToolkitsOthers)
{
    CPaintManager plain;
    CBlackCommandBarsTheme bars;
    CBlackDockingPaneTheme panes;
    const struct
    {
        int entry;
        COLORREF bars, panes;
    } table[] = {{30, RGB(158, 190, 245), RGB(158, 190, 245)}, {31, RGB(85, 152, 233), RGB(85, 152, 233)},
                 {32, RGB(0, 0, 128), RGB(0, 0, 128)},         {33, RGB(124, 191, 255), RGB(124, 191, 255)},
                 {36, RGB(124, 191, 255), RGB(124, 191, 255)}, {37, RGB(0, 0, 128), RGB(0, 0, 128)},
                 {38, RGB(80, 85, 100), RGB(39, 65, 118)},     {39, RGB(19, 20, 23), RGB(19, 20, 23)},
                 {40, RGB(174, 176, 189), RGB(204, 206, 210)}, {41, RGB(80, 85, 100), RGB(80, 85, 100)},
                 {43, RGB(19, 20, 23), RGB(19, 20, 23)},       {44, RGB(255, 255, 255), RGB(255, 255, 255)},
                 {47, RGB(0, 0, 0), RGB(0, 0, 0)},             {50, RGB(0, 0, 128), RGB(0, 0, 128)}};
    for (const auto& e : table)
    {
        // Both themes set these entries and differ only at 38 and 40.
        EXPECT_EQ(bars.GetColor(e.entry), e.bars) << e.entry;
        EXPECT_EQ(panes.GetColor(e.entry), e.panes) << e.entry;
    }
    for (int entry : {15, 16, 20, 34, 35, 45, 46, 51})
    {
        // The entries neither theme writes keep the values of a plain CPaintManager.
        EXPECT_EQ(bars.GetColor(entry), plain.GetColor(entry)) << entry;
        EXPECT_EQ(panes.GetColor(entry), plain.GetColor(entry)) << entry;
    }
    // The order the entries are written in.
    EXPECT_EQ(std::vector<int>(std::begin(CBlackCommandBarsTheme::kTableOrder),
                               std::end(CBlackCommandBarsTheme::kTableOrder)),
              (std::vector<int>{44, 38, 39, 40, 41, 43, 31, 32, 50, 37, 33, 36, 30, 47}));
    // A refresh (a system colour change) lands on the same colours.
    bars.SetColor(38, RGB(9, 9, 9));
    bars.RefreshMetrics();
    EXPECT_EQ(bars.GetColor(38), RGB(80, 85, 100));
    EXPECT_GE(panes.GetCaptionHeight(), 20);
}

TEST(BlackThemes, StatusBarIsFilledDarkWithALightTopRowAndDarkPaneBorders)
{
    CBlackCommandBarsTheme theme;
    TestSurface s;
    // The bar fills 64 x 22, and a pane border is drawn over it at (10,4)-(40,20).
    theme.PaintStatusBarBackground(s.dc, RECT{0, 0, 64, 22});
    theme.PaintStatusPaneBorder(s.dc, RECT{10, 4, 40, 20});
    const gf::Pixels px = s.Read();
    EXPECT_EQ(px.At(5, 10), RGB(80, 85, 100));
    EXPECT_EQ(px.At(50, 21), RGB(80, 85, 100));
    // Row 0 is the light top line across the full width.
    EXPECT_EQ(px.At(0, 0), RGB(84, 191, 255));
    EXPECT_EQ(px.At(63, 0), RGB(84, 191, 255));
    // The border is one pixel wide with exclusive right and bottom edges, so its corners are at 39
    // and 19.
    for (const POINT p : {POINT{10, 4}, POINT{39, 4}, POINT{10, 19}, POINT{39, 19}, POINT{25, 19}})
        EXPECT_EQ(px.At(p.x, p.y), RGB(64, 64, 64)) << p.x << "," << p.y;
    EXPECT_EQ(px.At(25, 12), RGB(80, 85, 100)) << "inside a pane the fill stays";
    EXPECT_EQ(px.At(5, 30), TestSurface::kBack) << "nothing below the bar";
}

TEST(BlackThemes, DockingCloseCrossLiesAtItsOffsetsInEntry40Or44WhenHot)
{
    CBlackDockingPaneTheme theme;
    for (BOOL hot : {FALSE, TRUE})
    {
        TestSurface s;
        // The centre is ((20 + 36) / 2, (10 + 24) / 2) = (28, 17).
        const RECT button{20, 10, 36, 24}; // centre (28, 17)
        theme.PaintCaptionButton(s.dc, button, XTP_IDS_DOCKINGPANE_CLOSE, hot, TRUE);
        const gf::Pixels px = s.Read();
        const COLORREF ink = theme.GetColor(hot ? 44 : 40);
        EXPECT_EQ(ink, hot ? RGB(255, 255, 255) : RGB(204, 206, 210));
        const int cx = 28, cy = 17;
        // Each diagonal is two pixels thick and 7 pixels long. Down-right it starts at (cx − 4, cy
        // − 3) and (cx − 3, cy − 3), and up-right at the mirrored points.
        for (int k = 0; k < 7; ++k)
        {
            // Both strokes of each diagonal, each a pixel line from its first point (the last is open).
            EXPECT_EQ(px.At(cx - 4 + k, cy - 3 + k), ink) << hot << " " << k;
            EXPECT_EQ(px.At(cx - 3 + k, cy - 3 + k), ink) << hot << " " << k;
            EXPECT_EQ(px.At(cx - 4 + k, cy + 3 - k), ink) << hot << " " << k;
            EXPECT_EQ(px.At(cx - 3 + k, cy + 3 - k), ink) << hot << " " << k;
        }
        // Pixels above and to the left of the cross keep the surface colour.
        EXPECT_EQ(px.At(cx, cy - 4), TestSurface::kBack);
        EXPECT_EQ(px.At(cx - 5, cy), TestSurface::kBack);
        // The second argument set to TRUE gives 44 regardless of hot.
        EXPECT_EQ(theme.GetCaptionButtonColor(hot, FALSE), hot ? 44 : 40);
    }
    EXPECT_EQ(theme.GetCaptionButtonColor(FALSE, TRUE), 44);
}

TEST(BlackThemes, ToolbarIconsAreRegisteredFromTheRecolouredPictures)
{
    gf::res::InstallResources();
    // An unknown bitmap ID makes both loaders fail: false and nullptr.
    EXPECT_FALSE(LoadToolbarBitmapIcons(4242)) << "no such bitmap";
    EXPECT_EQ(gf::theme::LoadRecoloredBitmap(4242), nullptr);
    HBITMAP plain = ::LoadBitmap(nullptr, MAKEINTRESOURCE(128));
    HBITMAP dark = gf::theme::LoadRecoloredBitmap(128);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(dark, nullptr);
    const gf::Pixels a = gf::ReadPixels(plain), b = gf::ReadPixels(dark);
    DeleteObject(plain);
    DeleteObject(dark);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            COLORREF expected = a.At(x, y);
            // Each pixel of the plain bitmap, recoloured on its own with the image manager's mask
            // colour, must equal the dark bitmap's pixel.
            gf::theme::RecolorPalette(&expected, 1, CImageManager::GetMaskColor());
            ASSERT_EQ(b.At(x, y), expected) << x << "," << y;
        }
    // Loading bitmap 128 registers its icons with the image manager, including the one for
    // cmd::kFileNew.
    EXPECT_TRUE(LoadToolbarBitmapIcons(128));
    EXPECT_TRUE(CImageManager::Instance().HasIcon(cmd::kFileNew));
}
