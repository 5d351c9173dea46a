/*
 * Shows a custom-drawn, scrollable tree of folder rows and keeps it in step with a folder path.
 * Rebuild clears the rows and refills them in order: the special folders, the drive roots from the
 * mount table, then the chain of the path's folders. Each folder on the chain is selected by
 * FindAndExpand, and InsertSubFolders puts its sorted sub-folders directly beneath it. AddRow
 * keeps the row arrays (text, depth, drive flag) index-aligned, and m_arrDrives and m_arrLabels
 * are aligned the same way. Paint recomputes m_nMinScroll, m_rcStar and m_rcThumb, which the mouse
 * handlers then hit-test, so input depends on the last paint. Content dragged or wheeled past its
 * ends springs back under a timer that Paint arms.
 */
#include "browser/MultipleSelBrowserPath.h"

#include "browser/MultipleSelectorBrowser.h"
#include "platform/files/Paths.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "resources/Cursors.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
// The spring-back timer. OnTimer kills it on every tick, and Paint re-arms it while the scroll is
// still out of range, so each step is a one-shot that repeats about every 15 ms.
constexpr UINT_PTR kPathSpringTimer = 1;
// Width of the scroll bar strip at the right edge. When the bar is shown, the selected row's star
// is moved left by this much.
constexpr int kPathBarWidth = 12;
// Each wheel message moves by this fixed step, whatever the delta's size.
constexpr int kPathWheelStep = 20;
// The icon cell size. The height centres the icon in a 16-pixel row: (16 - 11) / 2 = 2 pixels from
// the top.
constexpr int kPathIconWidth = 20;
constexpr int kPathIconHeight = 11;

// Half-open test: the right and bottom edges are outside. An all-zero RECT therefore contains no
// point, which is how a reset m_rcStar or m_rcThumb disables its hit test.
bool PathPointIn(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Takes a copy, so the sort comparator lowers the names without changing the stored ones.
CString PathLower(CString s)
{
    s.MakeLower();
    return s;
}

// Only '/' counts as a separator here.
bool PathEndsWithSlash(const CString& s)
{
    return !s.IsEmpty() && s[s.GetLength() - 1] == u'/';
}

// Caps each channel at 255, so rows brightened by depth saturate at white instead of wrapping.
COLORREF PathShade(int r, int g, int b)
{
    return RGB(std::min(r, 255), std::min(g, 255), std::min(b, 255));
}

// Copies the system menu font and overrides only its height. Paint passes a negative height, which
// by LOGFONT convention asks for character height rather than cell height.
void PathMenuFont(CFont& font, int height)
{
    // cbSize has to be set before the call, as the API requires.
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 500, &ncm, 0);
    ncm.lfMenuFont.lfHeight = height;
    font.CreateFontIndirect(&ncm.lfMenuFont);
}
} // namespace

