// Text drawn on several threads at once: the worker pool draws Draw Text's glyph planes
// through the imaging library while the window's thread draws captions through a device
// context. Faces, styles and sizes are many, so that fonts are made, cached and let go
// on every thread while the others draw. Each picture must be the one drawn alone, and
// the one drawn before or after any other text.

#include "GdiTestSupport.h"

#include "platform/base/Parallel.h"
#include "platform/gdi/Fonts.h"
#include "platform/imagelib/ImageLibOps.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
struct Style
{
    const char16_t* face;
    bool bold;
    bool italic;
};

// More font files than a font library keeps open at once, in every style.
constexpr Style kStyles[] = {
    {u"Arial", false, false},
    {u"Arial", true, false},
    {u"Arial", false, true},
    {u"Arial", true, true},
    {u"Times New Roman", false, false},
    {u"Times New Roman", true, true},
    {u"Courier New", false, false},
    {u"Courier New", true, false},
    {u"DejaVu Sans", false, false},
    {u"DejaVu Sans", true, false},
    {u"DejaVu Serif", false, false},
    {u"DejaVu Sans Mono", true, false},
};
constexpr int kStyleCount = int(std::size(kStyles));
// Heights from kFirstHeight: more fonts in all than a font cache holds.
constexpr int kHeights = 24;
constexpr int kFirstHeight = 6;
constexpr int kCases = kStyleCount * kHeights;

const Style& StyleOf(int c)
{
    return kStyles[c % kStyleCount];
}

int HeightOf(int c)
{
    return kFirstHeight + c / kStyleCount;
}

LOGFONT FontOf(int c)
{
    LOGFONT lf = gf::SystemFont();
    lf.lfHeight = -HeightOf(c);
    lf.lfWeight = StyleOf(c).bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = StyleOf(c).italic ? 1 : 0;
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    const std::u16string_view face = StyleOf(c).face;
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return lf;
}

// Draw Text's glyph plane for case `c`: the line measured, then drawn white on black
// centred in a plane with the object's margins, rows bottom-up.
std::vector<uint8_t> Plane(int c)
{
    const LOGFONT font = FontOf(c);
    const CString text(u"Glow Furnace 42");
    const RECT measure{0, 0, 100000, 100000};
    int tw = 0, th = 0;
    _is5_GetTextLineSize2(text, &font, &measure, 32, 4, &tw, &th);
    const int margin = int(0.2 * HeightOf(c));
    const int w = tw + 6 * margin, h = th + margin;
    if (tw <= 0 || th <= 0)
        return {};
    std::vector<uint8_t> plane(size_t(w) * h);
    const RECT box{0, 0, w, h};
    if (!_is5_DrawSmoothTextOnGrey(plane.data() + size_t(h - 1) * w, w, h, -ptrdiff_t(w), text, &font, 2,
                                   &box, 37, 1.0))
        return {};
    return plane;
}

// A caption in case `c`'s font as the window's thread draws one.
std::vector<uint8_t> Caption(int c)
{
    Canvas canvas(140, 40);
    const LOGFONT lf = FontOf(c);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = canvas.dc().SelectObject(&font);
    CRect r(0, 0, 140, 40);
    canvas.dc().DrawText(CString(u"Busy &File 42"), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    canvas.dc().SelectObject(old);
    return canvas.Pixels().bgra;
}

// A face is looked up for its first size (DejaVu's hinting is off below 7.5 pixels):
// what a size looks like must not change once hundreds of other fonts have been drawn
// since, whichever size then comes first.
TEST(GdiTextThreads, DrawTextLooksTheSameWhateverWasDrawnBefore)
{
    const int small = 0 * kStyleCount + 8, large = 14 * kStyleCount + 8; // DejaVu Sans, 6 and 20 pixels
    ASSERT_EQ(StyleOf(small).face, std::u16string_view(u"DejaVu Sans"));
    Plane(small);
    const std::vector<uint8_t> before = Plane(large);
    // More fonts than Cairo keeps once they are let go, none of them DejaVu Sans.
    for (int h = 8; h < 8 + 300; ++h)
    {
        LOGFONT lf = gf::SystemFont();
        lf.lfHeight = -h;
        int w = 0, height = 0;
        const RECT measure{0, 0, 100000, 100000};
        _is5_GetTextLineSize2(CString(u"x"), &lf, &measure, 32, 4, &w, &height);
    }
    EXPECT_EQ(Plane(large), before);
}

TEST(GdiTextThreads, PoolAndWindowThreadDrawTextAtOnce)
{
    // The window's thread draws a caption in every eighth case's font, in turn.
    constexpr int kCaptions = kCases / 8;
    auto captionCase = [](int k) { return (k * 11) % kCases; };
    std::vector<std::vector<uint8_t>> planes(kCases), captions(kCaptions);
    for (int c = 0; c < kCases; ++c)
    {
        planes[size_t(c)] = Plane(c);
        ASSERT_FALSE(planes[size_t(c)].empty()) << "case " << c;
    }
    for (int k = 0; k < kCaptions; ++k)
        captions[size_t(k)] = Caption(captionCase(k));
    // Whatever each thread draws, some other font is being made or let go on another.
    std::atomic<int> wrongPlanes{0}, wrongCaptions{0};
    std::atomic<bool> poolDone{false};
    std::thread flow(
        [&]
        {
            for (int round = 0; round < 2; ++round)
                gf::ParallelFor(kCases, std::max(2, gf::MaxThreads()),
                                [&](long long first, long long last)
                                {
                                    for (long long i = first; i < last; ++i)
                                    {
                                        // Each slice walks the cases its own way.
                                        const int c = int((i * 7 + round * 5) % kCases);
                                        if (Plane(c) != planes[size_t(c)])
                                            ++wrongPlanes;
                                    }
                                });
            poolDone = true;
        });
    int drawn = 0;
    for (; !poolDone.load() || drawn < kCaptions; ++drawn)
        if (Caption(captionCase(drawn % kCaptions)) != captions[size_t(drawn % kCaptions)])
            ++wrongCaptions;
    flow.join();
    EXPECT_EQ(wrongPlanes.load(), 0);
    EXPECT_EQ(wrongCaptions.load(), 0) << "of " << drawn;
}
} // namespace
