/*
 * Runs the folder browser dialog over the preview view: a path pane and a thumbnail grid are
 * created at two placeholder items, then linked, with the grid writing its listing into
 * m_arrFiles. Size, wheel, key and grid notifications are routed to the two panes, and the owner
 * view is reached only through CloseInOwner and OpenInOwner. The profile section "browser"
 * supplies the start folder, scroll offset and highlighted entry on open, and SaveSettings writes
 * them back.
 */
#include "app/BrowserDlg.h"

#include "platform/files/Profile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Input.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackButton.h"
#include "views/GlowFurnaceView.h"

#include <algorithm>

namespace
{
constexpr UINT kFolderUp = IDC_BROWSER_FOLDER_UP;
constexpr UINT kLoadManually = IDC_BROWSER_LOAD_MANUALLY;
constexpr UINT kPreview = IDC_BROWSER_PREVIEW;
constexpr UINT kAddFavorite = IDC_BROWSER_ADD_FAVORITE;
constexpr UINT kCloseButton = IDC_BROWSER_CLOSE;

// Label and pattern pairs separated by '|' and ended by '||'; the tabs belong to the labels' text.
const char16_t kLoadFilter[] =
    u"All Supported Image Files|*.BMP;*.JPG;*.PCX;*.PNG;*.TGA;*.TIF;*.PSD;*.PCD|PNG Files (*.PNG)|*.PNG|"
    u"\tJPEG Files (*.JPG)|*.JPG|\tWindows BMP Files (*.BMP)|*.BMP|\tZSoft PCX Files (*.PCX)|*.PCX|"
    u"\tTarga TGA Files (*.TGA)|*.TGA|\tTIFF Files (*.TIF)|*.TIF|\tAdobe Photoshop (*.PSD)|*.PSD|"
    u"\tKodak PhotoCD (*.PCD)|*.PCD|\tAll files (*.*)|*.*||";
const char16_t kLoadPattern[] = u"*.Png;*.Jpg;*.Bmp;*.Pcx;*.Tga;*.Tif;*.Psd;*.Pcd";

// A dialog item as a window object for the time of a call.
class ItemWnd : public CWnd
{
public:
    // Attached for the wrapper's life and detached on destruction, so the dialog item outlives the
    // wrapper.
    explicit ItemWnd(HWND item) { Attach(item); }
    ~ItemWnd() override { Detach(); }
};
} // namespace

BEGIN_MESSAGE_MAP(CBrowserDlg, CBlackPaneDlg)
ON_WM_MOUSEWHEEL()
ON_WM_DESTROY()
ON_COMMAND(kFolderUp, OnFolderUp)
ON_WM_SIZE()
ON_COMMAND(kCloseButton, OnClose)
ON_MESSAGE(WM_HSCROLL, OnGridNotify)
ON_WM_TIMER()
ON_COMMAND(kLoadManually, OnLoadManually)
ON_COMMAND(kPreview, OnPreview)
ON_COMMAND(kAddFavorite, OnAddFavorite)
END_MESSAGE_MAP()

CBrowserDlg::CBrowserDlg(CWnd* parent) : CBlackPaneDlg(IDD, parent) {}

// Destroys the window if the owner has not done so already.
CBrowserDlg::~CBrowserDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

