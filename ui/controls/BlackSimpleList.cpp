/*
 * Draws a dark list of text rows, each 16 pixels high with an optional icon. The user selects a
 * row by clicking, and scrolls either by dragging the rows or by dragging or clicking a thumb in a
 * strip at the right edge. m_nOffset is the vertical shift of the rows: 0 at the top, negative
 * when scrolled down. m_nLowest, recomputed on every paint, is the offset's lowest in-bounds
 * value, so hit tests and the thumb rectangle reflect the last paint. A row drag may push the
 * offset out of bounds; after each paint with the button up, a timer moves it one step back until
 * it is in range. A click released on a valid row selects it and posts WM_HSCROLL with
 * SB_ENDSCROLL and the row index to the parent.
 */
#include "ui/controls/BlackSimpleList.h"

#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"
#include "ui/controls/Palette.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resource.h"
#include "resources/Cursors.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Height in pixels of each row; row i starts at i * kListRow + m_nOffset.
constexpr int kListRow = 16;
constexpr int kListStrip = 12;  // the indicator strip at the right edge
constexpr int kListMinThumb = 16;
constexpr int kListDragStart = 5; // a smaller vertical move is still a click
constexpr UINT_PTR kListSpringTimer = 1;
constexpr UINT kListSpringMs = 15;
constexpr UINT kSimpleListId = 123457;
constexpr UINT kListDragCursor = 147;

constexpr COLORREF kListRowPlain = RGB(162, 168, 180);
constexpr COLORREF kListSelectedTop = RGB(149, 182, 223), kListSelectedBottom = RGB(68, 121, 183);
constexpr COLORREF kListSelectedText = RGB(255, 255, 225);
constexpr COLORREF kListHoveredTop = RGB(182, 186, 200), kListHoveredBottom = RGB(172, 178, 190);
constexpr COLORREF kListStripActive = RGB(72, 77, 90), kListStripIdle = RGB(92, 97, 110);
constexpr COLORREF kListThumbDragged = RGB(212, 216, 230), kListThumbHovered = RGB(192, 196, 210);
constexpr COLORREF kListThumbIdle = RGB(162, 168, 180);
constexpr COLORREF kListFrame = RGB(64, 64, 64);

// The thumb's length for a list whose rows go `lowest` below the client height.
int ListThumbLength(int lowest, int height)
{
    // Example: a 100-pixel client with 10 rows has lowest -60, giving max(16, 40) = 40 pixels.
    return std::max(kListMinThumb, lowest + height);
}
} // namespace

BEGIN_MESSAGE_MAP(CBlackSimpleList, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMove)
ON_MESSAGE(WM_LBUTTONUP, OnButtonUp)
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
END_MESSAGE_MAP()

CBlackSimpleList::CBlackSimpleList() : m_hDragCursor(gf::res::MakeCursor(kListDragCursor)) {}

CBlackSimpleList::~CBlackSimpleList()
{
    if (m_hDragCursor)
        DestroyCursor(m_hDragCursor);
}

// Maps the placeholder's screen rectangle into parent client coordinates, lets a positive right
// replace its right edge, then hides the placeholder. An already created list keeps its window and
// is only shown.
BOOL CBlackSimpleList::CreateAtPlaceholder(CWnd* parent, CWnd* placeholder, int right)
{
    if (!parent || !placeholder || !placeholder->m_hWnd)
        return FALSE;
    RECT r;
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (right > 0)
        r.right = right;
    if (!m_hWnd && !CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, parent, kSimpleListId))
        return FALSE;
    ShowWindow(SW_SHOW);
    placeholder->ShowWindow(SW_HIDE);
    return TRUE;
}

void CBlackSimpleList::LoadImageList(UINT bitmapId, int width)
{
    HBITMAP bitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId));
    if (!bitmap)
        return;
    BITMAP info{};
    ::GetObject(bitmap, sizeof info, &info);
    // Reached only after the bitmap loaded, so a missing bitmap leaves the old images in place.
    m_images.DeleteImageList();
    if (m_images.Create(width, info.bmHeight, ILC_COLOR8 | ILC_MASK, 0, 1))
    {
        // Magenta pixels form the mask and the bitmap is cut into width-wide images; Paint draws
        // only image 0.
        ImageList_AddMasked(m_images, bitmap, RGB(255, 0, 255));
        m_bHasImages = 1;
    }
    ::DeleteObject(bitmap);
}

