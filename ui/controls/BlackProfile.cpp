/*
 * Turns a list of control points with 0..1 coordinates into a 256-entry height table and shows it
 * as a checkerboard picture with the area under the curve tinted, with the points drawn on top.
 * BuildTable samples a cardinal spline segment by segment into m_Table through StoreSample. Render
 * then fills the bottom-up 32-bit buffer that AllocatePicture sized to the client, and Paint
 * copies that buffer through a memory DC and adds markers and guides. Render reads m_Table, so
 * Recalculate keeps the order build-then-render. The mouse handlers edit m_points, keep them
 * sorted with the ends pinned to x 0 and 1, rebuild, repaint and post WM_HSCROLL to the parent.
 */
#include "ui/controls/BlackProfile.h"

#include "ui/controls/MemDC2.h"

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr UINT kProfileId = 123456;

// Clamps to 0..255 and truncates. The negated test also sends NaN to 0, because a NaN comparison
// is false: 12.7 gives 12, 300 gives 255.
int ByteOf(float v)
{
    if (!(v >= 0))
        return 0;
    if (v > 255)
        return 255;
    return static_cast<int>(v);
}

// A spline coordinate as a table position: truncated, with samples a hair
// outside 0..255 pulled back in by half a step.
int SplinePosition(float c)
{
    int v = static_cast<int>(c);
    // Truncation goes toward zero, so -0.7 first gives 0 and then (int)(-0.2) = 0. Likewise 256.3
    // gives 256 and then (int)255.8 = 255.
    if (v <= 0)
        v = static_cast<int>(c + 0.5f);
    else if (v >= 256)
        v = static_cast<int>(c - 0.5f);
    return v;
}

void FillProfileRect(CDC* dc, int l, int t, int w, int h, COLORREF c)
{
    // Zero or negative sizes draw nothing.
    if (w > 0 && h > 0)
        dc->FillSolidRect(l, t, w, h, c);
}

void OutlinedEllipse(CDC* dc, int l, int t, int r, int b, COLORREF fill)
{
    CSmartPen pen(dc, PS_SOLID, 1, RGB(255, 255, 255));
    CBrush brush;
    brush.Attach(::CreateSolidBrush(fill));
    // The brush is selected back out before `brush` leaves scope, so the DC is never left holding
    // it.
    CBrush* old = dc->SelectObject(&brush);
    dc->Ellipse(l, t, r, b);
    dc->SelectObject(old);
}
} // namespace

// Raw messages go straight to handlers. Erasing is declined because Paint covers the whole client
// from the picture.
BEGIN_MESSAGE_MAP(CBlackProfile, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnLeftDown)
ON_MESSAGE(WM_LBUTTONUP, OnLeftUp)
ON_MESSAGE(WM_RBUTTONDOWN, OnRightDown)
ON_MESSAGE(WM_SIZE, OnSizeMessage)
END_MESSAGE_MAP()

CBlackProfile::CBlackProfile()
{
    // The default curve is the identity line, from the bottom-left corner to the top-right one.
    m_points.push_back({0, 0});
    m_points.push_back({1, 1});
}

CBlackProfile::~CBlackProfile()
{
    // The buffer comes from calloc in AllocatePicture, so it is released with free; a null buffer
    // is allowed.
    std::free(m_pPixels);
}

BOOL CBlackProfile::Create(const RECT& rect, CWnd* parent)
{
    m_pParent = parent;
    if (!CWnd::CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, kProfileId))
        return FALSE;
    RECT client;
    GetClientRect(&client);
    // The picture must exist at client size before Recalculate renders into it.
    AllocatePicture(client.right - client.left, client.bottom - client.top);
    Recalculate();
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CBlackProfile::CreateAtPlaceholder(CWnd* parent, CWnd* placeholder)
{
    if (!parent || !placeholder)
        return FALSE;
    RECT r;
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return Create(r, parent);
}