// WM_SETCURSOR and WM_MOUSELEAVE are routed through ON_MESSAGE to handlers that take the raw
// WPARAM/LPARAM.
BEGIN_MESSAGE_MAP(CMultipleSelBrowserPath, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_RBUTTONDOWN()
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_WM_TIMER()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

CMultipleSelBrowserPath::CMultipleSelBrowserPath() : m_hGrabCursor(gf::res::MakeCursor(147))
{
    // The icon strip whose indices GetRowIcon returns. Pixels of RGB(255, 0, 255) act as the
    // transparency mask.
    m_imlIcons.Create(283, kPathIconWidth, 0, RGB(255, 0, 255));
    // The special folders are resolved once, here. An empty result drops that row from every later
    // rebuild.
    m_strMyPictures = CMultipleSelectorBrowser::GetSpecialFolder(39);
    m_strDesktop = CMultipleSelectorBrowser::GetSpecialFolder(0);
    // Folder rows end in a separator; so do the special folders once they are rows' targets.
    if (!m_strMyPictures.IsEmpty() && !PathEndsWithSlash(m_strMyPictures))
        m_strMyPictures += u"/";
    if (!m_strDesktop.IsEmpty() && !PathEndsWithSlash(m_strDesktop))
        m_strDesktop += u"/";
}

// The window is destroyed before the cursor created in the constructor is released.
CMultipleSelBrowserPath::~CMultipleSelBrowserPath()
{
    if (m_hWnd)
        DestroyWindow();
    if (m_hGrabCursor)
        DestroyCursor(m_hGrabCursor);
}

// Places the pane over the placeholder. The placeholder's screen rectangle is mapped into the
// parent's client coordinates, and a positive rightEdge replaces its right side. If the window
// already exists, it is only shown again, not moved.
BOOL CMultipleSelBrowserPath::CreateAtPlaceholder(CWnd* parent, CWnd* placeholder, int rightEdge)
{
    if (!parent || !placeholder || !placeholder->m_hWnd)
        return FALSE;
    RECT r;
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (rightEdge > 0)
        r.right = rightEdge;
    if (!m_hWnd && !CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, parent, kControlId))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

// While m_imgStar1 is empty, the selected row draws no star, and GetRowIcon gives that row the
// plain folder icon even when it is a favourite.
void CMultipleSelBrowserPath::LoadIcons()
{
    const CString folder = gf::GetProgramFolder();
    m_imgStar1.Load(gf::PathJoin(folder, CString(u"star1.cme")), IMAGEFILE_PNG, 0);
    m_imgStar2.Load(gf::PathJoin(folder, CString(u"star2.cme")), IMAGEFILE_PNG, 0);
}

// Order matters here. Rebuild sets m_nSelected, and the scroll is reset to the top before
// EnsureSelectedVisible measures the selected row against it.
void CMultipleSelBrowserPath::SelectPath(const CString& path)
{
    Rebuild(path);
    m_nScroll = 0;
    EnsureSelectedVisible();
    Repaint();
}

// --- Rows ---

void CMultipleSelBrowserPath::AddRow(const CString& text, int depth, bool drive, int at)
{
    // A negative or past-the-end index appends. Any other index inserts before row at. All three
    // arrays change together, so an index names the same row in each.
    if (at < 0 || at >= GetRowCount())
    {
        m_arrEntries.Add(text);
        m_arrDepth.push_back(depth);
        m_arrIsDrive.push_back(drive ? 1 : 0);
        return;
    }
    m_arrEntries.InsertAt(at, text);
    m_arrDepth.insert(m_arrDepth.begin() + at, depth);
    m_arrIsDrive.insert(m_arrIsDrive.begin() + at, drive ? 1 : 0);
}

// m_nSelected is not cleared here. It only changes when AddFolderChain finds a row matching the
// path.
void CMultipleSelBrowserPath::Rebuild(const CString& path)
{
    m_arrEntries.RemoveAll();
    m_arrLabels.RemoveAll();
    m_arrDrives.RemoveAll();
    m_arrDepth.clear();
    m_arrIsDrive.clear();
    if (!m_strDesktop.IsEmpty())
        AddRow(CString(u"Desktop"), 0, false);
    if (!m_strMyPictures.IsEmpty())
        AddRow(CString(u"My Pictures"), 0, false);
    // Each drive root adds one entry to m_arrDrives and m_arrLabels at the same index, which
    // GetRowName relies on to pair a drive with its label. Without m_volumeLabel, every label is
    // empty.
    for (const BrowserDriveRoot& root : ReadDriveRoots(m_strMountTable, gf::GetHomeFolder()))
    {
        m_arrDrives.Add(root.path);
        m_arrLabels.Add(m_volumeLabel ? m_volumeLabel(root) : CString());
        AddRow(root.path, 0, true);
    }
    AddFolderChain(path);
}

void CMultipleSelBrowserPath::AddFolderChain(CString path)
{
    // An empty or relative path adds no chain and leaves the selection as it was.
    if (path.IsEmpty() || path[0] != u'/')
        return;
    if (!PathEndsWithSlash(path))
        path += u"/";
    // The chain hangs under the longest drive root the path lies in.
    int rootLength = 0;
    // Finds the longest drive root that prefixes the path, with a case-sensitive comparison. With
    // roots "/" and "/home/u/" and path "/home/u/Pics/", rootLength is 8, so the chain starts at
    // the home row rather than at "/".
    for (int i = 0; i < m_arrDrives.GetSize(); ++i)
    {
        const CString& root = m_arrDrives[i];
        if (root.GetLength() > rootLength && path.Left(root.GetLength()) == root)
            rootLength = root.GetLength();
    }
    // A path under no listed drive root gets no chain.
    if (rootLength == 0)
        return;
    // i is always the index of a '/' in the path, and prefix runs up to and including it. The loop
    // starts at the root's trailing slash and ends when Find returns -1. For "/home/u/Pics/" under
    // root "/home/u/": i = 7 gives "/home/u/", then i = 12 gives the full path.
    for (int i = rootLength - 1; i >= 0 && i < path.GetLength();)
    {
        const CString prefix = path.Left(i + 1);
        // When folded, the target folder is selected but not opened, so its sub-folders are
        // hidden. When expanded, the last prefix also passes through FindAndExpand, and the next
        // Find returns -1.
        if (!m_bExpanded && prefix == path)
        {
            for (int row = 0; row < GetRowCount(); ++row)
                if (m_arrEntries[row] == path)
                {
                    m_nSelected = row;
                    break;
                }
            return;
        }
        // If a prefix has no row (a name starting with '.' or '$', or an unreadable folder), the
        // chain stops there, and the selection stays on the last folder that was found.
        if (!FindAndExpand(prefix))
            return;
        i = path.Find(u'/', i + 1);
    }
}

bool CMultipleSelBrowserPath::FindAndExpand(const CString& folder)
{
    for (int row = 0; row < GetRowCount(); ++row)
    {
        // Folder names keep the case of the file system: the match is exact.
        if (m_arrEntries[row] != folder)
            continue;
        m_nSelected = row;
        InsertSubFolders(folder, row);
        return true;
    }
    return false;
}

// If the folder cannot be opened, or an iteration error occurs, the names gathered so far are
// still inserted, possibly none. An entry whose status cannot be read is skipped, because
// is_directory reports its error into dirError.
void CMultipleSelBrowserPath::InsertSubFolders(const CString& folder, int after)
{
    std::vector<CString> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(folder.ToUtf8()), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || name[0] == '$')
            continue;
        std::error_code dirError;
        if (!it->is_directory(dirError))
            continue;
        // Stored as a full path with a trailing '/' so that it compares equal to the prefixes
        // built by AddFolderChain.
        names.push_back(folder + CString::FromUtf8(name) + u"/");
    }
    // Case-blind order; names equal but for case keep their listing order.
    std::stable_sort(names.begin(), names.end(),
                     [](const CString& a, const CString& b) { return PathLower(a) < PathLower(b); });
    // Children sit one level deeper than their parent and are inserted in sorted order directly
    // beneath it. The running at++ keeps them in that order.
    const int depth = GetRowDepth(after) + 1;
    int at = after + 1;
    for (const CString& text : names)
        AddRow(text, depth, false, at++);
}

