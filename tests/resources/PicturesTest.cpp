/*
 * Checks the built-in pictures that InstallResources registers: cursors, list and toolbar bitmap
 * strips, and the program icon. Each test first installs the resources, then loads a picture by
 * numeric id and reads its pixels back. It checks the size, the transparent or magenta ground, how
 * many pixels are drawn, and that no two pictures are identical, by inserting each pixel vector
 * into a std::set. The strips are also given to CImageList::Create with 16-pixel cells and a
 * magenta mask, so the image count must match the number of cells the pixel checks walked.
 */
#include "platform/gdi/Testing.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ImageList.h"
#include "resources/Cursors.h"
#include "resources/DialogTemplates.h"
#include "resources/Icons.h"
#include "resources/Menus.h"
#include "resources/ToolBars.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// Every listed cursor must load and come back as the same handle on a second load. It must decode
// to a 32 by 32 picture whose hot spot matches the table, and use only clear, opaque black or
// opaque white pixels.
TEST(Cursors, EachCursorHasItsHotSpotOnItsPicture)
{
    gf::res::InstallResources();
    struct Case
    {
        UINT id;
        POINT hot;
    };
    // Hot spots are (x, y) in pixels from the top-left corner; for id 147 the check below reads
    // pixels[9 * 32 + 15], which is pixels[303], and its alpha byte must be 0xFF.
    const Case cases[] = {{147, {15, 9}}, {172, {5, 19}},  {307, {9, 19}}, {219, {14, 12}},
                          {175, {13, 17}}, {158, {10, 11}}, {224, {1, 1}},  {225, {1, 1}}};
    // The value 1 is passed as the module handle, and every id in the table is expected to resolve
    // with it.
    const HINSTANCE program = reinterpret_cast<HINSTANCE>(1);
    // Collects each cursor's pixels; a failed insert means two ids share one picture.
    std::set<std::vector<uint32_t>> seen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        HCURSOR cursor = LoadCursor(program, MAKEINTRESOURCE(c.id));
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(LoadCursor(program, MAKEINTRESOURCE(c.id)), cursor); // loaded once, shared
        gf::ui::CursorImage picture;
        ASSERT_TRUE(gf::ui::CursorPicture(cursor, &picture));
        EXPECT_EQ(picture.width, 32);
        EXPECT_EQ(picture.height, 32);
        EXPECT_EQ(picture.hotSpot.x, c.hot.x);
        EXPECT_EQ(picture.hotSpot.y, c.hot.y);
        ASSERT_EQ(picture.pixels.size(), 32u * 32u);
        // The hot spot lies on the drawn shape; the ground is clear; only opaque black and white are used.
        EXPECT_EQ(picture.pixels[c.hot.y * 32 + c.hot.x] >> 24, 0xFFu);
        // The bottom-left pixel (x 0, y 31) must be all zero, so no cursor draws into that corner.
        EXPECT_EQ(picture.pixels[31 * 32 + 0], 0u);
        int black = 0, white = 0;
        for (uint32_t p : picture.pixels)
        {
            black += p == 0xFF000000u;
            white += p == 0xFFFFFFFFu;
            EXPECT_TRUE(p == 0 || p == 0xFF000000u || p == 0xFFFFFFFFu) << std::hex << p;
        }
        // More than 20 pixels of each colour means the cursor has both black and white parts, not
        // a single colour.
        EXPECT_GT(black, 20);
        EXPECT_GT(white, 20);
        EXPECT_TRUE(seen.insert(picture.pixels).second) << "same picture as another cursor";
    }
    gf::ui::CursorImage none;
    // Id 1 has no cursor, so both the direct picture lookup and LoadCursor must report failure.
    EXPECT_FALSE(gf::res::CursorPictureFor(1, &none));
    EXPECT_EQ(LoadCursor(program, MAKEINTRESOURCE(1)), nullptr);
}