void CBlackProfile::AllocatePicture(int width, int height)
{
    // Negative sizes become 0. A zero area leaves m_pPixels null, and Render and Paint then skip
    // the picture.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Four bytes per pixel: 200 × 100 gives 80000 bytes, zero-filled by calloc.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    BYTE* pixels = nullptr;
    if (bytes > 0)
    {
        pixels = static_cast<BYTE*>(std::calloc(bytes, 1));
        // The new buffer is allocated before the old one is freed, so a failed allocation throws
        // with the old picture and sizes intact.
        if (!pixels)
            AfxThrowMemoryException();
    }
    std::free(m_pPixels);
    m_pPixels = pixels;
    m_nWidth = width;
    m_nHeight = height;
    m_bmiHeader = BITMAPINFOHEADER{};
    m_bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_bmiHeader.biWidth = width;
    // A positive height makes the rows bottom-up, so row 0 of m_pPixels is the bottom of the
    // control.
    m_bmiHeader.biHeight = height;
    m_bmiHeader.biPlanes = 1;
    m_bmiHeader.biBitCount = 32;
    m_bmiHeader.biCompression = BI_RGB;
}

int CBlackProfile::AddPoint(double x, double y)
{
    // No range check and no sorting; BuildTable and the handlers expect ascending x.
    m_points.push_back({x, y});
    return static_cast<int>(m_points.size()) - 1;
}

void CBlackProfile::RemoveAllPoints()
{
    m_points.clear();
}

double CBlackProfile::GetPointX(int index) const
{
    // On an empty list, -1 becomes -1 again and falls into the out-of-range case.
    if (index == -1)
        index = static_cast<int>(m_points.size()) - 1;
    if (index < 0 || index >= static_cast<int>(m_points.size()))
        return 0;
    return m_points[static_cast<size_t>(index)].x;
}

double CBlackProfile::GetPointY(int index) const
{
    if (index == -1)
        index = static_cast<int>(m_points.size()) - 1;
    if (index < 0 || index >= static_cast<int>(m_points.size()))
        return 0;
    return m_points[static_cast<size_t>(index)].y;
}

void CBlackProfile::StoreSample(int column, int value)
{
    column = std::clamp(column, 0, 255);
    value = std::clamp(value, 0, 255);
    // The first sample that reaches a column keeps it.
    if (column == m_nLastColumn)
        return;
    const int b = m_Table[m_nLastColumn];
    // Worked example: with the last column at 10 holding 20, a sample of 60 at column 14 gives n =
    // 4. Columns 10..13 get 20, 30, 40 and 50 by integer steps, and column 14 gets 60. When column
    // is left of the last one, n is negative, nothing is filled, and only column is written.
    const int n = column - m_nLastColumn;
    for (int k = 0; k < n; ++k)
        m_Table[m_nLastColumn + k] = static_cast<BYTE>(std::clamp(b + k * (value - b) / n, 0, 255));
    m_Table[column] = static_cast<BYTE>(value);
    m_nLastColumn = column;
}