// An out-of-range row reads as depth 0.
int CMultipleSelBrowserPath::GetRowDepth(int row) const
{
    return row >= 0 && row < static_cast<int>(m_arrDepth.size()) ? m_arrDepth[static_cast<size_t>(row)] : 0;
}

bool CMultipleSelBrowserPath::IsDriveRow(int row) const
{
    return row >= 0 && row < static_cast<int>(m_arrIsDrive.size()) && m_arrIsDrive[static_cast<size_t>(row)];
}

// Drive rows drop their trailing '/' unless the path is a single character, so "/" stays "/". With
// a label, "/media/data/" labelled "Data" shows "Data (/media/data)". Folder rows show their last
// component: "/home/u/Pics/" is trimmed to "/home/u/Pics" and then to "Pics". Special rows do not
// start with '/' and are shown as they are.
CString CMultipleSelBrowserPath::GetRowName(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return CString();
    const CString& text = m_arrEntries[row];
    if (IsDriveRow(row))
    {
        CString shown = text.GetLength() > 1 && PathEndsWithSlash(text) ? text.Left(text.GetLength() - 1) : text;
        for (int i = 0; i < m_arrDrives.GetSize(); ++i)
            if (m_arrDrives[i] == text && !m_arrLabels[i].IsEmpty())
                return m_arrLabels[i] + u" (" + shown + u")";
        return shown;
    }
    if (text[0] != u'/')
        return text;
    const CString trimmed = text.Left(text.GetLength() - 1);
    return trimmed.Mid(trimmed.ReverseFind(u'/') + 1);
}

