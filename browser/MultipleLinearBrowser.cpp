/*
 * Draws and drives the horizontal thumbnail strip. Cell j starts at j * m_nCellWidth + m_nScroll,
 * and m_nScroll is kept between the row's overflow (negative) and 0. Each paint first clears the
 * pool's wanted marks, then DrawCell finds or requests a pool entry for every visible cell, so the
 * loader thread decodes only what is on screen. The loader shares the entries, and a decoded
 * picture is read only under the entry's lock. Mouse presses either scroll, through the edge
 * arrows or by dragging sideways, select a cell, or begin an image drag, which ends in a drop.
 */
#include "browser/MultipleLinearBrowser.h"

#include "platform/files/Paths.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Input.h"
#include "ui/controls/BlackMessageBox.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>
#include <unistd.h>

namespace
{
constexpr UINT_PTR kStripArrowTimer = 1;
constexpr UINT kStripRepeatMs = 100;
constexpr int kStripArrowWidth = 10;
constexpr int kStripShadeColumns = 14;
constexpr int kStripLoaderPauseMs = 200;

RECT StripInset(const RECT& r, int d)
{
    return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d};
}

bool StripInside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void StripMenuFont(CFont& font, int height, int weight)
{
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 500, &ncm, 0);
    ncm.lfMenuFont.lfHeight = height;
    if (weight)
        ncm.lfMenuFont.lfWeight = weight;
    font.CreateFontIndirect(&ncm.lfMenuFont);
}

void Frame(CDC* dc, const RECT& r, COLORREF c)
{
    dc->Draw3dRect(&r, c, c);
}
} // namespace

BEGIN_MESSAGE_MAP(CMultipleLinearBrowser, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMultipleLinearBrowser::CMultipleLinearBrowser() : CThumbLoaderThread(kPoolSize)
{
    // This replaces the pool's 100 ms default, so this strip's loader rests 200 ms between passes.
    m_pPool->m_nPauseMs = kStripLoaderPauseMs;
    // The placeholder is the busy ring, darkened and tinted towards blue.
    MakeBusyPicture(m_imgPlaceholder);
}

CMultipleLinearBrowser::~CMultipleLinearBrowser()
{
    // The window goes while the object is whole; its destruction stops the loader.
    if (m_hWnd)
        DestroyWindow();
    // This also covers a strip whose window was never created, where OnDestroy never runs.
    StopLoader();
}

BOOL CMultipleLinearBrowser::Create(const RECT& rect, CWnd* parent)
{
    // A second Create only shows the existing window; rect and parent are then ignored.
    if (m_hWnd)
    {
        ShowWindow(SW_SHOW);
        return TRUE;
    }
    const BOOL made = CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, kControlId);
    if (made)
    {
        // The notify window is set only once the window exists; OnDestroy clears it before
        // stopping the loader.
        m_pPool->m_hNotify = m_hWnd;
        UpdateCellSize();
        ShowWindow(SW_SHOW);
    }
    return made;
}

int CMultipleLinearBrowser::ClientWidth() const
{
    if (!m_hWnd)
        return 0;
    RECT c;
    GetClientRect(&c);
    return c.right - c.left;
}

void CMultipleLinearBrowser::UpdateCellSize()
{
    if (!m_hWnd)
        return;
    RECT c;
    GetClientRect(&c);
    // Cells fill the client height and are height / m_dScale wide. A 120-pixel strip gives
    // 160-pixel cells, a 150 x 110 thumbnail box, and a 160 x 120 grey failure picture, floored at
    // 1 x 1.
    m_nCellHeight = c.bottom - c.top;
    m_nCellWidth = static_cast<int>(m_nCellHeight / m_dScale);
    m_pPool->m_nThumbW = m_nCellWidth - 10;
    m_pPool->m_nThumbH = m_nCellHeight - 10;
    m_pPool->m_nPlainFailW = std::max(m_nCellWidth, 1);
    m_pPool->m_nPlainFailH = std::max(m_nCellHeight, 1);
}