void CBlackProfile::BuildTable()
{
    const int count = static_cast<int>(m_points.size());
    // Resetting the last column makes the first sample fill from column 0, which the first segment
    // sets itself.
    m_nLastColumn = 0;
    if (count < 2)
        return;
    // The tangent scale of a cardinal spline: the default tension 0.3 gives 0.35.
    const double scale = (1 - m_dTension) / 2;
    std::vector<float> px(static_cast<size_t>(count)), py(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Scaling by 256 means a coordinate of 1 becomes 256, which SplinePosition, ByteOf and the
        // clamps bring back to 255.
        px[static_cast<size_t>(i)] = static_cast<float>(m_points[static_cast<size_t>(i)].x * 256);
        py[static_cast<size_t>(i)] = static_cast<float>(m_points[static_cast<size_t>(i)].y * 256);
    }
    // About 99 samples per segment, starting after t = 0 because that point is the previous
    // segment's end.
    const double step = 1.0 / 99;
    int previous = 0;
    for (int i = 0; i + 1 < count; ++i)
    {
        // At the ends the missing neighbour is the end point itself, so the first and last
        // segments use a duplicated point for their tangent.
        const size_t p0 = static_cast<size_t>(std::max(i - 1, 0));
        const size_t p1 = static_cast<size_t>(i);
        const size_t p2 = static_cast<size_t>(i + 1);
        const size_t p3 = static_cast<size_t>(std::min(i + 2, count - 1));
        // A segment between two points at the same height stays level.
        const double s = static_cast<int>(py[p1] + 0.5f) == static_cast<int>(py[p2] + 0.5f) ? 0.0 : scale;
        if (i == 0)
            m_Table[0] = static_cast<BYTE>(ByteOf(py[p1]));
        if (i + 2 == count)
            m_Table[255] = static_cast<BYTE>(ByteOf(py[p2]));
        // The truncated x of the segment's right point caps the columns this segment may write.
        const int lastColumn = static_cast<int>(px[p2]);
        for (double t = step; t <= 1; t += step)
        {
            const double t2 = t * t;
            const double t3 = t2 * t;
            // These are the Hermite weights for the tangents s·(P2−P0) and s·(P3−P1). They sum to
            // 1 for every t, and at t = 1 only c2 is nonzero, so the segment ends exactly on its
            // right point. With s = 0, c0 and c3 vanish, so two equal heights give a flat y.
            const double c0 = s * (-t3 + 2 * t2 - t);
            const double c1 = (2 - s) * t3 + (s - 3) * t2 + 1;
            const double c2 = (s - 2) * t3 + (3 - 2 * s) * t2 + s * t;
            const double c3 = s * (t3 - t2);
            const float x = static_cast<float>(c0 * px[p0] + c1 * px[p1] + c2 * px[p2] + c3 * px[p3]);
            const float y = static_cast<float>(c0 * py[p0] + c1 * py[p1] + c2 * py[p2] + c3 * py[p3]);
            // Columns only move right, and never past the segment's end.
            int column = std::min(std::max(SplinePosition(x), previous), lastColumn);
            previous = column;
            StoreSample(column, SplinePosition(y));
        }
    }
}

void CBlackProfile::Render()
{
    if (!m_pPixels)
        return;
    const int w = m_nWidth;
    const int h = m_nHeight;
    // The checker cell is an eighth of the width, and at least one pixel so the division below
    // never divides by zero.
    const int cell = std::max(1, w / 8);
    const COLORREF first = m_bDragging ? RGB(105, 118, 119) : RGB(114, 114, 114);
    const COLORREF second = m_bDragging ? RGB(97, 110, 111) : RGB(106, 106, 106);
    const int opacity = m_nOpacity + (m_bDragging ? 10 : 0);
    // The colour is kept in B, G, R order to match the pixel bytes.
    const int tint[3] = {GetBValue(m_crCurve), GetGValue(m_crCurve), GetRValue(m_crCurve)};
    const float factor = 255.0f / static_cast<float>(w);
    for (int r = 0; r < h; ++r)
    {
        BYTE* row = m_pPixels + static_cast<size_t>(r) * static_cast<size_t>(w) * 4;
        for (int c = 0; c < w; ++c)
        {
            const COLORREF ground = ((c / cell) + (r / cell)) % 2 == 0 ? first : second;
            BYTE* p = row + static_cast<size_t>(c) * 4;
            p[0] = GetBValue(ground);
            p[1] = GetGValue(ground);
            p[2] = GetRValue(ground);
            p[3] = 0;
            // Pixel column c reads table entry c·255/w; with w = 510, column 255 reads entry 127.
            const int entry = m_Table[std::min(255, static_cast<int>(static_cast<float>(c) * factor))];
            // Since rows run bottom-up, the rows below the curve height are blended. For example,
            // opacity 160, tint 255 and ground 114 give (40800 + 95·114)/256 = 201.
            if (r < entry * h / 255)
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<BYTE>((opacity * tint[k] + (255 - opacity) * p[k]) / 256);
        }
    }
}

void CBlackProfile::Recalculate()
{
    // The build has to come first, because Render reads m_Table.
    BuildTable();
    Render();
}