// The checks run in a fixed order: special names first, then drive, then favourite, then plain
// folder. An out-of-range row gets the plain folder icon.
int CMultipleSelBrowserPath::GetRowIcon(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return 1;
    const CString& text = m_arrEntries[row];
    if (text == u"Desktop" || text == u"My Pictures")
        return 3;
    if (IsDriveRow(row))
        return 0;
    if (m_pBrowser && (row != m_nSelected || !m_imgStar1.IsEmpty()) && m_pBrowser->IsFavorite(text))
        return 2;
    return 1;
}

// Special rows map to folders that the constructor made end in '/', like every other folder row.
CString CMultipleSelBrowserPath::RowFolder(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return CString();
    const CString& text = m_arrEntries[row];
    if (text == u"My Pictures")
        return m_strMyPictures;
    if (text == u"Desktop")
        return m_strDesktop;
    return text;
}

// Rows start at y = m_nScroll, 16 pixels apart. With a scroll of -40, y = 10 gives (10 + 40) / 16
// = row 3. The result is not range-checked, so callers compare it with GetRowCount.
int CMultipleSelBrowserPath::RowFromPoint(POINT pt) const
{
    return (pt.y - m_nScroll) / kRowHeight;
}

// --- Scrolling ---

void CMultipleSelBrowserPath::Repaint()
{
    // A deferred repaint with no background erase, since Paint fills the whole client area itself.
    // RedrawNow paints synchronously instead.
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMultipleSelBrowserPath::RedrawNow()
{
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// With no selection, the pane scrolls to the top. A row cut off at the bottom is moved so its top
// lands at client.top + 48: 16 * sel + 16 * (3 - sel) = 48. A row above the top is moved to y = 0.
void CMultipleSelBrowserPath::EnsureSelectedVisible()
{
    if (m_nSelected < 0)
    {
        m_nScroll = 0;
        return;
    }
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    if (kRowHeight * m_nSelected + m_nScroll + kRowHeight > client.bottom)
        m_nScroll = client.top + kRowHeight * (3 - m_nSelected);
    else if (kRowHeight * m_nSelected + m_nScroll < 0)
        m_nScroll = -kRowHeight * m_nSelected;
    Repaint();
}

// Keeps the scroll within [m_nMinScroll, 0]. For a list shorter than the pane, m_nMinScroll is
// positive, so a negative scroll is first raised to it and then cut to 0.
void CMultipleSelBrowserPath::ClampScroll()
{
    if (m_nScroll < 0 && m_nScroll < m_nMinScroll)
        m_nScroll = m_nMinScroll;
    if (m_nScroll > 0)
        m_nScroll = 0;
}

BOOL CMultipleSelBrowserPath::ScrollByWheel(UINT, short delta, POINT screenPoint)
{
    if (!m_hWnd)
        return FALSE;
    if (delta == 0)
        return TRUE;
    // Only the sign of delta matters. A delta of 240 still moves a single step.
    m_nScroll += delta > 0 ? kPathWheelStep : -kPathWheelStep;
    ClampScroll();
    POINT pt = screenPoint;
    ::ScreenToClient(m_hWnd, &pt);
    // The content has moved under a still cursor, so the hovered row is recomputed from the
    // cursor's position.
    m_nHotRow = RowFromPoint(pt);
    Repaint();
    return TRUE;
}

BOOL CMultipleSelBrowserPath::OnMouseWheel(UINT flags, short delta, CPoint pt)
{
    return ScrollByWheel(flags, delta, pt);
}

void CMultipleSelBrowserPath::ClearHover()
{
    if (m_nHotRow == -1)
        return;
    m_nHotRow = -1;
    Repaint();
}

RECT CMultipleSelBrowserPath::BarRect() const
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    // Without a window, the client rectangle is all zeros and the bar rectangle is degenerate.
    return RECT{client.right - kPathBarWidth, client.top, client.right, client.bottom};
}

int CMultipleSelBrowserPath::ThumbLength() const
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    // Uses the same formula as Paint, so the drag arithmetic agrees with the drawn thumb. With a
    // 200-pixel pane and 20 rows, m_nMinScroll is -120 and the thumb is 80 pixels long. It is
    // never shorter than 18.
    return std::max(18, m_nMinScroll + static_cast<int>(client.bottom - client.top));
}