void CMultipleLinearBrowser::Repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMultipleLinearBrowser::RedrawNow()
{
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMultipleLinearBrowser::Clamp()
{
    // Gives the range from minus the row's overflow up to 0. For example, 20 cells of 160 in an
    // 800-wide window allow -2400 to 0. The min is applied last, so a row narrower than the window
    // sits at 0.
    m_nScroll = std::max(m_nScroll, ClientWidth() - m_nCellWidth * GetFileCount());
    m_nScroll = std::min(m_nScroll, 0);
}

int CMultipleLinearBrowser::IndexFromPoint(POINT pt) const
{
    const int count = GetFileCount();
    if (count == 0 || m_nCellWidth <= 0)
        return -1;
    // Divides the distance from the row's start by the cell width. For example, x 500 with scroll
    // -240 and 160-pixel cells gives 740 / 160 = 4. Points before or past the row clamp to the
    // first or last cell.
    return std::clamp((pt.x - m_nScroll) / m_nCellWidth, 0, count - 1);
}

// --- Operations ---

void CMultipleLinearBrowser::SetFiles(const CStringArray& files)
{
    m_arrFiles.RemoveAll();
    m_arrFiles.Append(files);
    // The loader is started for each new list. The cell size is refreshed before RevealSelection
    // because its scroll depends on it, and m_nSelected is left as it was.
    StartLoader();
    UpdateCellSize();
    Repaint();
    RevealSelection();
    Clamp();
}

void CMultipleLinearBrowser::SetTitle(const CString& title)
{
    m_strTitle = title;
    Repaint();
}

void CMultipleLinearBrowser::SetBusy(BOOL busy)
{
    m_bBusy = busy;
    Repaint();
}

CString CMultipleLinearBrowser::GetSelectedPath() const
{
    if (m_nSelected < 0 || m_nSelected >= GetFileCount())
        return CString();
    return m_arrFiles[m_nSelected];
}

BOOL CMultipleLinearBrowser::SelectByName(const CString& name)
{
    if (name.IsEmpty())
        return FALSE;
    // Both sides are lower-cased and whole strings compared, so name must equal a full entry apart
    // from case. The first match wins, and m_nPrevSelected is cleared.
    CString wanted = name;
    wanted.MakeLower();
    for (int i = 0; i < GetFileCount(); ++i)
    {
        CString file = m_arrFiles[i];
        file.MakeLower();
        if (file == wanted)
        {
            m_nSelected = i;
            m_nPrevSelected = -1;
            return TRUE;
        }
    }
    return FALSE;
}

void CMultipleLinearBrowser::RevealSelection()
{
    if (m_nSelected < 0)
    {
        m_nScroll = 0;
        return;
    }
    const int width = ClientWidth();
    // Scrolls as little as brings the selected cell fully in. For cell 10 of 160 pixels in an
    // 800-wide window at scroll 0, its right edge 1760 is past 800, so scroll becomes 800 - 1760 =
    // -960 and the cell ends at the right edge.
    if (m_nScroll + m_nCellWidth * (m_nSelected + 1) > width)
        m_nScroll = width - m_nCellWidth * (m_nSelected + 1);
    else if (m_nScroll + m_nCellWidth * m_nSelected < 0)
        m_nScroll = -m_nCellWidth * m_nSelected;
    Clamp();
    Repaint();
}

void CMultipleLinearBrowser::EnsureSelectionVisible()
{
    if (!m_hWnd)
        return;
    UpdateCellSize();
    if (m_nSelected < 0)
        m_nScroll = 0;
    else
    {
        const int width = ClientWidth();
        // Unlike RevealSelection, this leaves a cell of room. For selection 5 with 160-pixel
        // cells, scroll becomes (1 - 5) * 160 = -640 and the cell's left edge lands at 160. The
        // other branch puts its right edge one cell short of the window's right edge.
        if (m_nScroll + m_nCellWidth * (m_nSelected + 1) > width)
            m_nScroll = (1 - m_nSelected) * m_nCellWidth;
        else if (m_nScroll + m_nCellWidth * m_nSelected < 0)
            m_nScroll = width - (m_nSelected + 2) * m_nCellWidth;
    }
    Clamp();
    Repaint();
}

void CMultipleLinearBrowser::ClearSelection()
{
    m_nSelected = -1;
    m_nScroll = 0;
}

BOOL CMultipleLinearBrowser::WheelIfInside(UINT, short delta, POINT screenPoint)
{
    if (!m_hWnd || !IsWindowVisible() || !IsWindowEnabled())
        return FALSE;
    POINT pt = screenPoint;
    ::ScreenToClient(m_hWnd, &pt);
    RECT client;
    GetClientRect(&client);
    if (!StripInside(client, pt))
        return FALSE;
    UpdateCellSize();
    // Only the sign of delta counts: any notch moves half a cell. With 160-pixel cells that is 80
    // pixels, and a positive delta moves the row right, towards the first file.
    if (delta > 0)
        m_nScroll += m_nCellWidth / 2;
    else if (delta < 0)
        m_nScroll -= m_nCellWidth / 2;
    Clamp();
    Repaint();
    return TRUE;
}

BOOL CMultipleLinearBrowser::IsRawFile(const CString& path)
{
    static const char16_t* const kRaw[] = {u"bay", u"cr2", u"crw", u"dcr", u"dcs", u"dng", u"kdc", u"mrw", u"nef",
                                           u"orf", u"pef", u"raf", u"raw", u"sr2", u"srf", u"x3f", u"arw", u"rw2"};
    // Only the text after the last dot is compared, lower-cased; a path without a dot is never
    // raw.
    const int dot = path.ReverseFind(u'.');
    if (dot < 0)
        return FALSE;
    CString ext = path.Mid(dot + 1);
    ext.MakeLower();
    for (const char16_t* raw : kRaw)
        if (ext == raw)
            return TRUE;
    return FALSE;
}

// --- Loader ---

void CMultipleLinearBrowser::OnDestroy()
{
    // Notification is cleared before the loader is stopped. The pictures are freed only when the
    // thread handle is gone, because an abandoned loader still holds its own share of the pool.
    m_pPool->m_hNotify = nullptr;
    StopLoader();
    DefWindowProc(WM_DESTROY, 0, 0);
    // The loader has ended (or was abandoned with its own share of the pool).
    if (!m_hThread.load())
        m_pPool->Clear();
}

// --- Painting ---

BOOL CMultipleLinearBrowser::OnEraseBkgnd(HDC)
{
    // The background is left unerased; Paint fills the whole client area itself.
    return FALSE;
}

void CMultipleLinearBrowser::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        Paint(&dc, client);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CMultipleLinearBrowser::Paint(CDC* dc, const RECT& client)
{
    dc->FillSolidRect(&client, RGB(132, 137, 150));
    UpdateCellSize();
    // Runs before any cell is drawn, so only the cells drawn in this paint end up wanted by the
    // loader.
    m_pPool->ClearWanted();
    if (!::IsRectEmpty(&client))
        DrawGradient(dc, client, RGB(82, 87, 98), RGB(52, 57, 68), 0);

    // The title is drawn twice, dark and then light shifted 2 pixels up and left. The Modules
    // picture is loaded on the first paint that finds the file; while the file is missing, each
    // paint looks for it again.
    if (GetFileCount() == 0 && !m_strTitle.IsEmpty())
    {
        const RECT box = StripInset(client, 5);
        dc->FillSolidRect(&box, RGB(132, 137, 150));
        CFont font;
        StripMenuFont(font, -16, 700);
        CFont* old = dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        RECT text = box;
        dc->SetTextColor(RGB(93, 100, 110));
        dc->DrawText(m_strTitle, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::OffsetRect(&text, -2, -2);
        dc->SetTextColor(RGB(250, 250, 250));
        dc->DrawText(m_strTitle, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(old);
        if (m_imgSaveProject.IsEmpty())
        {
            const CString file =
                gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), CString(u"saveproject.png"));
            if (gf::FileExists(file))
                m_imgSaveProject.Load(file, IMAGEFILE_AUTO, 0);
        }
        if (!m_imgSaveProject.IsEmpty())
        {
            const POINT at{box.left + 5, box.top};
            m_imgSaveProject.Draw(dc, &at, 0);
        }
    }

    for (int j = 0; j < GetFileCount() && m_nCellWidth > 0; ++j)
    {
        const int left = j * m_nCellWidth + m_nScroll;
        // Cells wholly outside the client area are skipped, so they never request a thumbnail. The
        // +1 matches the selection fill's extra column.
        if (left + m_nCellWidth + 1 <= client.left || left >= client.right)
            continue;
        // While busy the blue fill is left out, but the dark frame drawn after the cell still
        // marks the selection.
        if (j == m_nSelected && !m_bBusy)
        {
            const RECT fill{left, client.top, left + m_nCellWidth + 1, client.bottom};
            dc->FillSolidRect(&fill, RGB(96, 162, 233));
        }
        const RECT frame{left, client.top - 1, left + m_nCellWidth, client.bottom + 1};
        dc->Draw3dRect(&frame, RGB(90, 90, 100), RGB(45, 45, 45));
        DrawCell(dc, frame, j);
        if (j == m_nSelected)
            Frame(dc, frame, RGB(16, 16, 16));
    }

    // The mouse handlers hit-test these rectangles from the last paint. They stay empty while
    // busy, and otherwise cover both edges even where no arrow is drawn; Clamp then undoes any
    // scroll past the ends.
    m_rcLeftArrow = RECT{};
    m_rcRightArrow = RECT{};
    if (!m_bBusy)
    {
        m_rcLeftArrow = RECT{client.left, client.top, client.left + kStripArrowWidth, client.bottom};
        m_rcRightArrow = RECT{client.right - kStripArrowWidth, client.top, client.right, client.bottom};
        // The left arrow shows once scrolled away from the start; the right one shows while the
        // row still runs past the right edge.
        if (m_nScroll != 0)
            DrawArrow(dc, client, false);
        if (m_nScroll > ClientWidth() - m_nCellWidth * GetFileCount())
            DrawArrow(dc, client, true);
    }
}

void CMultipleLinearBrowser::DrawArrow(CDC* dc, const RECT& client, bool right)
{
    // m_nHotArrow is 0 for the left arrow, 1 for the right and -1 for none.
    const bool hot = m_nHotArrow == (right ? 1 : 0);
    const int base = hot ? 0 : 60;
    for (int k = 0; k < kStripShadeColumns; ++k)
    {
        const int x = right ? client.right - 1 - k : client.left + k;
        // Darkens each channel by f / 256, brightening towards the middle. When not hot, column 0
        // uses 60, column 7 uses 60 + 127 = 187, and from column 11 (60 + 200) f is capped at 255.
        // When hot, column 0 goes black.
        const int f = std::min(255, base + static_cast<int>(k * 18.21428571428571));
        for (int y = client.top; y < client.bottom; ++y)
        {
            const COLORREF c = dc->GetPixel(x, y);
            if (c == CLR_INVALID)
                continue;
            dc->SetPixel(x, y, RGB(GetRValue(c) * f / 256, GetGValue(c) * f / 256, GetBValue(c) * f / 256));
        }
    }
    const RECT& r = right ? m_rcRightArrow : m_rcLeftArrow;
    const COLORREF ink = hot ? RGB(220, 220, 220) : RGB(180, 180, 180);
    // x0 and y0 place a triangle 3 columns wide and 5 rows tall near the middle of the arrow
    // rectangle, with its point facing outward.
    const int x0 = (r.left - 2 + r.right) / 2, y0 = (r.top - 4 + r.bottom) / 2;
    auto column = [&](int x, int from, int to)
    {
        const RECT line{x, from, x + 1, to + 1};
        dc->FillSolidRect(&line, ink);
    };
    if (right)
    {
        column(x0, y0, y0 + 4);
        column(x0 + 1, y0 + 1, y0 + 3);
        column(x0 + 2, y0 + 2, y0 + 2);
    }
    else
    {
        column(x0 + 1, y0, y0 + 4);
        column(x0, y0 + 1, y0 + 3);
        column(x0 - 1, y0 + 2, y0 + 2);
    }
}

void CMultipleLinearBrowser::DrawCell(CDC* dc, const RECT& frame, int index)
{
    const CString& path = m_arrFiles[index];
    const int found = m_pPool->Find(path);
    if (found < 0)
    {
        // A file not yet in the pool takes the next entry now and shows a black hole for this
        // paint. The loader's invalidation after decoding brings the picture.
        m_pPool->Request(path);
        RECT hole = StripInset(frame, 5);
        hole.bottom -= 10;
        dc->FillSolidRect(&hole, 0);
    }
    else
    {
        BrowserThumbEntry& e = m_pPool->GetAt(found);
        // Set again here because ClearWanted reset it at the start of this paint.
        e.m_bWanted = 1;
        if (!e.m_bLoaded.load())
        {
            const RECT hole = StripInset(frame, 5);
            dc->FillSolidRect(&hole, RGB(16, 16, 16));
            if (!m_imgPlaceholder.IsEmpty())
            {
                const POINT at{hole.left + (hole.right - hole.left) / 2 - m_imgPlaceholder.m_nWidth / 2,
                               hole.top + (hole.bottom - hole.top) / 2 - m_imgPlaceholder.m_nHeight / 2};
                m_imgPlaceholder.Draw(dc, &at, 0);
            }
        }
        else
        {
            // Held while drawing: the loader must not replace the picture under the brush.
            std::lock_guard<std::mutex> lock(e.m_lock);
            if (!e.m_image.IsEmpty())
            {
                CISImageEx grey, wide;
                CISImageEx* picture = &e.m_image;
                // If widening or the grey copy fails, the original picture is drawn.
                if (m_bBusy)
                {
                    // The grey copy reads three bytes a pixel: other depths are widened first.
                    const CISImageEx* source = &e.m_image;
                    if (e.m_image.m_nBpp != 24 && e.m_image.ConvertTo24Into(&wide) == 0)
                        source = &wide;
                    if (source->m_nBpp == 24 &&
                        grey.FromGrayTinted(source->GetBits(), source->m_nWidth, source->m_nHeight, 128, 128, 128) ==
                            0)
                        picture = &grey;
                }
                const RECT inner = StripInset(frame, 4);
                const int W = inner.right - inner.left, H = inner.bottom - inner.top;
                const int w = picture->m_nWidth, h = picture->m_nHeight;
                // A height of 0 is treated as 1, so the division cannot fault.
                const double aspect = static_cast<double>(w) / (h ? h : 1);
                int fw = W, fh = static_cast<int>(W / aspect);
                if (fh > H)
                {
                    fh = H;
                    fw = static_cast<int>(H * aspect);
                }
                if (w <= W && h <= H)
                {
                    // When the picture fits, dx and dy are minus half the free space, so it is
                    // drawn centred and unscaled. For example, 150 wide in 152 gives dx -1, one
                    // pixel in.
                    const int dx = std::min(0, (w - W) / 2), dy = std::min(0, (h - H) / 2);
                    const POINT at{inner.left - dx, inner.top - dy};
                    picture->Draw(dc, &at, 0);
                    const RECT pic{at.x, at.y, at.x + w, at.y + h};
                    Frame(dc, pic, RGB(32, 32, 32));
                    const RECT outer{pic.left - 1, pic.top - 1, pic.right + 1, pic.bottom + 1};
                    Frame(dc, outer, index == m_nSelected ? RGB(116, 182, 243) : RGB(120, 120, 120));
                }
                else
                {
                    // A larger picture is scaled to fit, keeping its shape, and centred. For
                    // example, 300 x 150 in 152 x 112 gives aspect 2, so fw 152 and fh 76; cy is
                    // then (76 - 112) / 2 = -18, which places it 19 pixels down.
                    const int cx = std::min(0, (fw - W) / 2), cy = std::min(0, (fh - H) / 2);
                    const RECT to{inner.left - cx, inner.top - cy + 1, inner.left - cx + fw, inner.top - cy + 1 + fh};
                    picture->StretchDraw(dc, &to);
                }
            }
        }
    }
    // The badge goes on every raw file's cell, loaded or not.
    if (IsRawFile(path))
    {
        RECT badge{frame.left + 7, frame.top + 5, frame.left + 35, frame.top + 20};
        dc->FillSolidRect(&badge, RGB(223, 0, 0));
        CFont font;
        StripMenuFont(font, -10, 0);
        CFont* old = dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->DrawText(CString(u"RAW"), &badge, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(old);
    }
}

// --- Mouse ---

void CMultipleLinearBrowser::OnLButtonDown(UINT, CPoint pt)
{
    if (m_bBusy)
        return;
    UpdateCellSize();
    m_bPressed = 0;
    // Capture is taken for both kinds of press, so the release reaches this window even off it.
    SetCapture();
    m_nPressedArrow = -1;
    if (StripInside(m_rcLeftArrow, pt) || StripInside(m_rcRightArrow, pt))
    {
        const int arrow = StripInside(m_rcLeftArrow, pt) ? 0 : 1;
        m_nHotArrow = arrow;
        m_nPressedArrow = arrow;
        // The first step of half a cell comes at once; the timer then moves a whole cell every 100
        // ms until release.
        m_nScroll += arrow == 0 ? m_nCellWidth / 2 : -(m_nCellWidth / 2);
        Clamp();
        RedrawNow();
        SetTimer(kStripArrowTimer, kStripRepeatMs, nullptr);
        return;
    }
    // The old selection is kept so that a press which turns into a sideways drag, clearing
    // m_nSelected, can restore it on release.
    m_nPrevSelected = m_nSelected;
    m_nSelected = IndexFromPoint(pt);
    m_ptDown = pt;
    m_nLastX = pt.x;
    m_bPressed = 1;
    KillTimer(kStripArrowTimer);
    Repaint();
}

void CMultipleLinearBrowser::OnTimer(UINT_PTR)
{
    // The left arrow raises the scroll, moving the row right towards the first file.
    if (m_nPressedArrow == 0)
        m_nScroll += m_nCellWidth;
    else if (m_nPressedArrow == 1)
        m_nScroll -= m_nCellWidth;
    Clamp();
    RedrawNow();
}

void CMultipleLinearBrowser::OnMouseMove(UINT, CPoint pt)
{
    if (m_bBusy)
        return;
    if (m_bDragging)
    {
        POINT screen = pt;
        ::ClientToScreen(m_hWnd, &screen);
        m_ptDrag = screen;
        CImageList::DragMove(screen);
        CImageList::DragShowNolock(TRUE);
        return;
    }
    const int hotBefore = m_nHotArrow;
    m_nHotArrow = -1;
    if (m_bPressed)
    {
        // A vertical move of more than 6 pixels starts an image drag, but only when m_bDragOut
        // allows it and a file is selected. If StartDrag finds no loaded picture, m_bDragging
        // stays clear and the move is handled as scrolling below.
        if (std::abs(pt.y - m_ptDown.y) > 6 && m_nSelected >= 0 && m_nSelected < GetFileCount() && m_bDragOut)
        {
            POINT screen = pt;
            ::ClientToScreen(m_hWnd, &screen);
            m_ptDrag = screen;
            StartDrag();
            if (m_bDragging)
                return;
        }
        // Past 3 pixels from the press, the row follows the pointer by the change since the last
        // move, and the selection is dropped.
        if (std::abs(pt.x - m_ptDown.x) > 3)
        {
            m_nScroll += pt.x - m_nLastX;
            Clamp();
            m_nLastX = pt.x;
            m_nSelected = -1;
            Repaint();
        }
        return;
    }
    if (StripInside(m_rcLeftArrow, pt))
        m_nHotArrow = 0;
    else if (StripInside(m_rcRightArrow, pt))
        m_nHotArrow = 1;
    // Repaints only when the hot arrow changed, not on every move.
    if (m_nHotArrow != hotBefore)
        Repaint();
}

void CMultipleLinearBrowser::OnLButtonUp(UINT, CPoint pt)
{
    // Capture and the repeat timer are released before the busy test, so a press begun before busy
    // still ends cleanly.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    KillTimer(kStripArrowTimer);
    m_nPressedArrow = -1;
    if (m_bBusy)
        return;
    if (m_bDragging)
    {
        POINT screen = pt;
        ::ClientToScreen(m_hWnd, &screen);
        m_ptDrag = screen;
        Drop();
    }
    else if (m_bPressed)
    {
        // A press that became a scroll quietly restores the earlier selection; a plain click
        // reveals the cell and reports it.
        if (m_nSelected == -1)
            m_nSelected = m_nPrevSelected;
        else
        {
            RevealSelection();
            NotifySelection();
        }
    }
    m_nPrevSelected = -1;
    m_bPressed = 0;
    Repaint();
}

void CMultipleLinearBrowser::NotifySelection()
{
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, m_nSelected), reinterpret_cast<LPARAM>(m_hWnd));
}

