/*
 * Paints a dark window with a row of tiles; a left click flips a tile's flag and invalidates it,
 * so its next paint uses the other colour. DemoWindow owns the tiles in a vector, and destroying
 * it posts the quit that ends main's loop.
 */
#include "tools/demo/WindowDemo.h"

namespace gf::demo
{
namespace
{
void Fill(HWND hwnd, COLORREF color)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    ::GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
}
} // namespace

BEGIN_MESSAGE_MAP(Tile, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void Tile::OnPaint()
{
    Fill(m_hWnd, on ? TileOn : TileOff);
}

void Tile::OnLButtonDown(UINT, CPoint)
{
    on = !on;
    // FALSE skips erasing, since Fill covers the whole client area anyway.
    Invalidate(FALSE);
}

BEGIN_MESSAGE_MAP(DemoWindow, CWnd)
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

RECT DemoWindow::TileRect(int i)
{
    // Tile 1 starts at 20 + 1 * 80 = 100, giving 100 to 160 across and 20 to 80 down.
    const int left = TileGap + i * (TileSize + TileGap);
    return RECT{left, TileGap, left + TileSize, TileGap + TileSize};
}

BOOL DemoWindow::Create(int x, int y)
{
    // Width 20 + 4 * 80 = 340 and height 60 + 2 * 20 = 100 leave a 20-pixel gap on every side.
    const int width = TileGap + TileCount * (TileSize + TileGap);
    const RECT rect{x, y, x + width, y + TileSize + 2 * TileGap};
    if (!CreateEx(0, nullptr, u"Window demo", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, rect, nullptr, 0))
        return FALSE;
    for (int i = 0; i < TileCount; ++i)
    {
        auto tile = std::make_unique<Tile>();
        if (!tile->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, TileRect(i), this, 100 + i))
            return FALSE;
        tiles.push_back(std::move(tile));
    }
    UpdateWindow();
    return TRUE;
}

void DemoWindow::OnPaint()
{
    Fill(m_hWnd, Background);
}

void DemoWindow::OnDestroy()
{
    PostQuitMessage(0);
}
} // namespace gf::demo