// The three arrays stay parallel: index i holds the name, data and tag of one item.
void CBlackSimpleList::AddItem(const CString& name, const CString& data, int tag)
{
    m_names.Add(name);
    m_data.Add(data);
    m_tags.Add(static_cast<UINT>(tag));
}

void CBlackSimpleList::RemoveAll()
{
    m_names.RemoveAll();
    m_data.RemoveAll();
    m_tags.RemoveAll();
}

CString CBlackSimpleList::GetSelectedData() const
{
    if (m_nSelected < 0 || m_nSelected >= GetCount())
        return CString();
    return m_data[m_nSelected];
}

// Matches on name if given, else on data, else on a nonzero tag, comparing strings without case.
// The loop stops at the first match. With all three empty nothing matches, FALSE is returned and
// the selection is unchanged.
BOOL CBlackSimpleList::SelectItem(const CString& name, const CString& data, int tag)
{
    int found = -1;
    for (int i = 0; i < GetCount() && found < 0; ++i)
    {
        if (!name.IsEmpty())
            found = m_names[i].CompareNoCase(name) == 0 ? i : -1;
        else if (!data.IsEmpty())
            found = m_data[i].CompareNoCase(data) == 0 ? i : -1;
        else if (tag != 0)
            found = m_tags[i] == static_cast<UINT>(tag) ? i : -1;
    }
    if (found < 0)
        return FALSE;
    m_nSelected = found;
    ScrollSelectionIntoView();
    return TRUE;
}

