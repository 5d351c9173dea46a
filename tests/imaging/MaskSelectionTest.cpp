/*
 * Checks the gf::mask selection tools on tiny pictures and masks drawn as text. Draw turns letters
 * into BGRA pixels through Colour, and Mask turns symbols into mask bytes. Each ToolCase runs a
 * tool from a point on a copy of its starting mask and compares the whole mask afterwards.
 * MagicWand and SelectByHue take a picture stride in bytes and a separate mask stride, and a point
 * on the border leaves the mask as it was. RGBToHLS and IsSimilarColor are checked with their
 * numbers directly, and RecognizeObject on a red disc marked with blue and green strokes.
 */
#include "imaging/MaskSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Tiny pictures drawn as text, one letter a pixel, rows in memory order.
struct Picture
{
    int w = 0, h = 0;
    std::vector<BYTE> bgra;
};

// Letters not listed, such as 'd', fall to a dark grey of 10 per channel. That is 3 x 90 x 90 =
// 24300 from a, so never similar to it, and being grey its hue is 240 like any grey.
COLORREF Colour(char c)
{
    switch (c)
    {
    case 'a': return RGB(100, 100, 100);
    case 'b': return RGB(140, 140, 140); // 3 x 40 x 40 = 4800 from a: similar
    case 'c': return RGB(141, 141, 141); // 3 x 41 x 41 = 5043 from a: not
    case 'e': return RGB(180, 180, 180); // similar to b, not to a
    case 'r': return RGB(200, 0, 0);     // hue 0
    case 'g': return RGB(0, 200, 0);     // hue 120
    case 'q': return RGB(255, 0, 20);    // hue 355.3, just below red
    case 't': return RGB(255, 40, 0);    // hue 9.4
    case 'u': return RGB(255, 43, 0);    // hue 10.1
    default: return RGB(10, 10, 10);
    }
}

Picture Draw(std::initializer_list<const char*> rows)
{
    Picture p;
    p.h = static_cast<int>(rows.size());
    for (const char* row : rows)
    {
        // Every row sets the width, so the last row's length wins; the drawings keep their rows
        // equally long.
        p.w = static_cast<int>(std::string(row).size());
        for (const char* c = row; *c; ++c)
        {
            const COLORREF rgb = Colour(*c);
            // Stored blue, green, red, alpha, the order the tools read, with alpha 255.
            p.bgra.insert(p.bgra.end(), {GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 255});
        }
    }
    return p;
}

// A mask as text: '#' 255, '+' 128, '.' 0.
std::vector<BYTE> Mask(std::initializer_list<const char*> rows)
{
    std::vector<BYTE> m;
    for (const char* row : rows)
        for (const char* c = row; *c; ++c)
            m.push_back(*c == '#' ? 255 : *c == '+' ? 128 : 0);
    return m;
}

// A tool at (x, row) on a picture and its mask, and the mask it should leave.
struct ToolCase
{
    const char* what;
    Picture picture;
    std::vector<BYTE> before;
    // The point's column and row, the row counted from the first row in memory.
    int x, row;
    bool subtract;
    std::vector<BYTE> after;
};

