// The browser's window: layout, painting, scroll bar, favourites bar, search bar,
// mouse, wheel and keys, and the timer-driven animations.
#include "browser/MultipleSelectorBrowser.h"

#include "browser/MultipleSelBrowserPath.h"

#include "platform/files/Paths.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr UINT_PTR kAnimTimer = 1;
// Width of the scroll bar strip at the right edge. It is taken off the client width before the
// width is split into columns, so cells never reach under the bar.
constexpr int kBarStrip = 10;     // the scroll bar at the right edge
constexpr int kFavBar = 16;       // the favourites bar's labels
// Labels are 78 pixels wide, so there is a 2 pixel gap between them. A click or hover at x maps to
// label x / 80; for example, x = 165 gives label 2.
constexpr int kFavLabelStep = 80; // label pitch in the favourites bar
// One wheel notch moves the grid this many pixels. ScrollByWheel uses only the sign of the delta,
// never its size.
constexpr int kWheelStep = 40;

bool Inside(const RECT& r, POINT p)
{
    // The rectangle is half-open. An all-zero RECT therefore contains no point, so the hit areas
    // that Paint clears (m_rcEsc, m_rcFavRemove) match nothing until they are drawn again.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The menu font of the system at the given height.
void MakeMenuFont(CFont& font, int height)
{
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 500, &ncm, 0);
    // A negative LOGFONT height asks for that character height, not cell height, in logical units.
    ncm.lfMenuFont.lfHeight = height;
    font.CreateFontIndirect(&ncm.lfMenuFont);
}

// The last part of a path without a trailing separator.
CString LastPart(CString path)
{
    // A trailing separator is dropped only when the path is longer than one character, so a
    // one-character path comes back unchanged. Otherwise the text after the index that
    // gf::LastPathSeparator returns is kept, or the whole path if that index is negative.
    if (path.GetLength() > 1 && (path[path.GetLength() - 1] == u'/' || path[path.GetLength() - 1] == u'\\'))
        path = path.Left(path.GetLength() - 1);
    const int cut = gf::LastPathSeparator(path);
    return cut >= 0 && path.GetLength() > 1 ? path.Mid(cut + 1) : path;
}
} // namespace

// WM_MOUSELEAVE and WM_SETCURSOR have no ON_WM_ handler here, so they are routed through
// ON_MESSAGE to handlers that take the raw WPARAM and LPARAM.
BEGIN_MESSAGE_MAP(CMultipleSelectorBrowser, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CMultipleSelectorBrowser::CreateAtPlaceholder(CWnd* parent, CWnd* placeholder, int leftOffset)
{
    // A second call on a created window returns TRUE without moving it.
    if (m_hWnd)
        return TRUE;
    if (!parent || !placeholder || !placeholder->m_hWnd)
        return FALSE;
    RECT r;
    // The placeholder's screen rectangle is mapped into the parent's client coordinates, so the
    // browser covers the placeholder exactly, less leftOffset on the left.
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    r.left += leftOffset;
    if (!CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, parent, kControlId))
        return FALSE;
    // The pool gets this window's handle only once the window exists. OnDestroy clears it again
    // before the loader stops.
    m_pPool->m_hNotify = m_hWnd;
    // Columns and thumbnail sizes are set before the window is shown, so the first paint has a
    // usable layout.
    UpdateLayout();
    ShowWindow(SW_SHOW);
    return TRUE;
}

int CMultipleSelectorBrowser::ClientWidth() const
{
    // Returns 0 without a window. CellWidth then comes out negative or zero, and Paint and HitTest
    // bail out on that.
    if (!m_hWnd)
        return 0;
    RECT c;
    GetClientRect(&c);
    return c.right - c.left;
}

int CMultipleSelectorBrowser::ClientHeight() const
{
    if (!m_hWnd)
        return 0;
    RECT c;
    GetClientRect(&c);
    return c.bottom - c.top;
}

int CMultipleSelectorBrowser::CellWidth() const
{
    // max(m_nColumns, 1) keeps the division defined even before UpdateLayout has run. For example,
    // a 610 pixel client with 4 columns gives (610 - 10) / 4 = 150.
    return (ClientWidth() - kBarStrip) / std::max(m_nColumns, 1);
}

int CMultipleSelectorBrowser::RowHeight() const
{
    // Truncates toward zero. With a cell of 150 and an aspect of 1.2, the row is 180 pixels.
    return static_cast<int>(CellWidth() * m_fCellAspect);
}

void CMultipleSelectorBrowser::UpdateLayout()
{
    const int w = ClientWidth();
    // One column per 150 pixels, in single precision: 300 pixels give 2.0000000x, so
    // exactly two columns, where a factor rounded down would give one.
    const int columns = static_cast<int>(static_cast<float>(w - kBarStrip) * 0.0066666668f);
    // Narrow windows still get one column, and wide ones stop at eight. For example, 160 pixels
    // gives 0, which is raised to 1, while 1400 pixels gives 9, which is capped at 8.
    m_nColumns = std::clamp(columns, 1, 8);
    const int cell = (w - kBarStrip) / m_nColumns;
    // Thumbnails are 10 pixels narrower and 20 pixels shorter than the cell. LoadIcons computes
    // the same sizes, so the pool always renders at the current cell size.
    m_pPool->m_nThumbW = cell - 10;
    m_pPool->m_nThumbH = static_cast<int>(cell * m_fCellAspect) - 20;
}