void CBlackSimpleList::ScrollSelectionIntoView()
{
    if (m_nSelected < 0)
        m_nOffset = 0;
    else
    {
        const int top = m_nSelected * kListRow + m_nOffset;
        // A row whose bottom falls below the client is placed 48 pixels from the top. Example: row
        // 10 in a 100-pixel client at offset 0 has top 160, so the offset becomes 48 - 160 = -112.
        // Without a window the height is 0, so this branch runs whenever top > -16.
        if (top + kListRow > ClientHeight())
            m_nOffset = 48 - m_nSelected * kListRow;
        else if (top < 0)
            m_nOffset = -m_nSelected * kListRow;
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

// Posted, so the parent handles it after the current message; MAKEWPARAM keeps only the low 16
// bits of value.
void CBlackSimpleList::NotifyParent(int code, int value)
{
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_HSCROLL, MAKEWPARAM(code, value), reinterpret_cast<LPARAM>(m_hWnd));
}

// The row may be negative or past the last item, so callers check the range. Truncation also maps
// a y up to 15 pixels above row 0 to row 0.
int CBlackSimpleList::RowAt(int y) const
{
    return (y - m_nOffset) / kListRow; // truncated toward zero
}

int CBlackSimpleList::ClientHeight() const
{
    if (!m_hWnd)
        return 0;
    RECT client;
    GetClientRect(&client);
    return client.bottom - client.top;
}

// Centres the thumb on y. Example: height 100 and m_nLowest -60 give length 40 and travel 60, so y
// = 50 gives (50 - 20) / 60 * -60 = -30.
void CBlackSimpleList::ScrollToIndicator(int y)
{
    const int height = ClientHeight();
    const int length = ListThumbLength(m_nLowest, height);
    const int travel = height - length;
    if (travel <= 0)
        return;
    const double at = static_cast<double>(y - length / 2) / travel * m_nLowest;
    // std::clamp needs m_nLowest <= 0, and an indicator drag only starts when it is negative.
    m_nOffset = std::clamp(static_cast<int>(at), m_nLowest, 0);
}

LRESULT CBlackSimpleList::OnButtonDown(WPARAM, LPARAM lParam)
{
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    GetClientRect(&client);
    m_bButtonDown = 1;
    m_ptPress = m_ptLast = pt;
    m_bIndicatorDragged = 0;
    m_nGrabOffset = 0;
    // The strip exists only while the rows overflow, judged by the last paint.
    if (m_nLowest < 0 && pt.x >= client.right - kListStrip)
    {
        m_bIndicatorHovered = 1;
        m_bIndicatorDragged = 1;
        // -1 marks no pressed row, so the release selects nothing.
        m_nPressed = -1;
        const RECT& t = m_rcThumb;
        if (pt.x >= t.left && pt.x < t.right && pt.y >= t.top && pt.y < t.bottom)
            m_nGrabOffset = (t.top + t.bottom) / 2 - pt.y;
        else
            ScrollToIndicator(pt.y);
    }
    else
        m_nPressed = RowAt(pt.y);
    // Capture keeps move and release messages coming outside the list; UpdateWindow repaints at
    // once.
    SetCapture();
    Invalidate(FALSE);
    UpdateWindow();
    return 0;
}

LRESULT CBlackSimpleList::OnMove(WPARAM, LPARAM lParam)
{
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    GetClientRect(&client);
    if (m_bButtonDown)
    {
        if (m_bIndicatorDragged)
        {
            ScrollToIndicator(pt.y + m_nGrabOffset);
            Invalidate(FALSE);
            return 0;
        }
        // m_ptLast still holds the press point, so the first step carries the whole distance.
        // Example: a press at y 50 ignores a move to 53, and a move to 56 shifts the offset by 6.
        if (std::abs(pt.y - m_ptPress.y) < kListDragStart)
            return 0;
        // Not clamped: the rows may be pulled past either end, and the timer springs them back
        // after release.
        m_nOffset += pt.y - m_ptLast.y;
        m_ptLast = pt;
        m_nPressed = -1;
        ::SetCursor(m_hDragCursor);
        Invalidate(FALSE);
        return 0;
    }
    // While the cursor is on the strip, row hover is left unchanged; leaving the strip clears its
    // hover and repaints.
    const int onStrip = m_nLowest < 0 && pt.x >= client.right - kListStrip ? 1 : 0;
    if (onStrip || m_bIndicatorHovered)
    {
        m_bIndicatorHovered = onStrip;
        Invalidate(FALSE);
        if (onStrip)
            return 0;
    }
    const int row = RowAt(pt.y);
    if (row != m_nHovered)
    {
        m_nHovered = row;
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT CBlackSimpleList::OnButtonUp(WPARAM, LPARAM lParam)
{
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int pressed = m_nPressed;
    m_bIndicatorHovered = 0;
    m_bIndicatorDragged = 0;
    m_bButtonDown = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (pressed != -1)
    {
        const int row = RowAt(pt.y);
        // Set even for a row outside the list; GetSelectedData then returns an empty string and
        // nothing is posted.
        m_nSelected = row;
        if (row >= 0 && row < GetCount())
        {
            // A release row that differs from the pressed one, possible within the drag threshold,
            // shifts the rows: pressed 3 and released 4 moves the offset by -16.
            m_nOffset += (pressed - row) * kListRow;
            NotifyParent(SB_ENDSCROLL, row);
        }
    }
    Invalidate(FALSE);
    return 0;
}

LRESULT CBlackSimpleList::OnSetCursorMessage(WPARAM wParam, LPARAM lParam)
{
    if (m_bButtonDown && m_nPressed == -1 && !m_bIndicatorDragged && m_hDragCursor)
    {
        ::SetCursor(m_hDragCursor);
        return TRUE;
    }
    return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

LRESULT CBlackSimpleList::OnTimerMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kListSpringTimer)
        return DefWindowProc(WM_TIMER, wParam, lParam);
    // One step per tick: OnPaintMessage restarts the timer while the offset is still out of
    // bounds.
    KillTimer(kListSpringTimer);
    if (m_nOffset < m_nLowest && m_nOffset < 0)
    {
        // When the rows fit, m_nLowest is positive and the target is 0. Each tick closes a fifth
        // of the gap and snaps within 5: lowest -60 and offset -100 give -92.
        const int target = std::min(m_nLowest, 0);
        if (target - m_nOffset <= 5)
            m_nOffset = target;
        else
            m_nOffset += static_cast<int>((target - m_nOffset) * 0.2);
    }
    else if (m_nOffset > 0)
    {
        // Shrinks by about 29% per tick, truncating: 30 becomes 21, and 5 becomes 3, which snaps
        // to 0 in the same tick.
        m_nOffset = static_cast<int>(m_nOffset * 0.7142857142857143);
        if (m_nOffset >= 1 && m_nOffset <= 4)
            m_nOffset = 0;
    }
    Invalidate(FALSE);
    return 0;
}

// Called only when m_nLowest < 0, so the division has a nonzero divisor. Example: height 100,
// length 40 and offset -30 of -60 put the top at 60 * -30 / -60 = 30.
void CBlackSimpleList::PaintIndicator(CDC* dc, const RECT& client)
{
    const int height = client.bottom - client.top;
    const RECT strip{client.right - kListStrip, client.top, client.right, client.bottom};
    const bool active = m_bIndicatorHovered || m_bIndicatorDragged;
    dc->FillSolidRect(&strip, active ? kListStripActive : kListStripIdle);
    const int length = ListThumbLength(m_nLowest, height);
    // The thumb keeps to the top while the content is pulled past it.
    const int top = std::max(0, (height - length) * m_nOffset / m_nLowest);
    // Past the lowest offset the top exceeds height - length and the bottom is cut at the client
    // height, shortening the thumb.
    const int bottom = std::min(height, top + length);
    // Stored for OnButtonDown's hit test, which therefore uses the last drawn position.
    m_rcThumb = RECT{strip.left, client.top + top, strip.right, client.top + bottom};
    RECT body{m_rcThumb.left + 3, m_rcThumb.top + 2, m_rcThumb.right - 3, m_rcThumb.bottom - 2};
    const COLORREF colour = m_bIndicatorDragged ? kListThumbDragged : m_bIndicatorHovered ? kListThumbHovered : kListThumbIdle;
    int width = body.right - body.left;
    if (width > 3)
    {
        // Round ends: a disc of the thumb's width at each end of a shortened body.
        if (width % 2)
            ++body.right, ++width;
        // Example: a 12-pixel strip gives a 6-pixel body and half 3. The body loses 3 pixels at
        // each end, and a 6-pixel disc is centred on each new end, so the thumb keeps its full
        // length.
        const int half = width / 2;
        body.top += half;
        body.bottom -= half;
        CBrush brush(colour);
        CPen pen(PS_SOLID, 1, colour);
        HGDIOBJ oldBrush = dc->SelectObject(brush.m_hObject);
        HGDIOBJ oldPen = dc->SelectObject(pen.m_hObject);
        dc->Ellipse(body.left, body.top - half, body.right, body.top + half);
        dc->Ellipse(body.left, body.bottom - half, body.right, body.bottom + half);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }
    // A thumb shorter than its width leaves an empty body, so only the discs are drawn.
    if (body.bottom > body.top)
        dc->FillSolidRect(&body, colour);
}

void CBlackSimpleList::Paint(CDC* dc, const RECT& client)
{
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    dc->FillSolidRect(&client, gf::theme::kPanel);
    // The hit tests, drags and spring steps read this value until the next paint.
    m_nLowest = height - GetCount() * kListRow;
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, FF_SWISS, u"Tahoma");
    HGDIOBJ oldFont = dc->SelectObject(font.m_hObject);
    dc->SetBkMode(TRANSPARENT);
    int imageWidth = 0, imageHeight = 0;
    if (m_bHasImages)
        ImageList_GetIconSize(m_images, &imageWidth, &imageHeight);
    for (int i = 0; i < GetCount(); ++i)
    {
        const int top = client.top + i * kListRow + m_nOffset;
        if (top + kListRow <= client.top || top >= client.bottom)
            continue;
        const RECT row{client.left, top, client.left + width, top + kListRow};
        if (i == m_nSelected)
        {
            DrawGradient(dc, row, kListSelectedTop, kListSelectedBottom, 0);
            dc->SetTextColor(kListSelectedText);
        }
        else if (i == m_nHovered)
        {
            DrawGradient(dc, row, kListHoveredTop, kListHoveredBottom, 0);
            dc->SetTextColor(RGB(0, 0, 0));
        }
        else
        {
            dc->FillSolidRect(&row, kListRowPlain);
            dc->SetTextColor(RGB(0, 0, 0));
        }
        int textLeft = row.left + 8;
        if (m_bHasImages)
        {
            // Image 0 is drawn on every row, centred vertically when shorter than a row.
            const int y = imageHeight < kListRow ? top + (kListRow - imageHeight) / 2 : top;
            m_images.Draw(dc, 0, POINT{row.left + 4, y}, ILD_TRANSPARENT);
            textLeft = row.left + 4 + imageWidth + 4;
        }
        RECT text{textLeft, row.top, row.right, row.bottom};
        dc->DrawText(m_names[i], &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SelectObject(oldFont);
    if (m_nLowest < 0)
        PaintIndicator(dc, client);
    // Drawn last, so the frame lies over the rows and the strip.
    CBrush frame(kListFrame);
    ::FrameRect(dc->m_hDC, &client, static_cast<HBRUSH>(frame.m_hObject));
}

LRESULT CBlackSimpleList::OnPaintMessage(WPARAM, LPARAM)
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
    // Out of bounds with the button up: spring back on the timer.
    if (!m_bButtonDown && (m_nOffset > 0 || (m_nOffset < 0 && m_nOffset < m_nLowest)))
        SetTimer(kListSpringTimer, kListSpringMs, nullptr);
    return 0;
}