void CBlackProfile::SetRenderOptions(int a, int b, int c, int d)
{
    m_nRenderOptions[0] = a;
    m_nRenderOptions[1] = b;
    m_nRenderOptions[2] = c;
    m_nRenderOptions[3] = d;
    // Only the picture is redrawn from the current table. The repaint waits until a window exists.
    Render();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CBlackProfile::Enable(BOOL enable)
{
    // Without a window only the picture is re-rendered. Paint checks the enabled state to decide
    // whether points are drawn.
    if (m_hWnd)
        EnableWindow(enable);
    Render();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CBlackProfile::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The count is written as an int, followed by each point's x and y as doubles.
        ar << static_cast<int>(m_points.size());
        for (const Point& p : m_points)
            ar << p.x << p.y;
        return;
    }
    int count = 0;
    ar >> count;
    // The points are cleared before the count is checked, so a negative count throws with the list
    // empty.
    m_points.clear();
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // Points are taken one at a time, never reserved by the count: a count
    // beyond the data costs nothing, and a record cut short keeps the points
    // read before the archive ran out.
    for (int i = 0; i < count; ++i)
    {
        Point p{};
        ar >> p.x >> p.y;
        m_points.push_back(p);
    }
}

int CBlackProfile::HitTest(int x, int y) const
{
    // The tolerance is in 0..1 units: a width of 255 gives 0.1, which is about 25 steps of the 255
    // scale.
    const double tolerance = static_cast<double>(m_nWidth) / 2550;
    const double px = x / 255.0;
    // The pointer's y runs top-down, so it is flipped into a height.
    const double h = 1 - y / 255.0;
    const int count = static_cast<int>(m_points.size());
    const auto near = [&](int i) { return std::fabs(px - m_points[static_cast<size_t>(i)].x) < tolerance; };
    const auto gap = [&](int i) { return std::fabs(m_points[static_cast<size_t>(i)].y - h); };
    // The first point in index order that is close in x wins, unless a direct neighbour that is
    // also close in x lies nearer in height. There is no limit on vertical distance.
    for (int i = 0; i < count; ++i)
    {
        if (!near(i))
            continue;
        if (i + 1 < count && near(i + 1) && gap(i + 1) < gap(i))
            return i + 1;
        if (i > 0 && near(i - 1) && gap(i - 1) < gap(i))
            return i - 1;
        return i;
    }
    return -1;
}

void CBlackProfile::Sort()
{
    const size_t n = m_points.size();
    // A bubble sort with n−1 passes. It swaps only on a strict greater-than, so points with equal
    // x keep their order.
    for (size_t pass = 1; pass < n; ++pass)
        for (size_t i = 0; i + 1 < n; ++i)
            if (m_points[i].x > m_points[i + 1].x)
                std::swap(m_points[i], m_points[i + 1]);
    if (n >= 2)
    {
        // The ends are pinned to the edges, so the end points only ever move vertically.
        m_points.front().x = 0;
        m_points.back().x = 1;
    }
}