// FALSE when the view or its window is missing, or creation fails. A view that is not a
// CGlowFurnaceView leaves m_pView null, and then CloseInOwner and OpenInOwner do nothing.
BOOL CBrowserDlg::CreateOverView(CView* view)
{
    CWnd* parent = view;
    if (!parent || !parent->m_hWnd)
        return FALSE;
    m_pView = dynamic_cast<CGlowFurnaceView*>(parent);
    if (!Create(parent))
        return FALSE;
    RECT r;
    // The view's window rectangle is mapped from screen into the view's client coordinates, so the
    // dialog covers the view.
    parent->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CBrowserDlg::OnInitDialog()
{
    // Read before the base initialisation; an empty start folder is the default.
    m_strStart = GetProfileString(u"browser", u"init", u"");
    CBlackPaneDlg::OnInitDialog();
    if (auto* close = dynamic_cast<CBlackButton*>(FindControl(kCloseButton)))
    {
        close->m_nScheme = 1;
        close->m_bHighlight = 1;
        close->CreateImageList(124, 16, RGB(255, 0, 255));
        close->SetImage(0);
    }
    ItemWnd gridPlace(GetItem(kGridPlaceholder));
    ItemWnd pathPlace(GetItem(kPathPlaceholder));
    // Copied before the panes are created at their placeholders, which are hidden afterwards.
    m_wndGrid.m_strMountTable = m_strMountTable;
    m_wndPath.m_strMountTable = m_strMountTable;
    m_wndGrid.CreateAtPlaceholder(this, &gridPlace, 0);
    m_wndPath.CreateAtPlaceholder(this, &pathPlace, 0);
    gridPlace.ShowWindow(SW_HIDE);
    pathPlace.ShowWindow(SW_HIDE);
    // Cross-links the panes; the grid writes its listing into m_arrFiles, which OnGridNotify hands
    // to the frame.
    m_wndPath.m_pBrowser = &m_wndGrid;
    m_wndGrid.m_pPathPane = &m_wndPath;
    m_wndGrid.m_pFilesOut = &m_arrFiles;
    m_wndGrid.LoadIcons();
    m_wndGrid.OpenFolder(m_strStart, FALSE);
    m_wndPath.LoadIcons();
    m_wndPath.SelectPath(m_strStart);
    // Scroll offset and highlighted entry are restored after OpenFolder; -1 is the default when no
    // entry was saved.
    m_wndGrid.m_nScroll = static_cast<int>(GetProfileInt(u"browser", u"offset", 0));
    m_wndGrid.m_nHot = static_cast<int>(GetProfileInt(u"browser", u"selected", -1));
    RECT client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.right - client.left, client.bottom - client.top);
    return TRUE;
}

int CBrowserDlg::PathPaneWidth() const
{
    HWND place = GetItem(kPathPlaceholder);
    RECT r{};
    if (place)
        ::GetWindowRect(place, &r);
    return r.right - r.left;
}

void CBrowserDlg::SaveSettings(BOOL selected)
{
    WriteProfileString(u"browser", u"init", m_wndGrid.m_strFolder);
    WriteProfileInt(u"browser", u"offset", m_wndGrid.m_nScroll);
    if (selected)
        WriteProfileInt(u"browser", u"selected", m_wndGrid.m_nHot);
}

void CBrowserDlg::GetSelectedFiles(CStringArray& files)
{
    m_wndGrid.GetSelectedFiles(files);
}

BOOL CBrowserDlg::PreTranslateMessage(MSG* msg)
{
    // Neither Esc nor Enter closes the browser.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN))
        return TRUE;
    // Only key-downs aimed at the dialog or one of its descendants are routed to the grid.
    if (msg->message == WM_KEYDOWN && msg->hwnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    {
        switch (msg->wParam)
        {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_F5:
            OnKeyDown(static_cast<UINT>(msg->wParam), 1, 0);
            return TRUE;
        default:
            break;
        }
    }
    return CBlackPaneDlg::PreTranslateMessage(msg);
}

// F5 refreshes the grid and repaints both grid and dialog with their backgrounds erased.
void CBrowserDlg::OnKeyDown(UINT key, UINT, UINT)
{
    switch (key)
    {
    case VK_PRIOR:
        m_wndGrid.PageUp();
        break;
    case VK_NEXT:
        m_wndGrid.PageDown();
        break;
    case VK_END:
        m_wndGrid.ScrollEnd();
        break;
    case VK_HOME:
        m_wndGrid.ScrollHome();
        break;
    case VK_F5:
        m_wndGrid.Refresh();
        m_wndGrid.Invalidate(TRUE);
        Invalidate(TRUE);
        break;
    default:
        break;
    }
}

void CBrowserDlg::HandleMouseWheel(UINT flags, short delta, CPoint point)
{
    POINT pt = point;
    ::ScreenToClient(m_hWnd, &pt);
    // Points on or left of the dialog's left edge are ignored.
    if (pt.x <= 0)
        return;
    // The template's width decides, also while the pane is hidden.
    if (pt.x > PathPaneWidth())
        m_wndGrid.ScrollByWheel(delta);
    else
        m_wndPath.ScrollByWheel(flags, delta, point);
}

BOOL CBrowserDlg::OnMouseWheel(UINT flags, short delta, CPoint pt)
{
    HandleMouseWheel(flags, delta, pt);
    // The wheel is also passed to the default procedure, with wParam rebuilt from the flags and
    // the delta cast to its 16 bits.
    return static_cast<BOOL>(DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<WORD>(delta)),
                                           MAKELPARAM(pt.x, pt.y)));
}