TEST(MagicWand, FillsFourConnectedPixelsSimilarToTheSeed)
{
    // In the first case the point (2, 3) is an a: the b beside it is 4800 away and taken, while
    // the c is 5043 away and stays out, leaving a hole in the ring. In the second, e is 3 x 80 x
    // 80 = 19200 from the seed a, though only 4800 from its neighbour b, so it is not taken.
    const ToolCase cases[] = {
        {"similar within 5000, not beyond",
         Draw({"ddddd", "dabad", "dacad", "daaad", "ddddd"}), Mask({".....", ".....", ".....", ".....", "....."}), 2,
         3, false, Mask({".....", ".###.", ".#.#.", ".###.", "....."})},
        {"measured against the seed, not the neighbour",
         Draw({"ddddd", "dabed", "ddddd"}), Mask({".....", ".....", "....."}), 1, 1, false,
         Mask({".....", ".##..", "....."})},
        {"no step across a corner",
         Draw({"dddd", "dadd", "ddad", "dddd"}), Mask({"....", "....", "....", "...."}), 1, 1, false,
         Mask({"....", ".#..", "....", "...."})},
        {"stops at mask values other than the one replaced",
         Draw({"aaaaa", "aaaaa", "aaaaa"}), Mask({".....", "..+..", "#...."}), 1, 1, false,
         Mask({"#####", "##+##", "#####"})},
        {"subtracting takes 255 back and stops at 128",
         Draw({"aaaaa", "aaaaa", "aaaaa"}), Mask({"#+#..", "#+###", "#+###"}), 3, 1, true,
         Mask({"#+...", "#+...", "#+..."})},
    };
    // Each case works on its own copy of the starting mask. The fourth case fills only the 0 under
    // its point and passes no 128 or 255, so the '+' keeps 128 and the 255 at the lower left is
    // only met, not changed. The fifth, subtracting, turns 255 to 0, and the column of 128 walls
    // off the 255s to its left.
    for (const ToolCase& c : cases)
    {
        std::vector<BYTE> mask = c.before;
        const long long visits = gf::mask::MagicWand(c.picture.bgra.data(), c.picture.w, c.picture.h,
                                                     c.picture.w * 4, c.x, c.row, c.subtract, mask.data(), c.picture.w);
        EXPECT_EQ(mask, c.after) << c.what;
        // MagicWand returns how many pixels it looked at; a refused point gives -1 instead.
        EXPECT_GT(visits, 0) << c.what;
    }
}

TEST(MagicWand, ASeedOnTheBorderChangesNothing)
{
    const Picture p = Draw({"aaaa", "aaaa", "aaaa"});
    // The first four points lie on the outer rows or columns of the 4 x 3 picture, and the last
    // two outside it: a seed must be at least one pixel in from every edge.
    for (const POINT seed : {POINT{0, 1}, POINT{3, 1}, POINT{1, 0}, POINT{1, 2}, POINT{-1, 1}, POINT{1, 9}})
    {
        std::vector<BYTE> mask(12, 0);
        EXPECT_EQ(gf::mask::MagicWand(p.bgra.data(), 4, 3, 16, seed.x, seed.y, false, mask.data(), 4), -1);
        EXPECT_EQ(mask, std::vector<BYTE>(12, 0)) << seed.x << "," << seed.y;
    }
}

TEST(MagicWand, LooksAtEachPixelOfAnEvenAreaOnce)
{
    const Picture p = Draw({"aaaaaa", "aaaaaa", "aaaaaa", "aaaaaa"});
    std::vector<BYTE> mask(24, 0);
    // All 24 pixels, the border ones included, are filled, and a count of 24 shows that none was
    // looked at twice.
    EXPECT_EQ(gf::mask::MagicWand(p.bgra.data(), 6, 4, 24, 2, 2, false, mask.data(), 6), 24);
    EXPECT_EQ(mask, std::vector<BYTE>(24, 255));
}

// Rows with padding after them give the same mask and leave the padding alone.
TEST(MaskSelection, RowsFurtherApartGiveTheSameMask)
{
    const Picture p = Draw({"dddddd", "dabrrd", "daarrd", "dgarrd", "dddddd"});
    // Picture rows are 12 bytes further apart than 4 x width and padded with 77; mask rows are 5
    // bytes further apart than width and padded with 9. A tool that mixed up width and stride
    // would read wrong pixels or write into the padding.
    const int w = p.w, h = p.h, stride = w * 4 + 12, maskStride = w + 5;
    std::vector<BYTE> padded(static_cast<size_t>(stride) * h, 77);
    for (int y = 0; y < h; ++y)
        std::copy_n(p.bgra.begin() + y * w * 4, w * 4, padded.begin() + y * stride);
    for (int tool = 0; tool < 2; ++tool)
    {
        std::vector<BYTE> packed(static_cast<size_t>(w) * h, 0), loose(static_cast<size_t>(maskStride) * h, 9);
        for (int y = 0; y < h; ++y)
            std::fill_n(loose.begin() + y * maskStride, w, BYTE(0));
        if (tool == 0)
        {
            gf::mask::MagicWand(p.bgra.data(), w, h, w * 4, 1, 2, false, packed.data(), w);
            gf::mask::MagicWand(padded.data(), w, h, stride, 1, 2, false, loose.data(), maskStride);
        }
        else
        {
            // The point (4, 2) is the middle of the red block, one pixel in from the right edge.
            gf::mask::SelectByHue(p.bgra.data(), w, h, w * 4, 4, 2, false, packed.data(), w);
            gf::mask::SelectByHue(padded.data(), w, h, stride, 4, 2, false, loose.data(), maskStride);
        }
        // Without a selected pixel, the row comparisons below would pass on two empty masks.
        EXPECT_GT(std::count(packed.begin(), packed.end(), BYTE(255)), 0) << tool;
        for (int y = 0; y < h; ++y)
        {
            EXPECT_TRUE(std::equal(packed.begin() + y * w, packed.begin() + (y + 1) * w, loose.begin() + y * maskStride))
                << tool << " row " << y;
            // Every padding byte must still be 9.
            EXPECT_EQ(std::count(loose.begin() + y * maskStride + w, loose.begin() + (y + 1) * maskStride, BYTE(9)),
                      maskStride - w)
                << tool << " row " << y;
        }
    }
}