void CBlackProfile::Notify(int code)
{
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (parent)
        ::PostMessage(parent, WM_HSCROLL, static_cast<WPARAM>(code & 0xFFFF), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CBlackProfile::PreTranslateMessage(MSG* msg)
{
    // Delete belongs to the editor while it has the focus, never to its owners.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE)
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CBlackProfile::OnSizeMessage(WPARAM, LPARAM)
{
    RECT client;
    GetClientRect(&client);
    // A resize reallocates the picture at the new size and rebuilds from the points.
    AllocatePicture(client.right - client.left, client.bottom - client.top);
    Recalculate();
    return 0;
}

LRESULT CBlackProfile::OnLeftDown(WPARAM, LPARAM lParam)
{
    // Without a picture size the pointer scaling below would divide by zero.
    if (!IsWindowEnabled() || m_nWidth <= 0 || m_nHeight <= 0)
        return 0;
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    m_nDeleteCandidate = -1;
    m_bDragging = 1;
    // Capture keeps moves and the release coming here even when the pointer leaves the control.
    SetCapture();
    // The pointer is scaled to 0..255: with a width of 510, x = 255 becomes 127.
    const int hit = HitTest(pt.x * 255 / m_nWidth, pt.y * 255 / m_nHeight);
    if (hit < 0)
    {
        // A new point on the curve as it stands: the table does not move.
        const int x = pt.x * 255 / m_nWidth;
        const int column = std::clamp(x, 0, 255);
        const double nx = x / 255.0;
        // The new point takes the table's current height at that column.
        AddPoint(nx, m_Table[column] / 255.0);
        Sort();
        BuildTable();
        m_nDragged = 0;
        // After sorting, the new point is found by its x. The first point with an equal x is
        // taken, and index 0 is used if none matches.
        for (size_t i = 0; i < m_points.size(); ++i)
            if (m_points[i].x == nx)
            {
                m_nDragged = static_cast<int>(i);
                break;
            }
    }
    else
        m_nDragged = hit;
    m_nHovered = m_nDragged;
    // Render runs again because the drag state changes the checkerboard colours and the tint.
    Render();
    Invalidate(FALSE);
    return 0;
}

LRESULT CBlackProfile::OnMouseMoveMessage(WPARAM, LPARAM lParam)
{
    if (!IsWindowEnabled() || m_nWidth <= 0 || m_nHeight <= 0)
        return 0;
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const int count = static_cast<int>(m_points.size());
    if (m_bDragging && m_nDragged >= 0 && m_nDragged < count)
    {
        // The mark is cleared on every move, so dragging away from a neighbour unmarks the point.
        m_nDeleteCandidate = -1;
        Point& p = m_points[static_cast<size_t>(m_nDragged)];
        // The height follows the pointer top-down and is clamped to 0..1, and this applies to the
        // end points too.
        p.y = std::clamp(1 - static_cast<double>(pt.y) / m_nHeight, 0.0, 1.0);
        if (m_nDragged > 0 && m_nDragged < count - 1)
        {
            const double x = std::clamp(static_cast<double>(pt.x) / m_nWidth, 0.0, 1.0);
            p.x = x;
            // f is one pixel in 0..1 units. reach is eight pixels of width, used for both axes: a
            // width of 400 gives 0.02.
            const float f = 1.0f / static_cast<float>(m_nWidth);
            const double reach = 8.0 / m_nWidth;
            const auto close = [&](const Point& q) {
                return std::fabs(q.x - p.x) < reach && std::fabs(q.y - p.y) < reach;
            };
            // Points never pass each other: a point pushed onto a neighbour
            // stops there and, when it lies on it, is marked for deletion.
            const Point& prev = m_points[static_cast<size_t>(m_nDragged - 1)];
            if (prev.x > x - f)
                p.x = prev.x;
            if (close(prev))
                m_nDeleteCandidate = m_nDragged;
            // The next neighbour is checked after the previous one, so when both apply the point
            // stops on the next one.
            const Point& next = m_points[static_cast<size_t>(m_nDragged + 1)];
            if (next.x < x + f)
                p.x = next.x;
            if (close(next))
                m_nDeleteCandidate = m_nDragged;
        }
        m_nHovered = m_nDragged;
        // With live notification the control repaints at once, so the parent sees the new curve
        // along with SB_THUMBTRACK.
        Recalculate();
        if (m_bLiveNotify)
        {
            Invalidate(FALSE);
            UpdateWindow();
            Notify(SB_THUMBTRACK);
        }
    }
    else if (!m_bDragging)
        m_nHovered = HitTest(pt.x * 255 / m_nWidth, pt.y * 255 / m_nHeight);
    // The last pointer position serves the right click and the curve dot in Paint.
    m_ptPointer = pt;
    Invalidate(FALSE);
    return 0;
}

LRESULT CBlackProfile::OnLeftUp(WPARAM, LPARAM)
{
    const int count = static_cast<int>(m_points.size());
    // Only a middle point marked by the last move is deleted; end points never are.
    if (m_nDragged >= 0 && m_nDragged == m_nDeleteCandidate && m_nDragged > 0 && m_nDragged < count - 1)
    {
        m_points.erase(m_points.begin() + m_nDragged);
        m_nHovered = -1;
        Sort();
    }
    const bool wasDragging = m_bDragging != 0;
    m_nDeleteCandidate = -1;
    m_bDragging = 0;
    // Capture is released only if this window holds it.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_nDragged = -1;
    Recalculate();
    Invalidate(FALSE);
    // The end code is posted only after a real drag, not for a release that began nowhere.
    if (wasDragging)
        Notify(SB_ENDSCROLL);
    return 0;
}

LRESULT CBlackProfile::OnRightDown(WPARAM, LPARAM)
{
    if (!IsWindowEnabled() || m_bDragging || m_nWidth <= 0 || m_nHeight <= 0)
        return 0;
    // The hit uses the pointer from the last move rather than this message's position.
    const int hit = HitTest(m_ptPointer.x * 255 / m_nWidth, m_ptPointer.y * 255 / m_nHeight);
    const int count = static_cast<int>(m_points.size());
    // A miss (-1) and the end points are ignored.
    if (hit <= 0 || hit >= count - 1)
        return 0;
    m_points.erase(m_points.begin() + hit);
    m_nHovered = -1;
    Sort();
    Recalculate();
    Invalidate(FALSE);
    Notify(SB_ENDSCROLL);
    return 0;
}

LRESULT CBlackProfile::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        // The memory DC lives in this inner scope so it ends before EndPaint releases hdc.
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        Paint(&dc);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

void CBlackProfile::DrawEndMarker(CDC* dc, int px, int py, bool first, COLORREF colour, const RECT& client)
{
    // Within five pixels of the top or bottom a box replaces the wedge. It sits at the left edge,
    // or at the right edge when px is near it.
    if (py > client.bottom - 5 || py < client.top + 5)
    {
        // Too close to an edge for the wedge: a small box instead.
        const int top = py > client.bottom - 5 ? client.bottom - 7 : client.top + 1;
        const int left = px > client.right - 2 ? client.right - 1 - 6 : client.left + 1;
        FillProfileRect(dc, left, top, 6, 6, colour);
        FillProfileRect(dc, left + 1, top + 1, 4, 4, RGB(255, 0, 0));
        return;
    }
    // The wedge is four one-pixel columns 1, 3, 5 and 7 pixels tall. It grows away from the point:
    // rightward for the first point and leftward for the last.
    for (int k = 0; k < 4; ++k)
    {
        const int half = k;
        const int x = first ? px + 1 + k : px - 2 - k;
        FillProfileRect(dc, x, py - half, 1, 2 * half + 1, colour);
    }
}

void CBlackProfile::Paint(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (m_pPixels && m_nWidth > 0 && m_nHeight > 0)
    {
        BITMAPINFO info{};
        info.bmiHeader = m_bmiHeader;
        ::SetDIBitsToDevice(dc->m_hDC, 0, 0, static_cast<DWORD>(m_nWidth), static_cast<DWORD>(m_nHeight), 0, 0, 0,
                            static_cast<UINT>(m_nHeight), m_pPixels, &info, DIB_RGB_COLORS);
    }
    CBrush black;
    black.Attach(::CreateSolidBrush(RGB(0, 0, 0)));
    dc->FrameRect(&client, &black);
    // A disabled editor stops after the picture and frame.
    if (!IsWindowEnabled())
        return;
    const int count = static_cast<int>(m_points.size());
    const auto pointX = [&](int i) {
        const double x = m_points[static_cast<size_t>(i)].x * w;
        // Every point but the first is shifted one pixel right. The y is flipped, since points
        // measure height from the bottom.
        return i == 0 ? static_cast<int>(x) : static_cast<int>(1 + x);
    };
    const auto pointY = [&](int i) { return static_cast<int>(h - m_points[static_cast<size_t>(i)].y * h); };
    {
        // Level and upright runs between neighbours show as dotted guides.
        CSmartPen pen(dc, PS_DOT, 1, RGB(128, 128, 128));
        // The opaque background fills the gaps of the dotted pen.
        dc->SetBkColor(RGB(64, 64, 64));
        dc->SetBkMode(OPAQUE);
        for (int i = 0; i + 1 < count; ++i)
        {
            const Point& a = m_points[static_cast<size_t>(i)];
            const Point& b = m_points[static_cast<size_t>(i + 1)];
            // Neighbours equal in 1/256 steps of height get a full-width line, and those equal in
            // x get a full-height one.
            if (static_cast<int>(a.y * 256) == static_cast<int>(b.y * 256))
            {
                dc->MoveTo(client.left, pointY(i));
                dc->LineTo(client.right, pointY(i));
            }
            if (static_cast<int>(a.x * 256) == static_cast<int>(b.x * 256))
            {
                dc->MoveTo(pointX(i), client.top);
                dc->LineTo(pointX(i), client.bottom);
            }
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const int px = pointX(i);
        const int py = pointY(i);
        const bool end = i == 0 || i == count - 1;
        if (i == m_nHovered && !m_bDragging)
        {
            if (end)
                DrawEndMarker(dc, px, py, i == 0, RGB(192, 192, 180), client);
            else
                OutlinedEllipse(dc, px - 4, py - 4, px + 4, py + 4, RGB(255, 0, 0));
        }
        else if (i == m_nDragged)
            FillProfileRect(dc, px - 1, py - 1, 2, 2, RGB(0, 0, 0));
        else
        {
            // The left edge is kept so the small ellipse stays within the client.
            int left = std::max(px - 2, static_cast<int>(client.left) - 1);
            left = std::min(left, static_cast<int>(client.right) - 4);
            OutlinedEllipse(dc, left, py - 2, left + 4, py + 2, RGB(0, 0, 0));
        }
    }
    if (m_bDragging && m_nDragged >= 0 && m_nDragged < count)
    {
        const Point& p = m_points[static_cast<size_t>(m_nDragged)];
        const int px = static_cast<int>(p.x * w);
        const int py = pointY(m_nDragged);
        // During a drag the end points show an orange wedge or box. Middle points show a red cross
        // when marked for deletion, and four bars otherwise.
        if (m_nDragged == 0 || m_nDragged == count - 1)
            DrawEndMarker(dc, px, py, m_nDragged == 0, RGB(255, 176, 87), client);
        else
        {
            FillProfileRect(dc, px - 1, py - 1, 3, 3, RGB(164, 82, 0));
            FillProfileRect(dc, px, py, 1, 1, RGB(255, 233, 210));
            if (m_nDragged == m_nDeleteCandidate)
            {
                CSmartPen pen(dc, PS_SOLID, 2, RGB(255, 0, 0));
                dc->MoveTo(px - 5, py - 5);
                dc->LineTo(px + 5, py + 5);
                dc->MoveTo(px + 5, py - 5);
                dc->LineTo(px - 5, py + 5);
            }
            else
            {
                const COLORREF bar = RGB(255, 176, 87);
                FillProfileRect(dc, px, py - 8, 1, 5, bar);
                FillProfileRect(dc, px, py + 2, 1, 5, bar);
                FillProfileRect(dc, px - 7, py - 1, 5, 1, bar);
                FillProfileRect(dc, px + 3, py - 1, 5, 1, bar);
            }
        }
    }
    // Without a hovered point, a small dot marks the curve's height under the pointer; the initial
    // hover value of -2 allows this too.
    if (!m_bDragging && m_nHovered < 0 && w > 0)
    {
        const int column = std::clamp(m_ptPointer.x * 255 / w, 0, 255);
        FillProfileRect(dc, m_ptPointer.x, h - m_Table[column] * h / 255, 2, 2, RGB(192, 192, 192));
    }
    // The frame is drawn again last so markers near the edge cannot cover it.
    dc->FrameRect(&client, &black);
}
