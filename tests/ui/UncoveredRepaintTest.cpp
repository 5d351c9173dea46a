// A child that hides, moves, shrinks, goes or drops below its siblings gives back what it
// covered to every window that shows there: the parent and the siblings under it with their
// own children, each painting its own pixels again.
#include "ProbeWindow.h"

#include <functional>

namespace
{
constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 200, 0), kGrey = RGB(90, 90, 90),
                   kWhite = RGB(255, 255, 255), kYellow = RGB(220, 220, 0);

class UncoveredRepaint : public probe::Fixture
{
protected:
    // A 200 x 200 frame that clips its children, filled by `under` (red, clipping its own
    // child `inner`, yellow, at (20,20)-(80,80)); `over` (green) lies on top of both at
    // (10,10)-(120,120), leaving a white strip of the frame on its right and bottom.
    void MakeTree()
    {
        top = Make(nullptr, {0, 0, 200, 200}, WS_VISIBLE | WS_CLIPCHILDREN);
        under = Make(top, {0, 0, 190, 190}, WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        inner = Make(under, {20, 20, 80, 80});
        over = Make(top, {10, 10, 120, 120}, WS_VISIBLE | WS_CLIPSIBLINGS);
        probe::SetColours(top, kGrey, kWhite);
        probe::SetColours(under, kGrey, kRed);
        probe::SetColours(inner, kGrey, kYellow);
        probe::SetColours(over, kGrey, kGreen);
        gf::testing::RunUntilIdle();
    }
    HWND top = nullptr, under = nullptr, inner = nullptr, over = nullptr;
};

TEST_F(UncoveredRepaint, WhatAChildUncoversShowsTheSiblingsUnderIt)
{
    struct Case
    {
        const char* name;
        std::function<void(HWND)> change;
        bool gone; // nothing of `over` shows afterwards
    };
    const Case cases[] = {
        {"hidden", [](HWND w) { ShowWindow(w, SW_HIDE); }, true},
        {"destroyed", [](HWND w) { DestroyWindow(w); }, true},
        {"moved", [](HWND w) { SetWindowPos(w, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, false},
        {"moved by a splitter's step",
         [](HWND w) { SetWindowPos(w, nullptr, 25, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, false},
        {"resized", [](HWND w) { MoveWindow(w, 10, 10, 40, 40, TRUE); }, false},
        {"dropped below its siblings",
         [](HWND w) { SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeTree();
        ASSERT_EQ(gf::testing::WindowPixels(top).At(15, 15), kGreen);
        c.change(over);
        gf::testing::RunUntilIdle();
        const gf::Pixels shown = gf::testing::WindowPixels(top);
        if (c.gone)
        {
            EXPECT_EQ(shown.At(15, 15), kRed) << "the sibling under it";
            EXPECT_EQ(shown.At(45, 45), kYellow) << "the sibling's child under it";
        }
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        gf::testing::RunUntilIdle();
        const gf::Pixels repainted = gf::testing::WindowPixels(top);
        ASSERT_EQ(shown.width, repainted.width);
        ASSERT_EQ(shown.height, repainted.height);
        int stale = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                if (shown.At(x, y) != repainted.At(x, y) && ++stale <= 3)
                    ADD_FAILURE() << "left behind at " << x << "," << y << ": " << std::hex << shown.At(x, y)
                                  << " where a full repaint shows " << repainted.At(x, y);
        EXPECT_EQ(stale, 0);
        DestroyWindow(top);
    }
}

// A splitter drag moves a pane a few pixels at a time: the windows under it paint the strip
// it left, not all they have (nor under its new place, where they would paint over it).
TEST_F(UncoveredRepaint, AStepInvalidatesOnlyTheStripItLeft)
{
    MakeTree();
    SetWindowPos(over, nullptr, 25, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT u{}, i{};
    EXPECT_TRUE(GetUpdateRect(under, &u, FALSE));
    EXPECT_EQ(u, (RECT{10, 10, 25, 120}));
    EXPECT_TRUE(GetUpdateRect(inner, &i, FALSE)) << "the sibling's child under the strip";
    EXPECT_EQ(i, (RECT{0, 0, 5, 60}));
    gf::testing::RunUntilIdle();
    const gf::Pixels px = gf::testing::WindowPixels(top);
    EXPECT_EQ(px.At(15, 15), kRed);
    EXPECT_EQ(px.At(30, 30), kGreen);
    EXPECT_EQ(px.At(125, 30), kGreen) << "where it came";
}
} // namespace