void CMultipleSelectorBrowser::LoadIcons()
{
    const CString folder = gf::GetProgramFolder();
    // The stars are loaded only once. The folder pictures are reloaded on every call because they
    // get resized to the current cell below, and resizing an already shrunk picture again would
    // lose detail.
    if (m_imgStar.IsEmpty())
        m_imgStar.Load(gf::PathJoin(folder, CString(u"star1.cme")), IMAGEFILE_PNG, 0);
    if (m_imgStarLit.IsEmpty())
        m_imgStarLit.Load(gf::PathJoin(folder, CString(u"star2.cme")), IMAGEFILE_PNG, 0);
    m_imgFolder.Load(gf::PathJoin(folder, CString(u"folder_b.cme")), IMAGEFILE_PNG, 0);
    m_imgFolderUp.Load(gf::PathJoin(folder, CString(u"folder_c.cme")), IMAGEFILE_PNG, 0);
    const int cell = (ClientWidth() - kBarStrip) / std::max(m_nColumns, 1);
    const int tw = cell - 10, th = static_cast<int>(cell * m_fCellAspect) - 20;
    m_pPool->m_nThumbW = tw;
    m_pPool->m_nThumbH = th;
    // The folder picture is fitted inside the thumbnail box at its own ratio. For example, 256x200
    // into 140x160 gives ratio 0.78125 and 140x109. A picture too tall for the box is fitted by
    // height instead.
    if (!m_imgFolder.IsEmpty() && m_imgFolder.m_nWidth > 0 && m_imgFolder.m_nHeight > 0 && tw > 0 && th > 0)
    {
        const double ratio = static_cast<double>(m_imgFolder.m_nHeight) / m_imgFolder.m_nWidth;
        SIZE size{tw, static_cast<int>(tw * ratio)};
        if (size.cy > th)
            size = SIZE{static_cast<int>(th / ratio), th};
        // Each side is kept at 1 pixel or more, so Resize never gets an empty size.
        size.cx = std::max<LONG>(size.cx, 1);
        size.cy = std::max<LONG>(size.cy, 1);
        m_imgFolder.Resize(&size, 0, 0);
        if (!m_imgFolderUp.IsEmpty())
            m_imgFolderUp.Resize(&size, 0, 0);
    }
    // A windowless instance never runs a loader.
    if (m_hWnd && !m_hThread.load())
        StartLoader();
}

void CMultipleSelectorBrowser::Repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMultipleSelectorBrowser::StartTimer(UINT period)
{
    if (!m_hWnd)
        return;
    // SetTimer with the same id replaces the running timer, so the latest period always wins.
    // m_nTimerPeriod records it.
    SetTimer(kAnimTimer, period, nullptr);
    m_nTimerPeriod = period;
}

bool CMultipleSelectorBrowser::OutOfBounds() const
{
    // True when the grid is pulled down past its top (any positive offset) or up past its lowest
    // offset. These are the states that OnTimer springs back.
    return m_nScroll > 0 || (m_nScroll < 0 && m_nScroll < m_nMinScroll);
}

void CMultipleSelectorBrowser::OnSize(UINT, int, int)
{
    UpdateLayout();
}

// --- Painting ---

