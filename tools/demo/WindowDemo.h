#pragma once
// A small window with painted children: each child is a coloured tile that
// switches between two colours when it is clicked.

#include "platform/ui/Wnd.h"

#include <memory>
#include <vector>

namespace gf::demo
{
constexpr COLORREF TileOff = RGB(200, 40, 40);
constexpr COLORREF TileOn = RGB(40, 180, 60);
constexpr COLORREF Background = RGB(30, 30, 90);
constexpr int TileCount = 4;
constexpr int TileSize = 60;
constexpr int TileGap = 20;

class Tile : public CWnd
{
public:
    bool on = false;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint pt);
    DECLARE_MESSAGE_MAP()
};

class DemoWindow : public CWnd
{
public:
    // A visible top-level window at (x, y) with TileCount tiles in a row.
    BOOL Create(int x, int y);
    // The tile's rectangle in the window's client coordinates.
    static RECT TileRect(int i);
    std::vector<std::unique_ptr<Tile>> tiles;

protected:
    void OnPaint();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
} // namespace gf::demo