void CMultipleSelBrowserPath::OnTimer(UINT_PTR id)
{
    if (id != kPathSpringTimer)
        return;
    KillTimer(kPathSpringTimer);
    // Each tick closes 20% of the gap below the minimum and snaps when the gap is under 5 pixels.
    // With a minimum of -120 and a scroll of -170, d = 50 and the scroll becomes -160.
    if (m_nScroll < 0 && m_nScroll < m_nMinScroll)
    {
        const int target = std::min(m_nMinScroll, 0);
        const int d = target - m_nScroll;
        m_nScroll = d >= 5 ? static_cast<int>(d * 0.2 + m_nScroll) : target;
    }
    if (m_nScroll > 0)
    {
        // An overshoot above 0 shrinks to 5/7 per tick, and 1 to 4 snap to 0. Starting at 30: 21,
        // 15, 10, 7, 5, 3, then 0.
        m_nScroll = static_cast<int>(m_nScroll * 0.7142857142857143);
        if (m_nScroll >= 1 && m_nScroll <= 4)
            m_nScroll = 0;
    }
    Repaint();
}

// --- Painting ---

void CMultipleSelBrowserPath::OnPaint()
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

void CMultipleSelBrowserPath::Paint(CDC* dc, const RECT& client)
{
    // The background matches the bottom shade of an unhovered top-level row.
    dc->FillSolidRect(&client, RGB(132, 137, 150));
    m_rcThumb = RECT{};
    CFont font;
    PathMenuFont(font, -11);
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0);

    const int count = GetRowCount();
    // With a 200-pixel client and 20 rows this is 200 - 320 = -120. A negative value shows the
    // scroll bar. Clicks, drags and ClampScroll all use the value from the last paint.
    m_nMinScroll = client.bottom - kRowHeight * count;
    // Settled is from the lower of the list's end and 0 up to 0: a list shorter than the
    // pane rests at 0, where a spring-back would have nothing to move and never end.
    if ((m_nScroll > 0 || m_nScroll < std::min(m_nMinScroll, 0)) && !m_bPressed)
        SetTimer(kPathSpringTimer, 15, nullptr);
    // Only a visible selected row sets the star rectangle. A selection scrolled out of view leaves
    // nothing to click.
    m_rcStar = RECT{};
    const bool bar = ScrollBarShown();

    CPen guide(PS_SOLID, 1, RGB(127, 132, 145));
    for (int i = 0; i < count; ++i)
    {
        const RECT row{0, kRowHeight * i + m_nScroll, client.right, kRowHeight * i + m_nScroll + kRowHeight};
        // Rows wholly outside the client area are skipped, and so do not set m_rcStar.
        if (row.bottom <= client.top || row.top >= client.bottom)
            continue;
        const int depth = GetRowDepth(i);
        if (i == m_nSelected)
        {
            DrawGradient(dc, row, RGB(169, 202, 243), RGB(68, 121, 183), 0);
            m_rcStar = row;
            m_rcStar.left = row.right - 18;
            if (bar)
                ::OffsetRect(&m_rcStar, -kPathBarWidth, 0);
            if (!m_imgStar1.IsEmpty())
            {
                const bool favourite = m_pBrowser && m_pBrowser->IsFavorite(m_arrEntries[i]);
                const POINT at{m_rcStar.left, m_rcStar.top};
                // The filled star shows while hovered or when the folder is already a favourite.
                // Otherwise the second image is drawn, if loaded.
                if (m_bStarHot || favourite)
                    m_imgStar1.Draw(dc, &at, 0);
                else if (!m_imgStar2.IsEmpty())
                    m_imgStar2.Draw(dc, &at, 0);
            }
            dc->SetTextColor(RGB(255, 255, 225));
        }
        else
        {
            // Each depth level brightens every channel by 16. Unhovered rows at depth 8 (e = 128)
            // clamp both ends to white, so the gradient collapses into a solid fill.
            const int e = kRowHeight * depth;
            const bool hot = i == m_nHotRow;
            const COLORREF top = hot ? PathShade(162 + e, 167 + e, 180 + e) : PathShade(148 + e, 153 + e, 166 + e);
            const COLORREF bottom = hot ? PathShade(152 + e, 157 + e, 170 + e) : PathShade(132 + e, 137 + e, 150 + e);
            if (top == bottom)
                dc->FillSolidRect(&row, top);
            else
                DrawGradient(dc, row, top, bottom, 0);
            dc->SetTextColor(0);
        }
        RECT text = row;
        // Indents 10 pixels per level plus a 4-pixel margin. The icon is drawn there and the text
        // starts 20 pixels further right.
        text.left = row.left + 10 * depth + 4;
        m_imlIcons.Draw(dc, GetRowIcon(i), POINT{text.left, row.top + (kRowHeight - kPathIconHeight) / 2}, ILD_TRANSPARENT);
        text.left += kPathIconWidth;
        dc->DrawText(GetRowName(i), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

        CPen* oldPen = dc->SelectObject(&guide);
        // Draws one vertical guide per ancestor level at x = 7 + 10 * m. The innermost level adds
        // a 5-pixel stub at y + 8. Its vertical line stops at the stub when the next row is
        // shallower or there is no next row, and a deeper next row lets it continue.
        for (int m = 0; m < depth; ++m)
        {
            const int x = row.left + 7 + 10 * m;
            if (m == depth - 1)
            {
                const bool last = i == count - 1 || GetRowDepth(i + 1) < depth;
                dc->MoveTo(x, row.top);
                dc->LineTo(x, last ? row.top + 8 : row.bottom);
                const RECT stub{x, row.top + 8, x + 5, row.top + 9};
                dc->FillSolidRect(&stub, RGB(127, 132, 145));
            }
            else
            {
                dc->MoveTo(x, row.top);
                dc->LineTo(x, row.bottom);
            }
        }
        dc->SelectObject(oldPen);
    }

    if (bar)
    {
        const RECT barRect{client.right - kPathBarWidth, client.top, client.right, client.bottom};
        dc->FillSolidRect(&barRect, m_bBarHot || m_bThumbDrag ? RGB(72, 77, 90) : RGB(92, 97, 110));
        const int height = client.bottom - client.top;
        const int length = std::max(18, m_nMinScroll + height);
        // t runs from 0 at scroll 0 to height - length at the minimum. With height 200, length 80,
        // minimum -120 and scroll -60: t = 120 * -60 / -120 = 60.
        const int t = static_cast<int>(static_cast<double>(height - length) * m_nScroll / m_nMinScroll);
        m_rcThumb = RECT{barRect.left, std::max(0, t), barRect.right, std::min(height, t + length)};
        // A capsule inset 3 pixels at each side and 1 pixel at each end. Its width is made even,
        // and discs of that diameter are drawn at both ends, with the body shortened by the width
        // at each end.
        RECT capsule{m_rcThumb.left + 3, m_rcThumb.top + 1, m_rcThumb.right - 3, m_rcThumb.bottom - 1};
        const COLORREF colour = m_bThumbDrag ? RGB(212, 217, 230) : m_bBarHot ? RGB(192, 197, 210) : RGB(162, 167, 180);
        int w = capsule.right - capsule.left;
        if (w > 3)
        {
            if (w % 2)
            {
                ++capsule.right;
                ++w;
            }
            capsule.top += w;
            capsule.bottom -= w;
            DrawDisc(dc, w, capsule.left + w / 2, capsule.top - 1, colour);
            DrawDisc(dc, w, capsule.left + w / 2, capsule.bottom + 1, colour);
        }
        // On a very short thumb, the body can vanish and leave only the two discs.
        if (capsule.bottom > capsule.top)
            dc->FillSolidRect(&capsule, colour);
    }
    dc->SelectObject(oldFont);
}