void CMultipleLinearBrowser::StartDrag()
{
    m_pDragImage.reset();
    const int found = m_pPool->Find(GetSelectedPath());
    if (found < 0)
        return;
    BrowserThumbEntry& e = m_pPool->GetAt(found);
    CISImageEx picture;
    {
        // The picture is copied under the entry's lock, and the lock is released before the image
        // list is built. Any failure leaves m_pDragImage empty and m_bDragging 0.
        std::lock_guard<std::mutex> lock(e.m_lock);
        if (!e.m_bLoaded.load() || e.m_image.IsEmpty())
            return;
        if (picture.CopyFrom(&e.m_image) != 0)
            return;
    }
    CBitmap bitmap;
    if (picture.ToBitmap(&bitmap, 0) != 0)
        return;
    auto list = std::make_unique<CImageList>();
    if (!list->Create(picture.m_nWidth, picture.m_nHeight, ILC_COLOR24, 1, 1) || list->Add(&bitmap, nullptr) < 0)
        return;
    m_pDragImage = std::move(list);
    // The pointer holds the picture by its centre.
    m_pDragImage->BeginDrag(0, POINT{picture.m_nWidth / 2, picture.m_nHeight / 2});
    CImageList::DragEnter(nullptr, m_ptDrag);
    m_bDragging = 1;
}

void CMultipleLinearBrowser::Drop()
{
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    m_bDragging = 0;
    HWND target = ::WindowFromPoint(m_ptDrag);
    // m_strDrop is a member so the pointer passed in lParam stays valid. SendMessage is
    // synchronous, so the target is done with it before Drop returns.
    m_strDrop = GetSelectedPath();
    if (!target)
        return;
    DWORD process = 0;
    ::GetWindowThreadProcessId(target, &process);
    // The main frame takes a message of its own under a neighbouring number and is
    // never a drop target.
    if (process != static_cast<DWORD>(::getpid()) || target == gf::theme::MainWindow())
        return;
    ::SendMessage(target, WM_DROP_IMAGEFILE, static_cast<WPARAM>(m_nSelected), reinterpret_cast<LPARAM>(&m_strDrop));
}