TEST(MaskSelection, HueOnTheHlsScale)
{
    const struct
    {
        int r, g, b;
        float hue;
    } cases[] = {{128, 128, 128, 240.0f}, {0, 0, 0, 240.0f}, {255, 0, 0, 0.0f},   {0, 255, 0, 120.0f},
                 {0, 0, 255, 240.0f},     {255, 0, 255, 300.0f}, {255, 255, 0, 60.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(gf::mask::RGBToHLS(c.r, c.g, c.b), c.hue) << c.r << "," << c.g << "," << c.b;
    // With the half-step rounding terms (255, 40, 0) comes to 9.4, (255, 43, 0) to 10.1 and
    // (255, 0, 20) to 355.3.
    EXPECT_EQ(static_cast<int>(gf::mask::RGBToHLS(255, 40, 0)), 9);
    EXPECT_EQ(static_cast<int>(gf::mask::RGBToHLS(255, 43, 0)), 10);
    EXPECT_EQ(static_cast<int>(gf::mask::RGBToHLS(255, 0, 20)), 355);
    EXPECT_TRUE(gf::mask::IsSimilarColor(RGB(100, 100, 100), RGB(140, 140, 140)));
    EXPECT_FALSE(gf::mask::IsSimilarColor(RGB(100, 100, 100), RGB(141, 141, 141)));
    // Similarity is a squared RGB distance of at most 5000: 4900 + 100 is in, 71 x 71 = 5041 is
    // out.
    EXPECT_TRUE(gf::mask::IsSimilarColor(RGB(0, 0, 0), RGB(0, 70, 10))); // 4900 + 100
    EXPECT_FALSE(gf::mask::IsSimilarColor(RGB(0, 0, 0), RGB(0, 71, 0)));
}


TEST(SelectByHue, TakesPixelsWithinTenOfTheAverageHueAroundThePoint)
{
    // In the second case the 3 x 3 around (1, 2) is all red, hue 0. The q at 355.3 is 4.7 away
    // round the circle and the t at 9.4 is within 10, but the u at 10.1 is not. Subtracting clears
    // every pixel it takes, the 128 included, where MagicWand stops at it. In the last case the
    // dark grey d also has hue 240, so every pixel is taken.
    const ToolCase cases[] = {
        // The eight reds around a green pixel average to hue 7: the reds are taken, the green is not.
        {"the 3 x 3 average, not the pixel", Draw({"rrrg", "rgrg", "rrrg"}), Mask({"....", "....", "...."}), 1, 1,
         false, Mask({"###.", "#.#.", "###."})},
        {"around the circle, strictly within 10", Draw({"qtud", "rrrg", "rrrg", "rrrg"}),
         Mask({"....", "....", "....", "...."}), 1, 2, false, Mask({"##..", "###.", "###.", "###."})},
        {"subtracting clears what it takes and keeps the rest", Draw({"rrrg", "rrrg", "rrrg"}),
         Mask({"####", "+###", "...#"}), 1, 1, true, Mask({"...#", "...#", "...#"})},
        {"a grey takes every grey", Draw({"aabc", "aaad", "aaad"}), Mask({"....", "....", "...."}), 1, 1,
         false, Mask({"####", "####", "####"})},
    };
    for (const ToolCase& c : cases)
    {
        std::vector<BYTE> mask = c.before;
        // SelectByHue returns true when the point was accepted.
        EXPECT_TRUE(gf::mask::SelectByHue(c.picture.bgra.data(), c.picture.w, c.picture.h, c.picture.w * 4, c.x,
                                          c.row, c.subtract, mask.data(), c.picture.w))
            << c.what;
        EXPECT_EQ(mask, c.after) << c.what;
    }
}

TEST(SelectByHue, APointOnTheBorderChangesNothing)
{
    const Picture p = Draw({"rrrr", "rrrr", "rrrr"});
    // Each of these points lacks a row or column of its 3 x 3 neighbourhood.
    for (const POINT at : {POINT{0, 1}, POINT{3, 1}, POINT{1, 0}, POINT{1, 2}})
    {
        std::vector<BYTE> mask(12, 0);
        EXPECT_FALSE(gf::mask::SelectByHue(p.bgra.data(), 4, 3, 16, at.x, at.y, false, mask.data(), 4));
        EXPECT_EQ(mask, std::vector<BYTE>(12, 0)) << at.x << "," << at.y;
    }
}

// A red disc on grey, bottom-up rows; marks: blue on the disc, green around it.
TEST(RecognizeObject, CutsTheMarkedObjectFromItsBackground)
{
    const int w = 90, h = 72;
    // Radius 20 around (45, 36), with y counted from the bottom.
    const auto inDisc = [](int x, int y) { return (x - 45) * (x - 45) + (y - 36) * (y - 36) <= 20 * 20; };
    std::vector<BYTE> picture(static_cast<size_t>(w) * h * 4), marks(picture.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Row y from the bottom is stored at memory row h - 1 - y, so the picture and marks
            // are bottom-up.
            BYTE* p = picture.data() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            BYTE* m = marks.data() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            const bool disc = inDisc(x, y);
            // The disc is red (B 30, G 30, R 220), and the rest is mid grey 128.
            p[0] = p[1] = disc ? 30 : 128;
            p[2] = disc ? 220 : 128;
            p[3] = 255;
            // A 25 x 7 bar across the disc's middle. Its farthest corner is 12 and 3 from the
            // centre, and 144 + 9 = 153 <= 400, so the whole bar lies inside the disc.
            if (y >= 33 && y <= 39 && x >= 33 && x <= 57)
                m[0] = 255; // the object's stroke
            // An 8-pixel frame on every edge, clear of the disc, which spans x 25..65 and y
            // 16..56.
            if (x < 8 || y < 8 || x >= w - 8 || y >= h - 8)
                m[1] = 255; // the background's stroke
        }
    // Starting at 7, so any pixel the call did not write fails the 0-or-255 check.
    std::vector<BYTE> mask(static_cast<size_t>(w) * h, 7);
    ASSERT_TRUE(gf::mask::RecognizeObject(picture.data(), marks.data(), w, h, w * 4, mask.data(), w));
    int wrong = 0, inside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const BYTE v = mask[static_cast<size_t>(h - 1 - y) * w + x];
            EXPECT_TRUE(v == 0 || v == 255) << x << "," << y;
            inside += inDisc(x, y);
            wrong += (v == 255) != inDisc(x, y);
        }
    // The disc covers about 1257 pixel positions, so fewer than 62 may fall on the wrong side.
    EXPECT_LT(wrong, inside / 20);
}

TEST(RecognizeObject, APictureTooSmallForItsSixthSizeCopiesIsRefused)
{
    // A side of 5 pixels is refused whichever side it is, and the mask keeps its 7s.
    for (const SIZE size : {SIZE{5, 40}, SIZE{40, 5}})
    {
        const size_t n = static_cast<size_t>(size.cx) * size.cy;
        const std::vector<BYTE> picture(n * 4, 100), marks(n * 4, 0);
        std::vector<BYTE> mask(n, 7);
        EXPECT_FALSE(gf::mask::RecognizeObject(picture.data(), marks.data(), size.cx, size.cy, size.cx * 4,
                                               mask.data(), size.cx));
        EXPECT_EQ(mask, std::vector<BYTE>(n, 7));
    }
}
} // namespace