// --- Mouse ---

void CMultipleSelBrowserPath::OnLButtonDown(UINT, CPoint pt)
{
    m_bThumbDrag = 0;
    // A press on the star is consumed without capture or a drag. It adds a favourite only when the
    // point maps to the selected row.
    if (PathPointIn(m_rcStar, pt))
    {
        if (RowFromPoint(pt) == m_nSelected && m_pBrowser && m_nSelected >= 0 && m_nSelected < GetRowCount())
        {
            POINT screen = pt;
            ::ClientToScreen(m_hWnd, &screen);
            m_pBrowser->AddFavorite(m_arrEntries[m_nSelected], screen);
        }
        return;
    }
    m_nGrab = 0;
    m_bPressed = 1;
    // m_ptDown anchors the drag threshold, and m_ptLast tracks the step-by-step drag movement.
    m_ptDown = pt;
    m_ptLast = pt;
    if (ScrollBarShown() && PathPointIn(BarRect(), pt))
    {
        m_bBarHot = 1;
        m_bThumbDrag = 1;
        m_nPressedRow = -1;
        // Pressing the thumb records its centre's offset from the pointer, so the drag does not
        // make it jump.
        if (PathPointIn(m_rcThumb, pt))
            m_nGrab = (m_rcThumb.top + m_rcThumb.bottom) / 2 - pt.y;
        else
        {
            // Pressing the track centres the thumb on the pointer. With height 200, length 80,
            // track 120 and minimum -120, a press at y = 100 gives (100 - 40) / 120 * -120 = -60.
            RECT client;
            GetClientRect(&client);
            const int length = ThumbLength();
            const int track = static_cast<int>(client.bottom - client.top) - length;
            if (track > 0)
                m_nScroll = std::clamp(
                    static_cast<int>(static_cast<double>(pt.y - length / 2) / track * m_nMinScroll), m_nMinScroll, 0);
            Repaint();
        }
    }
    else
        m_nPressedRow = RowFromPoint(pt);
    // Capture keeps the moves and the release arriving even outside the pane.
    SetCapture();
    RedrawNow();
}