void CMultipleSelectorBrowser::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        // The inner scope ends the memory DC before EndPaint releases hdc.
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        Paint(&dc, client);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CMultipleSelectorBrowser::Paint(CDC* dc, const RECT& client)
{
    dc->FillSolidRect(&client, 0x968984);
    const int cellW = CellWidth(), rowH = RowHeight();
    if (cellW < 2 || rowH < 2)
        return;
    const int count = GetEntryCount();
    // The row count rounds up, and an empty list still gives one row because -1 / columns
    // truncates to 0. For example, 10 entries in 4 columns give 9 / 4 + 1 = 3 rows.
    const int rows = (count - 1) / m_nColumns + 1;
    const bool favourites = m_arrFavorites.GetSize() > 0;
    // Lowest scroll offset, recomputed on every paint; the scroll handlers use the value from the
    // last paint. For example, a 600 pixel client, 3 rows of 180 and a favourites bar give 600 -
    // 540 - 16 = 44, so everything fits.
    m_nMinScroll = client.bottom - rows * rowH - (favourites ? kFavBar : 0);

    // Timer 1 runs while something moves; the last reason found sets its period.
    // A grid whose rows all fit has its lowest offset above 0: the offset 0 is then
    // at rest, not beyond the far end, and keeps no timer running.
    UINT period = 0;
    // While the button is held the spring-back stays off, so a drag can pull past either end.
    // OnLButtonUp repaints, and that paint starts it.
    if (!m_bPressed && OutOfBounds())
        period = 15;
    if (m_nFlyIn > 0)
        period = 35;
    if (m_nRemoveCountdown > 0)
        period = 35;
    if (m_nBlinkCountdown > 0)
        period = 200;
    if (period)
        StartTimer(period);

    // The pool's wanted marks are reset before the grid draws. DrawThumbnail sets m_bWanted again
    // on each thumbnail it finds, so after this paint only the visible ones carry it.
    m_pPool->ClearWanted();

    CFont font;
    MakeMenuFont(font, -10);
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0);

    RECT hotCell{};
    bool hot = false;
    for (int r = 0; r < rows; ++r)
    {
        const int top = m_nScroll + r * rowH;
        // Rows wholly above or below the client are skipped. Rows and cells reach 1 pixel further
        // so neighbouring outlines overlap.
        if (top + rowH + 1 <= client.top || top >= client.bottom)
            continue;
        const RECT row{0, top, m_nColumns * cellW, top + rowH + 1};
        DrawGradient(dc, row, 0xBEB1AC, 0x968984, 0);
        for (int c = 0; c < m_nColumns; ++c)
        {
            const int i = r * m_nColumns + c;
            const RECT cell{c * cellW, top, c * cellW + cellW + 1, top + rowH + 1};
            if (i < 0 || i >= count)
                continue;
            // The hot cell's rectangle is kept so the cell can be drawn again after the scroll
            // bar. The hot mark is suppressed while the pointer is over the bar.
            if (i == m_nHot && !m_bBarHot)
            {
                hotCell = cell;
                hot = true;
                dc->FillSolidRect(&cell, 0xDF9856);
            }
            else
                OutlineRect(dc, cell, 0x787878);
            DrawEntry(dc, cell, i);
        }
    }

    if (!m_strFolderNote.IsEmpty())
    {
        // The folder note sits 12 pixels below the last row and gets up to four row heights, so it
        // scrolls with the grid.
        RECT note{client.left + 12, m_nScroll + rows * rowH + 12, client.right - 12, 0};
        note.bottom = note.top + 4 * rowH;
        dc->SetTextColor(0xFFFFFF);
        dc->DrawText(m_strFolderNote, &note, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        dc->SetTextColor(0);
    }

    DrawScrollBar(dc, client);

    // The hot cell is drawn again last so its highlight covers the 1 pixel outlines its neighbours
    // drew over it. Folders get a double outline, and files get a gradient with the entry redrawn
    // on top.
    if (hot && m_nHot >= 0 && m_nHot < count)
    {
        if (GetEntry(m_nHot).m_bFolder)
        {
            OutlineRect(dc, hotCell, 0x404040);
            const RECT inner{hotCell.left + 1, hotCell.top + 1, hotCell.right - 1, hotCell.bottom - 1};
            OutlineRect(dc, inner, 0x6E6E6E);
        }
        else
        {
            RECT cell = hotCell;
            cell.left = std::max<LONG>(cell.left, 0);
            DrawGradient(dc, cell, 0xFFC07E, 0xCB8442, 0);
            OutlineRect(dc, cell, 0x6E6E6E);
            DrawEntry(dc, cell, m_nHot);
        }
    }

    // The star hit area is cleared on every paint and set again only for a hot label, so it works
    // only while a label is hovered.
    m_rcFavRemove = RECT{};
    if (m_nBlinkCountdown == 0)
        m_nBlinkIndex = -1;
    if (favourites && client.bottom - client.top > 1)
        DrawFavoritesBar(dc, client);
    // While a preview is open it takes the place of the search bar.
    if (!m_imgPreview.IsEmpty())
        DrawPreview(dc, client);
    else
        DrawSearchBar(dc, client);

    OutlineRect(dc, RECT{client.left - 1, client.top, client.right + 1, client.bottom}, 0x404040);
    dc->SelectObject(oldFont);
}