TEST(Bitmaps, TheToggleStripHoldsTenDistinctPicturesOnMagenta)
{
    gf::res::InstallResources();
    HBITMAP strip = LoadBitmap(nullptr, MAKEINTRESOURCE(318));
    ASSERT_NE(strip, nullptr);
    const gf::Pixels px = gf::ReadPixels(strip);
    ASSERT_EQ(px.width, 160);
    ASSERT_EQ(px.height, 12);
    std::set<std::vector<COLORREF>> cells;
    // The 160 by 12 strip is ten 16-pixel-wide cells side by side; cell n covers columns 16n to
    // 16n + 15.
    for (int cell = 0; cell < 10; ++cell)
    {
        std::vector<COLORREF> c;
        int drawn = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
            {
                c.push_back(px.At(cell * 16 + x, y));
                // Counts the pixels that are not the magenta key colour, which are the ones an
                // image list keeps.
                drawn += c.back() != RGB(255, 0, 255);
            }
        EXPECT_GT(drawn, 5) << cell;
        // Each cell must have more than 5 drawn pixels and fewer than half of its 192 pixels, that
        // is under 96.
        EXPECT_LT(drawn, 16 * 12 / 2) << cell;
        // Nothing touches the cells' side columns, so neighbours never run together.
        for (int y = 0; y < 12; ++y)
            EXPECT_EQ(px.At(cell * 16, y), RGB(255, 0, 255)) << cell << "," << y;
        cells.insert(c);
    }
    // Ten distinct vectors in the set means no two cells are identical.
    EXPECT_EQ(cells.size(), 10u);
    DeleteObject(strip);

    CImageList list;
    // Cutting id 318 into 16-pixel cells splits the 160-pixel width into 160 / 16 = 10 images,
    // matching the ten cells checked above.
    ASSERT_TRUE(list.Create(318, 16, 1, RGB(255, 0, 255)));
    EXPECT_EQ(list.GetImageCount(), 10);
}
TEST(Bitmaps, TheListPicturesAreSixteenPixelCellsOnMagenta)
{
    gf::res::InstallResources();
    struct Case
    {
        UINT id;
        int cells;
    };
    // Id 330 holds three cells (48 by 16 pixels) and id 286 holds one (16 by 16).
    for (const Case& c : {Case{330, 3}, Case{286, 1}})
    {
        SCOPED_TRACE(c.id);
        HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(c.id));
        ASSERT_NE(bitmap, nullptr);
        const gf::Pixels px = gf::ReadPixels(bitmap);
        DeleteObject(bitmap);
        ASSERT_EQ(px.width, 16 * c.cells);
        ASSERT_EQ(px.height, 16);
        std::set<std::vector<COLORREF>> cells;
        for (int cell = 0; cell < c.cells; ++cell)
        {
            std::vector<COLORREF> pixels;
            int drawn = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                {
                    pixels.push_back(px.At(cell * 16 + x, y));
                    drawn += pixels.back() != RGB(255, 0, 255);
                }
            EXPECT_GT(drawn, 10) << cell;
            // Column 0 of every cell must be magenta so that neighbouring images stay apart.
            for (int y = 0; y < 16; ++y)
                EXPECT_EQ(px.At(cell * 16, y), RGB(255, 0, 255)) << cell << "," << y;
            cells.insert(pixels);
        }
        EXPECT_EQ(cells.size(), static_cast<size_t>(c.cells));
        CImageList list;
        ASSERT_TRUE(list.Create(c.id, 16, 1, RGB(255, 0, 255)));
        EXPECT_EQ(list.GetImageCount(), c.cells);
    }
}

// Every button of every toolbar has a picture of its own in its strip.
TEST(Bitmaps, EachToolbarButtonHasAPictureOfItsOwn)
{
    gf::res::InstallResources();
    // Each id names both a toolbar template and its bitmap strip.
    for (UINT id : {128u, 264u, 243u, 305u, 306u})
    {
        SCOPED_TRACE(id);
        const ToolBarTemplate* t = gf::res::FindToolBar(id);
        ASSERT_NE(t, nullptr);
        std::vector<UINT> buttons;
        // Zero entries in items get no picture, so the strip width is the button width times the
        // number of nonzero items.
        for (UINT item : t->items)
            if (item)
                buttons.push_back(item);
        HBITMAP strip = LoadBitmap(nullptr, MAKEINTRESOURCE(id));
        ASSERT_NE(strip, nullptr);
        const gf::Pixels px = gf::ReadPixels(strip);
        DeleteObject(strip);
        ASSERT_EQ(px.width, t->width * static_cast<int>(buttons.size()));
        ASSERT_EQ(px.height, t->height);
        std::set<std::vector<COLORREF>> cells;
        for (size_t b = 0; b < buttons.size(); ++b)
        {
            std::vector<COLORREF> cell;
            int drawn = 0;
            for (int y = 0; y < t->height; ++y)
                for (int x = 0; x < t->width; ++x)
                {
                    cell.push_back(px.At(static_cast<int>(b) * t->width + x, y));
                    drawn += cell.back() != RGB(255, 0, 255);
                }
            EXPECT_GT(drawn, 12) << buttons[b];
            // A failed insert means this button's cell has the same pixels as an earlier one.
            EXPECT_TRUE(cells.insert(cell).second) << buttons[b] << " looks like another button";
        }
    }
}

// The program's icon, which the message box and the save question show.
TEST(Icons, TheProgramIconIsShownByTheDialogsThatNameIt)
{
    gf::res::InstallResources();
    gf::ui::CursorImage icon;
    ASSERT_TRUE(gf::ui::LoadIconPicture(128, &icon));
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    ASSERT_EQ(icon.pixels.size(), 32u * 32u);
    std::set<uint32_t> colours;
    for (uint32_t p : icon.pixels)
    {
        EXPECT_TRUE(p == 0 || (p >> 24) == 0xFF) << std::hex << p; // opaque or clear
        colours.insert(p);
    }
    EXPECT_EQ(icon.pixels[0], 0u) << "round corners";
    // More than six distinct pixel values, clear included, shows the icon is a coloured picture
    // rather than a two-colour mask.
    EXPECT_GT(colours.size(), 6u);
    gf::ui::CursorImage none;
    EXPECT_FALSE(gf::ui::LoadIconPicture(129, &none));
    // Each of these dialogs must hold exactly one Static icon control, and its text "#128" names
    // the icon resource by number.
    for (UINT dialog : {134u, 316u})
    {
        SCOPED_TRACE(dialog);
        const DialogTemplate* t = gf::res::FindDialogTemplate(dialog);
        ASSERT_NE(t, nullptr);
        int icons = 0;
        for (const auto& item : t->items)
            if ((item.style & SS_TYPEMASK) == SS_ICON && CString(item.className) == u"Static")
            {
                ++icons;
                EXPECT_EQ(CString(item.text), u"#128");
            }
        EXPECT_EQ(icons, 1);
    }
}
} // namespace