void CMultipleSelBrowserPath::OnMouseMove(UINT, CPoint pt)
{
    const BOOL starBefore = m_bStarHot;
    m_bStarHot = 0;
    if (m_bPressed)
    {
        if (m_bThumbDrag)
        {
            RECT client;
            GetClientRect(&client);
            const int length = ThumbLength();
            const int track = static_cast<int>(client.bottom - client.top) - length;
            // m_nGrab plus y is the thumb centre kept under the pointer. The thumb's top therefore
            // follows as centre minus length / 2, using the same mapping as a track press.
            if (track > 0)
                m_nScroll = std::clamp(
                    static_cast<int>(static_cast<double>(m_nGrab + pt.y - length / 2) / track * m_nMinScroll),
                    m_nMinScroll, 0);
            m_ptLast.y = pt.y;
            m_nPressedRow = -1;
            Repaint();
            return;
        }
        // A 4-pixel dead zone around the press point. Beyond it, the scroll follows the pointer
        // step by step with no clamp, and the pressed row is dropped so the release selects
        // nothing. Moving back inside the zone stops the scrolling.
        if (pt.y > m_ptDown.y + 4 || pt.y < m_ptDown.y - 4)
        {
            m_nScroll += pt.y - m_ptLast.y;
            m_ptLast.y = pt.y;
            m_nPressedRow = -1;
            Repaint();
        }
        return;
    }
    m_bStarHot = PathPointIn(m_rcStar, pt) ? 1 : 0;
    if (m_bStarHot != starBefore)
        Repaint();
    if (ScrollBarShown() && PathPointIn(BarRect(), pt))
    {
        m_bBarHot = 1;
        // Leave tracking is requested only once, until WM_MOUSELEAVE clears the flag.
        if (!m_bTrackLeave)
        {
            TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
            m_bTrackLeave = 1;
        }
        Repaint();
        return;
    }
    // Rows past the end can be hot. Paint simply never matches them.
    const int row = RowFromPoint(pt);
    if (row != m_nHotRow)
    {
        m_nHotRow = row;
        Repaint();
    }
}