int CMultipleSelectorBrowser::DrawEntry(CDC* dc, const RECT& cell, int index)
{
    // Returns 1 for a folder and 0 for a file or an index out of range.
    if (index < 0 || index >= GetEntryCount())
        return 0;
    const BrowserEntry& e = GetEntry(index);
    const bool raw = !e.m_bFolder && IsRawFile(e.m_strPath);
    if (e.m_bFolder)
    {
        dc->FillSolidRect(&cell, 0x968984);
        OutlineRect(dc, cell, 0x787878);
        dc->SetTextColor(0);
    }
    else if (raw)
    {
        // Raw files get their own fill, a lighter one when hot, and light text.
        dc->FillSolidRect(&cell, index == m_nHot ? 0x4C8ED5 : 0x387AC1);
        OutlineRect(dc, cell, 0x404040);
        dc->SetTextColor(0xDCDCDC);
    }
    else
        dc->SetTextColor(0);

    const CString caption = EntryCaption(e);
    // The caption takes the bottom 13 pixels of the cell.
    RECT text{cell.left, cell.bottom - 13, cell.right, cell.bottom};
    dc->DrawText(caption, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);

    if (e.m_bFolder)
    {
        // The ".." caption selects the parent-folder picture. The picture is centred in the cell
        // above its bottom 10 pixels.
        const CISImageEx& picture = caption == u".." ? m_imgFolderUp : m_imgFolder;
        if (!picture.IsEmpty())
        {
            const int areaW = cell.right - cell.left, areaH = cell.bottom - 10 - cell.top;
            const POINT at{cell.left + (areaW - picture.m_nWidth) / 2,
                           cell.top + (areaH - picture.m_nHeight) / 2 + 1};
            // Draw is not const, hence the cast on the member picture.
            const_cast<CISImageEx&>(picture).Draw(dc, &at, 0);
        }
        return 1;
    }
    DrawThumbnail(dc, cell, e.m_strPath);
    if (raw)
    {
        // The RAW badge is drawn over the thumbnail's top-left corner.
        RECT badge{cell.left + 7, cell.top + 5, cell.left + 35, cell.top + 20};
        dc->FillSolidRect(&badge, 0x0000DF);
        dc->DrawText(CString(u"RAW"), &badge, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    return 0;
}

void CMultipleSelectorBrowser::DrawScrollBar(CDC* dc, const RECT& client)
{
    const int height = client.bottom - client.top;
    // The track stops 17 pixels short of the bottom when the favourites bar is shown.
    const int track = m_arrFavorites.GetSize() > 0 ? height - 17 : height;
    // The thumb is the track less the hidden overflow, at least 20 pixels. For example, track 600
    // with m_nMinScroll -300 gives 300.
    const int thumbH = std::max(track + m_nMinScroll, 20);
    m_rcThumb = RECT{};
    m_rcBar = RECT{client.right - kBarStrip, client.top, client.right, client.top + track};
    // When everything fits, only the plain bar is drawn. m_rcThumb stays empty, so a click never
    // lands on a thumb.
    if (m_nMinScroll >= 0)
    {
        dc->FillSolidRect(&m_rcBar, 0x827570);
        return;
    }
    dc->FillSolidRect(&m_rcBar, (m_bBarHot || m_bThumbDrag) ? 0x50433E : 0x6E615C);
    // The thumb position is proportional to m_nScroll / m_nMinScroll. For example, (600 - 300) *
    // (-150 / -300) = 150. During an overshoot p leaves the track, and the two clamps below keep
    // the thumb inside it.
    const int p = static_cast<int>((track - thumbH) * (static_cast<double>(m_nScroll) / m_nMinScroll));
    m_rcThumb = RECT{m_rcBar.left, m_rcBar.top + std::max(p + 1, 0), m_rcBar.right,
                     m_rcBar.top + std::min(p + thumbH, track)};
    RECT t{m_rcThumb.left + 2, m_rcThumb.top + 1, m_rcThumb.right - 2, m_rcThumb.bottom - 1};
    const COLORREF colour = m_bThumbDrag ? 0xE6D9D4 : m_bBarHot ? 0xD2C5C0 : 0xB4A7A2;
    // On a 10 pixel bar the inset thumb is 6 wide, so it is not narrowed further. Its width is
    // made even, and for widths over 3 the straight part is shortened by w at each end, where
    // DrawDisc rounds it off.
    if (t.right - t.left > 8)
    {
        t.left += 1;
        t.right -= 1;
    }
    int w = t.right - t.left;
    if (w % 2)
    {
        t.right += 1;
        w += 1;
    }
    if (w > 3)
    {
        t.top += w;
        t.bottom -= w;
        DrawDisc(dc, w, t.left + w / 2, t.top - 1, colour);
        DrawDisc(dc, w, t.left + w / 2, t.bottom + 1, colour);
    }
    if (t.bottom > t.top)
        dc->FillSolidRect(&t, colour);
}

void CMultipleSelectorBrowser::DrawFavoritesBar(CDC* dc, const RECT& client)
{
    // The bar is 17 pixels tall, and labels are 16 pixels tall.
    const RECT bar{client.left, client.bottom - 17, client.right, client.bottom};
    DrawGradient(dc, bar, 0x827570, 0x6E615C, 0);
    OutlineRect(dc, bar, 0x19191C);
    const int height = client.bottom - client.top;
    const int n = static_cast<int>(m_arrFavorites.GetSize());
    for (int i = 0; i < n; ++i)
    {
        RECT label{1 + kFavLabelStep * i, client.bottom - kFavBar, 1 + kFavLabelStep * i + 78, client.bottom};
        if (m_nRemoveCountdown > 0 && i == m_nRemoveIndex)
        {
            // The countdown starts at 16, so a label being removed slides down 0, 1, … 15 pixels
            // before OnTimer deletes it.
            const int down = kFavBar - m_nRemoveCountdown;
            label.top += down;
            label.bottom += down;
        }
        if (m_nFlyIn > 0 && i == n - 1 && height > 0)
        {
            // The newest label flies from m_ptFlyFrom with k = m_nFlyIn / height, going toward 0
            // as OnTimer shrinks m_nFlyIn. The left edge follows k², so it reaches its slot sooner
            // than the vertical move. The width goes from about 200 down to 78.
            const double k = static_cast<double>(m_nFlyIn) / height;
            label.left = static_cast<LONG>((1 - k * k) * label.left + k * k * m_ptFlyFrom.x);
            label.right = label.left + static_cast<LONG>(k * 200 + (1 - k) * 78);
            label.bottom = static_cast<LONG>(m_ptFlyFrom.y * k + label.bottom * (1 - k));
            label.top = label.bottom - kFavBar;
        }
        DrawGradient(dc, label, 0xF3CAA9, 0xB77944, 0);
        const bool hotLabel = i == m_nFavHot;
        if (hotLabel)
            m_rcFavRemove = RECT{label.right - 16, label.top, label.right, label.bottom};
        dc->SetTextColor(hotLabel ? 0x202020 : 0x404040);
        RECT inset{label.left + 5, label.top, label.right - 3, label.bottom};
        dc->DrawText(LastPart(m_arrFavorites[i]), &inset, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (!m_imgStar.IsEmpty())
        {
            // The star is lit while its hit area is hovered. During a blink it is lit only on odd
            // countdown values, so it flashes once per two ticks.
            const bool lit = (m_bFavRemoveHot && hotLabel) ||
                             (m_nBlinkCountdown > 0 && i == m_nBlinkIndex && (m_nBlinkCountdown % 2) == 1);
            CISImageEx& star = lit && !m_imgStarLit.IsEmpty() ? m_imgStarLit : m_imgStar;
            const POINT at{inset.right - 16, label.top};
            star.Draw(dc, &at, 0);
        }
        if (hotLabel)
            OutlineRect(dc, RECT{label.left, label.top, label.right, label.bottom - 1}, 0xBE8350);
    }
}

void CMultipleSelectorBrowser::DrawSearchBar(CDC* dc, const RECT& client)
{
    // Cleared first, so with no search text there is no Esc hit area.
    m_rcEsc = RECT{};
    if (m_strSearch.IsEmpty())
        return;
    const RECT strip{client.left, client.top + 1, client.right - kBarStrip, client.top + 18};
    dc->FillSolidRect(&strip, 0x645550);
    // The box is 200 wide. It is narrowed by 9 on each side for the rounded pill ends, then
    // widened by 6 again to lay out the text.
    RECT box{strip.left, strip.top, strip.left + 200, strip.top + 16};
    box.left += 9;
    box.right -= 9;
    dc->FillSolidRect(&box, 0xE6D9D4);
    DrawDisc(dc, 16, box.left, box.top + 8, 0xE6D9D4);
    DrawDisc(dc, 16, box.right, box.top + 8, 0xE6D9D4);
    box.left -= 6;
    box.right += 6;

    // The Esc hit area is the right 30 pixels of the box.
    m_rcEsc = RECT{box.right - 30, box.top + 1, box.right, box.bottom - 1};
    const RECT esc{m_rcEsc.left + 8, m_rcEsc.top + 1, m_rcEsc.right - 8, m_rcEsc.bottom - 1};
    dc->FillSolidRect(&esc, 0x645752);
    DrawDisc(dc, 12, esc.left, esc.top + 6, 0x645752);
    DrawDisc(dc, 12, esc.right, esc.top + 6, 0x645752);
    dc->SetTextColor(0xFFFFFF);
    RECT escText = m_rcEsc;
    dc->DrawText(CString(u"Esc"), &escText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    CFont font;
    MakeMenuFont(font, -12);
    CFont* old = dc->SelectObject(&font);
    dc->SetTextColor(0x505050);
    RECT label{box.left + 5, box.top, box.right, box.bottom};
    dc->DrawText(CString(u"Search:  "), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // This lowercases the stored search string itself, not a copy, on every paint.
    m_strSearch.MakeLower();
    // The typed text starts 48 pixels after the label.
    RECT text{box.left + 5 + 48, box.top, box.right, box.bottom};
    // A selected search is drawn inverted. PreTranslateMessage empties it on the next key, so
    // typing replaces it.
    if (m_bSearchSelected)
    {
        const CSize extent = dc->GetTextExtent(m_strSearch);
        const int top = text.top + (text.bottom - text.top - extent.cy) / 2;
        const RECT mark{text.left - 2, top + 1, text.left + extent.cx + 2, top + extent.cy};
        dc->FillSolidRect(&mark, 0x645752);
        dc->SetTextColor(0xFFFFFF);
    }
    else
        dc->SetTextColor(0);
    dc->DrawText(m_strSearch, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(old);
}

// --- Scrolling and animations ---

void CMultipleSelectorBrowser::OnTimer(UINT_PTR id)
{
    if (id != kAnimTimer)
        return;
    // Each tick kills the timer. Repaint leads to Paint, which starts it again only while
    // something still moves, so the animation stops by itself.
    KillTimer(kAnimTimer);
    m_nTimerPeriod = 0;
    if (m_nScroll < 0 && m_nScroll < m_nMinScroll)
    {
        // Past the bottom, the grid moves 20% of the remaining distance per tick and snaps once
        // under 5 pixels away. For example, -500 toward -400 goes to -480, then -464, and so on.
        // When everything fits, the target is 0.
        const int target = std::min(m_nMinScroll, 0);
        if (target - m_nScroll >= 5)
            m_nScroll = static_cast<int>(m_nScroll + (target - m_nScroll) * 0.2);
        else
            m_nScroll = target;
    }
    if (m_nScroll > 0)
    {
        // Past the top, the offset is divided by 1.4 each tick: 100, 71, 50, 35, 25, 17, 12, 8, 5,
        // 3. Then 3 falls in 1..4 and snaps to 0.
        m_nScroll = static_cast<int>(m_nScroll * 0.7142857142857143);
        if (m_nScroll >= 1 && m_nScroll <= 4)
            m_nScroll = 0;
    }
    if (m_nFlyIn > 0)
        m_nFlyIn = static_cast<int>(m_nFlyIn * 0.8695652173913044);
    if (m_nRemoveCountdown > 0)
    {
        --m_nRemoveCountdown;
        // The favourite is removed only when the countdown ends, and the index is checked against
        // the current list size first. WriteFavorites then stores the shorter list.
        if (m_nRemoveCountdown <= 0 && m_nRemoveIndex >= 0)
        {
            if (m_nRemoveIndex < m_arrFavorites.GetSize())
            {
                m_arrFavorites.RemoveAt(m_nRemoveIndex);
                WriteFavorites();
            }
            m_nRemoveIndex = -1;
        }
    }
    if (m_nBlinkCountdown > 0)
        --m_nBlinkCountdown;
    Repaint();
}

void CMultipleSelectorBrowser::PageDown()
{
    // The row height is at least 2, so the divisions below are defined. The offset is snapped to
    // whole rows. For example, rh 180, client 600 gives page 3, and -200 becomes (-1 - 3) * 180 =
    // -720.
    const int rh = static_cast<int>(std::max(CellWidth() * m_fCellAspect, 2.0f));
    const int page = std::max(ClientHeight() / rh, 1);
    m_nScroll = (m_nScroll / rh - page) * rh;
    // Paging may overshoot the lowest offset; the timer then eases it back.
    if (OutOfBounds() && !m_bPressed)
        StartTimer(15);
    Repaint();
}

void CMultipleSelectorBrowser::PageUp()
{
    const int rh = static_cast<int>(std::max(CellWidth() * m_fCellAspect, 2.0f));
    const int page = std::max(ClientHeight() / rh, 1);
    m_nScroll = (m_nScroll / rh + page) * rh;
    if (OutOfBounds() && !m_bPressed)
        StartTimer(15);
    Repaint();
}

void CMultipleSelectorBrowser::ScrollEnd()
{
    const int rh = static_cast<int>(std::max(CellWidth() * m_fCellAspect, 2.0f));
    // The target is one row past the end, so the grid springs back onto the last row. ScrollHome
    // likewise overshoots one row above the top.
    m_nScroll = m_nMinScroll - rh;
    if (OutOfBounds() && !m_bPressed)
        StartTimer(15);
    Repaint();
}

void CMultipleSelectorBrowser::ScrollHome()
{
    const int rh = static_cast<int>(std::max(CellWidth() * m_fCellAspect, 2.0f));
    m_nScroll = rh;
    if (OutOfBounds() && !m_bPressed)
        StartTimer(15);
    Repaint();
}

BOOL CMultipleSelectorBrowser::ScrollByWheel(short delta)
{
    if (!m_hWnd)
        return FALSE;
    // Unlike paging, the wheel clamps at once, with no overshoot. When everything fits, the later
    // clamp to 0 wins.
    m_nScroll += delta > 0 ? kWheelStep : delta < 0 ? -kWheelStep : 0;
    if (m_nScroll < m_nMinScroll)
        m_nScroll = m_nMinScroll;
    if (m_nScroll > 0)
        m_nScroll = 0;
    Repaint();
    return TRUE;
}

int CMultipleSelectorBrowser::HitTest(POINT pt) const
{
    const int cellW = CellWidth(), rowH = RowHeight();
    if (rowH < 1 || cellW < 1)
        return -1;
    // The result is not range-checked, and callers check it. x is capped to the last column, so
    // the bar strip maps there. For example, cell 150 with 4 columns: x = 605 gives min(605, 599)
    // / 150 = 3.
    return ((pt.y - m_nScroll) / rowH) * m_nColumns + std::min<int>(pt.x, m_nColumns * cellW - 1) / cellW;
}

BOOL CMultipleSelectorBrowser::RemoveFavoriteAt(POINT pt)
{
    if (m_arrFavorites.GetSize() == 0 || !m_hWnd)
        return FALSE;
    RECT client;
    GetClientRect(&client);
    // Only the bottom 16 pixels count. Any point on a label starts its removal, so a right click
    // anywhere on a label removes it.
    if (pt.y <= client.bottom - kFavBar || pt.x < 0)
        return FALSE;
    const int index = pt.x / kFavLabelStep;
    if (index >= m_arrFavorites.GetSize())
        return FALSE;
    m_nRemoveIndex = index;
    // The countdown runs 16 ticks. The first tick comes after 200 ms, and later paints set the
    // period for the rest.
    m_nRemoveCountdown = 16;
    StartTimer(200);
    return TRUE;
}

void CMultipleSelectorBrowser::NotifyParent(int code, int index)
{
    if (!m_hWnd)
        return;
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_HSCROLL, MAKEWPARAM(code, index), reinterpret_cast<LPARAM>(m_hWnd));
}

// --- Keys ---

BOOL CMultipleSelectorBrowser::PreTranslateMessage(MSG* msg)
{
    if (!msg || msg->message != WM_KEYDOWN || !m_hWnd || !IsWindowEnabled())
        return CWnd::PreTranslateMessage(msg);
    POINT cursor;
    RECT window;
    ::GetCursorPos(&cursor);
    GetWindowRect(&window);
    // Keys are taken only while the pointer is over the window and neither Ctrl nor Alt is held.
    if (!Inside(window, cursor) || (::GetKeyState(VK_CONTROL) & 0x8000) || (::GetKeyState(VK_MENU) & 0x8000))
        return CWnd::PreTranslateMessage(msg);
    const UINT key = static_cast<UINT>(msg->wParam);
    const bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    // Only the keys that type the search are taken; every other key (arrows,
    // Tab, Enter, ...) and Backspace or Esc with nothing to edit go on to the
    // focused window as usual.
    if (!letterOrDigit && !((key == VK_BACK || key == VK_ESCAPE) && !m_strSearch.IsEmpty()))
        return CWnd::PreTranslateMessage(msg);
    const CString before = m_strSearch;
    // A selected search is emptied first, so a letter replaces it and Backspace or Esc clears it.
    if (m_bSearchSelected)
    {
        m_strSearch.Empty();
        m_bSearchSelected = 0;
    }
    if (key == VK_BACK)
    {
        if (!m_strSearch.IsEmpty())
            m_strSearch = m_strSearch.Left(m_strSearch.GetLength() - 1);
    }
    else if (key == VK_ESCAPE)
        m_strSearch.Empty();
    else if (m_strSearch.GetLength() <= 10)
        m_strSearch += static_cast<TCHAR>(key);
    // ApplySearch runs only when the text actually changed.
    if (m_strSearch != before)
        ApplySearch();
    Repaint();
    return TRUE;
}

// --- Mouse ---

void CMultipleSelectorBrowser::OnLButtonDown(UINT, CPoint pt)
{
    m_bThumbDrag = 0;
    m_nThumbGrab = 0;
    SetFocus();
    // A click first closes an open preview. After that, the checks run in order: Esc, star,
    // favourite label, scroll bar, then grid.
    if (!m_imgPreview.IsEmpty())
    {
        m_imgPreview.Clear();
        Repaint();
        return;
    }
    if (!m_strSearch.IsEmpty() && Inside(m_rcEsc, pt))
    {
        m_strSearch.Empty();
        ApplySearch();
        return;
    }
    if (Inside(m_rcFavRemove, pt))
    {
        RemoveFavoriteAt(pt);
        return;
    }
    RECT client;
    GetClientRect(&client);
    if (m_arrFavorites.GetSize() > 0 && pt.y > client.bottom - kFavBar && pt.x >= 0 &&
        pt.x / kFavLabelStep < m_arrFavorites.GetSize())
    {
        OpenFolder(m_arrFavorites[pt.x / kFavLabelStep], TRUE);
        return;
    }
    // Set only by a double click that opens something; each new press clears it.
    m_bOpenedByDblClk = 0;
    if (m_nMinScroll < 0 && Inside(m_rcBar, pt))
    {
        m_bBarHot = 1;
        m_bThumbDrag = 1;
        // Pressing the bar clears the selection, so a following double click opens nothing.
        m_nSelected = -1;
        if (Inside(m_rcThumb, pt))
            m_nThumbGrab = (m_rcThumb.top + m_rcThumb.bottom) / 2 - pt.y;
        else
        {
            // A press beside the thumb jumps there. For example, barH 600 and m_nMinScroll -300
            // give h 300 and l 300, and y 450 gives (450 - 150) / 300 * -300 = -300.
            const int barH = m_rcBar.bottom - m_rcBar.top;
            const int h = std::max(barH + m_nMinScroll, 20);
            const int l = barH - h;
            if (l > 0)
                m_nScroll = std::clamp(static_cast<int>(static_cast<double>(pt.y - h / 2) / l * m_nMinScroll),
                                       m_nMinScroll, 0);
        }
    }
    else
    {
        m_nSelected = m_nHot = HitTest(pt);
        // Marks the search as selected, so the next typed key starts a new one.
        m_bSearchSelected = 1;
    }
    m_bPressed = 1;
    m_ptPress = pt;
    m_nLastY = pt.y;
    // Capture keeps moves and the release coming even outside the window.
    SetCapture();
    Repaint();
}

void CMultipleSelectorBrowser::OnMouseMove(UINT, CPoint pt)
{
    if (!m_imgPreview.IsEmpty())
        return;
    const BOOL removeHotBefore = m_bFavRemoveHot;
    m_bFavRemoveHot = 0;
    RECT client;
    GetClientRect(&client);
    // Favourites hover is tracked only while no button is held. Returning from inside the bar
    // keeps m_nFavHot, and every other path resets it to -1.
    if (m_arrFavorites.GetSize() > 0 && !m_bPressed)
    {
        if (Inside(m_rcFavRemove, pt))
            m_bFavRemoveHot = 1;
        if (pt.y > client.bottom - kFavBar && pt.x >= 0 && pt.x / kFavLabelStep < m_arrFavorites.GetSize())
        {
            const int index = pt.x / kFavLabelStep;
            if (index != m_nFavHot || m_bFavRemoveHot != removeHotBefore)
            {
                m_nFavHot = index;
                Repaint();
            }
            return;
        }
        if (m_bFavRemoveHot != removeHotBefore)
            Repaint();
    }
    m_nFavHot = -1;
    if (m_bPressed && m_bThumbDrag)
    {
        const int barH = m_rcBar.bottom - m_rcBar.top;
        const int h = std::max(barH + m_nMinScroll, 20);
        const int l = barH - h;
        // Uses the same mapping as a click on the bar, shifted by the grab offset.
        if (l > 0)
            m_nScroll = std::clamp(
                static_cast<int>(static_cast<double>(m_nThumbGrab + pt.y - h / 2) / l * m_nMinScroll),
                m_nMinScroll, 0);
        m_nLastY = pt.y;
        m_nSelected = -1;
        Repaint();
        return;
    }
    if (m_bPressed)
    {
        // A 4 pixel dead zone separates a click from a drag. Past it the grid follows the pointer,
        // even beyond either end, and clearing m_nSelected makes a double click open nothing.
        if (std::abs(pt.y - m_ptPress.y) <= 4)
            return;
        m_nScroll += pt.y - m_nLastY;
        m_nLastY = pt.y;
        if (m_nSelected != -1)
        {
            m_nSelected = -1;
            ::SetCursor(m_hGrabCursor);
        }
        Repaint();
        return;
    }
    if (m_nMinScroll < 0 && Inside(m_rcBar, pt))
    {
        m_nHot = -1;
        if (!m_bTrackingLeave)
        {
            // Arms WM_MOUSELEAVE once, so OnMouseLeave clears the bar hover. The flag stops it
            // from being armed again on every move.
            TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
            m_bTrackingLeave = 1;
        }
        if (!m_bBarHot)
        {
            m_bBarHot = 1;
            Repaint();
        }
        return;
    }
    if (m_bBarHot)
    {
        m_bBarHot = 0;
        Repaint();
    }
    const int hotBefore = m_nHot;
    m_nHot = HitTest(pt);
    if (::GetFocus() != m_hWnd)
        SetFocus();
    if (m_nHot != hotBefore)
    {
        // The path pane's hover is cleared only when the hot cell changes.
        if (m_pPathPane)
            m_pPathPane->ClearHover();
        Repaint();
    }
}

void CMultipleSelectorBrowser::OnLButtonUp(UINT, CPoint)
{
    m_bBarHot = 0;
    m_bThumbDrag = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // Clearing m_bPressed before the repaint lets Paint start the spring-back.
    m_bPressed = 0;
    Repaint();
}

void CMultipleSelectorBrowser::OnLButtonDblClk(UINT, CPoint)
{
    // -1 means the press was on the bar or turned into a drag, so nothing opens.
    if (m_nSelected == -1)
    {
        m_bPressed = 0;
        Repaint();
        return;
    }
    m_bOpenedByDblClk = 1;
    if (m_nSelected >= 0 && m_nSelected < GetEntryCount())
    {
        const BrowserEntry& e = GetEntry(m_nSelected);
        if (e.m_bFolder)
        {
            m_strSearch.Empty();
            // The path is copied out of the entry before OpenFolder is called, so the argument
            // does not refer into the entry list.
            const CString path = e.m_strPath;
            OpenFolder(path, TRUE);
        }
        else
            NotifyParent(SB_ENDSCROLL, m_nSelected);
    }
    m_bPressed = 0;
}

void CMultipleSelectorBrowser::OnRButtonDown(UINT, CPoint pt)
{
    // Removing a favourite goes first, then closing a preview. Only a grid cell in range opens
    // one.
    if (RemoveFavoriteAt(pt))
        return;
    if (!m_imgPreview.IsEmpty())
    {
        m_imgPreview.Clear();
        Repaint();
        return;
    }
    const int index = HitTest(pt);
    if (index >= 0 && index < GetEntryCount())
        TogglePreview(index);
}

LRESULT CMultipleSelectorBrowser::OnSetCursorMessage(WPARAM wParam, LPARAM lParam)
{
    // The grab cursor stays during a grid drag.
    if (m_bPressed && m_nSelected == -1)
    {
        ::SetCursor(m_hGrabCursor);
        return TRUE;
    }
    return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

LRESULT CMultipleSelectorBrowser::OnMouseLeave(WPARAM, LPARAM)
{
    // Tracking is armed again on the next hover over the bar.
    m_bTrackingLeave = 0;
    m_bBarHot = 0;
    Repaint();
    return 0;
}