void CBrowserDlg::OnSize(UINT type, int cx, int cy)
{
    CBlackDlg::OnSize(type, cx, cy);
    if (!m_wndGrid.m_hWnd)
        return;
    // Example: cx 300 and a placeholder 200 wide give 200 > 150, so p is 0, the path pane hides
    // and the grid spans 0 to 300 below the 26-pixel button row.
    const int w = std::max(cx, 100), h = std::max(cy, 100);
    int p = PathPaneWidth();
    if (p > cx / 2)
        p = 0;
    m_wndGrid.MoveWindow(p, 26, w - p, h - 26, TRUE);
    if (m_wndPath.m_hWnd)
    {
        m_wndPath.MoveWindow(0, 26, p, h - 26, TRUE);
        m_wndPath.ShowWindow(p > 0 ? SW_SHOW : SW_HIDE);
    }
    // Right-aligned with a 4-pixel margin but never left of x 440: with w 800 and a button 20 wide
    // x is 776, with w 400 it is 440.
    if (HWND close = GetItem(kCloseButton))
    {
        RECT r;
        ::GetWindowRect(close, &r);
        const int bw = r.right - r.left, bh = r.bottom - r.top;
        ::MoveWindow(close, std::max(w - bw - 4, 440), 0, bw, bh, TRUE);
    }
}

LRESULT CBrowserDlg::OnGridNotify(WPARAM wParam, LPARAM lParam)
{
    // Default handling runs first; its result is returned on every path.
    const LRESULT result = DefWindowProc(WM_HSCROLL, wParam, lParam);
    if (LOWORD(wParam) == SB_THUMBPOSITION)
    {
        // Walks up the ancestors to the first whose permanent window object is an IPreviewFrame,
        // and gives it the file list and folder.
        for (HWND w = ::GetParent(m_hWnd); w; w = ::GetParent(w))
            if (auto* frame = dynamic_cast<IPreviewFrame*>(CWnd::FromHandlePermanent(w)))
            {
                frame->SetQuickAccessFiles(m_arrFiles, m_wndGrid.m_strFolder);
                break;
            }
        SaveSettings(TRUE);
        return result;
    }
    // A double-click open is handled once: the flag is cleared before the settings are saved and
    // the owner is asked.
    if (m_wndGrid.m_bOpenedByDblClk)
    {
        m_wndGrid.m_bOpenedByDblClk = 0;
        SaveSettings(TRUE);
        CStringArray selected;
        m_wndGrid.GetSelectedFiles(selected);
        // The owner closes (and deletes) this dialog: nothing of it is touched after.
        if (selected.GetSize() > 0)
            OpenInOwner(CString());
    }
    return result;
}

// Each timer fires once: it is killed before the icons are reloaded.
void CBrowserDlg::OnTimer(UINT_PTR id)
{
    KillTimer(id);
    if (m_wndGrid.m_hWnd)
        m_wndGrid.LoadIcons();
    CBlackDlg::OnTimer(id);
}

void CBrowserDlg::OnDestroy()
{
    // The grid goes first: its destruction stops its loader.
    if (m_wndGrid.m_hWnd)
        m_wndGrid.DestroyWindow();
    CBlackDlg::OnDestroy();
}

void CBrowserDlg::OnFolderUp()
{
    m_wndGrid.FolderUp();
}

void CBrowserDlg::OnClose()
{
    CloseInOwner();
}

void CBrowserDlg::OnPreview()
{
    m_wndGrid.TogglePreview(m_wndGrid.GetSelectedIndex());
}

void CBrowserDlg::OnAddFavorite()
{
    m_wndGrid.AddFavorite(m_wndGrid.m_strFolder, POINT{0, 0});
}

BOOL CBrowserDlg::AskForImageFile(const CString& folder, CString& path)
{
    // Accepts existing files only; the dialog starts in folder.
    CFileDialog dialog(TRUE, kLoadPattern, kLoadPattern, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kLoadFilter);
    dialog.m_ofn.lpstrInitialDir = folder;
    dialog.m_ofn.lpstrTitle = u"Load image file";
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}

void CBrowserDlg::OnLoadManually()
{
    CString path;
    if (!AskForImageFile(GetProfileString(u"Document", u"Path2", u""), path))
        return;
    // The folder is kept without the file: "/img/a.png" stores "/img"; a path without '/' is
    // stored whole.
    const int cut = path.ReverseFind(u'/');
    WriteProfileString(u"Document", u"Path2", cut >= 0 ? path.Left(cut) : path);
    SaveSettings(FALSE);
    OpenInOwner(path);
}

void CBrowserDlg::CloseInOwner()
{
    if (m_pView)
        m_pView->CloseBrowser();
}

void CBrowserDlg::OpenInOwner(const CString& path)
{
    if (m_pView)
        m_pView->OpenFromBrowser(path);
}