void CMultipleSelBrowserPath::OnLButtonUp(UINT, CPoint pt)
{
    m_bBarHot = 0;
    m_bThumbDrag = 0;
    // Capture is released before the click is handled, whichever way the press ended.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_bPressed)
    {
        if (m_nPressedRow == -1)
            Repaint();
        else
        {
            const int before = m_nSelected;
            // The selection comes from the release point, not the press point. Clicking the
            // already selected row folds or unfolds it. Clicking any other row expands it and
            // opens it in the browser first.
            m_nSelected = RowFromPoint(pt);
            const int y0 = kRowHeight * m_nPressedRow + m_nScroll;
            if (m_nSelected >= 0 && m_nSelected < GetRowCount())
            {
                const CString folder = RowFolder(m_nSelected);
                if (m_nSelected == before)
                    m_bExpanded = !m_bExpanded;
                else
                {
                    m_bExpanded = 1;
                    if (m_pBrowser)
                        m_pBrowser->OpenFolder(folder, FALSE);
                }
                // Rebuilding from the folder selects the row whose text equals it, if the chain
                // reaches it. For the special rows, that is the chain row of their folder.
                Rebuild(folder);
                // Keeps the clicked row at its on-screen y. If the press row's top was at 48 and
                // the folder rebuilds at row 7, the scroll becomes 48 - 112 = -64.
                m_nScroll = y0 - kRowHeight * m_nSelected;
            }
            Repaint();
        }
    }
    m_bPressed = 0;
}

void CMultipleSelBrowserPath::OnRButtonDown(UINT, CPoint pt)
{
    const int row = RowFromPoint(pt);
    // A right click acts only on the selected row and never changes the selection.
    if (row != m_nSelected || row < 0 || row >= GetRowCount() || !m_pBrowser)
        return;
    POINT screen = pt;
    ::ClientToScreen(m_hWnd, &screen);
    m_pBrowser->AddFavorite(m_arrEntries[row], screen);
}

LRESULT CMultipleSelBrowserPath::OnSetCursorMessage(WPARAM wParam, LPARAM lParam)
{
    // The grab cursor shows only during a content drag: pressed, with no row and no thumb drag.
    if (m_bPressed && m_nPressedRow == -1 && !m_bThumbDrag)
    {
        ::SetCursor(m_hGrabCursor);
        return TRUE;
    }
    return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

LRESULT CMultipleSelBrowserPath::OnMouseLeave(WPARAM, LPARAM)
{
    // Clears the bar hover and the tracking flag so the next hover over the bar asks for leave
    // tracking again. The hot row is left for ClearHover.
    m_bTrackLeave = 0;
    m_bBarHot = 0;
    Repaint();
    return 0;
}
