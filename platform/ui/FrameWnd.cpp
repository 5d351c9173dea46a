// The framework's frame window.

#include "platform/ui/FrameWnd.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resource.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <algorithm>
#include <utility>
#include <vector>

const GfMessageMap* CFrameWnd::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CFrameWnd::StaticMessageMap()
{
    using ThisClass = CFrameWnd;
    // The table ends at the {0, nullptr} entry. Messages not listed here are looked up next in
    // CWnd's map through the link below.
    static const GfMessageMapEntry entries[] = {
        ON_MESSAGE(WM_CREATE, OnCreateMessage)
        ON_MESSAGE(WM_SIZE, OnSizeMessage)
        ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
        ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
        ON_MESSAGE(WM_DESTROY, OnDestroyMessage){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

CFrameWnd::~CFrameWnd()
{
    // A derived frame's own WM_DESTROY handler may have kept the table from OnDestroyMessage.
    if (m_hAccelTable)
        DestroyAcceleratorTable(std::exchange(m_hAccelTable, nullptr));
}

// Returning -1 from WM_CREATE makes creation fail, so an OnCreateClient that returns FALSE leaves
// no window. m_pContext holds LoadFrame's context only while its CreateEx runs.
LRESULT CFrameWnd::OnCreateMessage(WPARAM, LPARAM lParam)
{
    auto* cs = reinterpret_cast<LPCREATESTRUCT>(lParam);
    if (!OnCreateClient(cs, m_pContext))
        return -1;
    RecalcLayout();
    return 0;
}

LRESULT CFrameWnd::OnDestroyMessage(WPARAM, LPARAM)
{
    if (m_hAccelTable)
        DestroyAcceleratorTable(std::exchange(m_hAccelTable, nullptr));
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    return TRUE;
}

// Minimizing leaves the layout as it was; every other size change reflows the bars and the pane.
LRESULT CFrameWnd::OnSizeMessage(WPARAM wParam, LPARAM)
{
    if (wParam != SIZE_MINIMIZED)
        RecalcLayout();
    return 0;
}

// Does nothing before the window exists. The bars take their space from the client rectangle
// first, and the pane gets what is left.
void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    RECT rest;
    GetClientRect(&rest);
    gf::ui::PlaceControlBars(m_hWnd, &rest);
    PlaceClientPane(rest);
}

// The rectangle is remembered even when there is no child with the pane id. A negative width or
// height is passed to SetWindowPos as zero.
void CFrameWnd::PlaceClientPane(const RECT& rect)
{
    m_paneRect = rect;
    if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
        ::SetWindowPos(pane, nullptr, rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                       std::max<LONG>(0, rect.bottom - rect.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Commands go first to the active view, then to CWnd::OnCmdMsg, then to the built-in bar toggles,
// and finally to the application. The first one that handles a command stops the search.
BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra))
        return TRUE;
    if (OnBarCommand(id, code, extra))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra);
}

// The toolbar and status bar ids toggle their own bar, and the update check mark follows the bar's
// visibility.
BOOL CFrameWnd::OnBarCommand(UINT id, int code, void* extra)
{
    if (id != AFX_IDW_TOOLBAR && id != AFX_IDW_STATUS_BAR)
        return FALSE;
    // A frame without a bar of that id has no handler: the command is greyed.
    HWND bar = m_hWnd ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr;
    if (!bar)
        return FALSE;
    const bool shown = (GetWindowLongPtr(bar, GWL_STYLE) & WS_VISIBLE) != 0;
    if (code == CN_UPDATE_COMMAND_UI)
    {
        auto* ui = static_cast<CCmdUI*>(extra);
        ui->Enable(TRUE);
        ui->SetCheck(shown ? 1 : 0);
        return TRUE;
    }
    if (code != CN_COMMAND)
        return FALSE;
    if (extra)
        return TRUE; // asked only whether there is a handler
    ::ShowWindow(bar, shown ? SW_HIDE : SW_SHOWNA);
    RecalcLayout();
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // Only the text before the first newline becomes the title, so a resource string
    // "Editor\nDocument" gives "Editor".
    CString title = gf::ui::LoadResourceString(resourceId);
    if (const int cut = title.Find(u'\n'); cut >= 0)
        title = title.Left(cut);
    CREATESTRUCT cs{};
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title;
    cs.hwndParent = parent ? parent->GetSafeHwnd() : nullptr;
    // The framework's default place and size, when PreCreateWindow sets none.
    cs.x = 100;
    cs.y = 100;
    cs.cx = 1024;
    cs.cy = 768;
    // FALSE from PreCreateWindow cancels creation before any window is made.
    if (!PreCreateWindow(cs))
        return FALSE;
    const RECT rect{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    // The context is visible only while CreateEx runs, so OnCreateMessage can hand it to
    // OnCreateClient. The title is recorded so that OnUpdateFrameTitle does not read it back from
    // the window.
    m_pContext = context;
    m_strTitle = title;
    m_titleKnown = true;
    const BOOL made = CreateEx(cs.dwExStyle, nullptr, title, static_cast<DWORD>(cs.style), rect, parent, 0);
    m_pContext = nullptr;
    return made;
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible)
{
    // When no view is active yet, the document's first view becomes active without notifications.
    if (!m_pViewActive && document && !document->GetViews().empty())
        SetActiveView(document->GetViews().front(), FALSE);
    if (document)
    {
        // A view may leave the list during its update.
        const std::vector<CView*> views = document->GetViews();
        for (CView* view : views)
            view->OnInitialUpdate();
        OnUpdateFrameTitle(document);
    }
    if (makeVisible)
        ActivateFrame(-1);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // -1 stands for the application's m_nCmdShow, or SW_SHOW when there is no application.
    if (cmdShow == -1)
    {
        CWinApp* app = AfxGetApp();
        cmdShow = app ? app->m_nCmdShow : SW_SHOW;
    }
    ShowWindow(cmdShow);
    UpdateWindow();
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    // The active window need not be a CView; any other kind of window has no document.
    if (auto* view = dynamic_cast<CView*>(m_pViewActive))
        return view->GetDocument();
    return nullptr;
}

void CFrameWnd::SetActiveView(CWnd* view, BOOL notify)
{
    // Setting the view that is already active does nothing, so no activation is announced twice.
    CWnd* old = m_pViewActive;
    if (view == old)
        return;
    // While the old view hears of its leaving no view is active.
    m_pViewActive = nullptr;
    auto* oldView = dynamic_cast<CView*>(old);
    auto* newView = dynamic_cast<CView*>(view);
    if (oldView && notify)
        oldView->OnActivateView(FALSE, newView, oldView);
    m_pViewActive = view;
    if (newView && notify)
        newView->OnActivateView(TRUE, newView, oldView);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Accelerators apply only to keyboard messages aimed at the frame or at any window inside it,
    // and only once a table is loaded.
    if (m_hAccelTable && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    {
        // A character typed into a box that takes typing (a toolbar's edit box) is the box's,
        // and so are the keys that edit its text.
        if (msg->hwnd != m_hWnd && gf::ui::TypesCharacter(*msg) &&
            (::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & DLGC_WANTCHARS))
            return FALSE;
        if (msg->hwnd != m_hWnd && gf::ui::IsTextBoxEditingKey(*msg))
            return FALSE;
        // Nonzero from TranslateAccelerator means the key became a command and must not be
        // dispatched again. FALSE everywhere else lets the message go on to normal dispatch.
        return ::TranslateAccelerator(m_hWnd, m_hAccelTable, msg) != 0;
    }
    return FALSE;
}

BOOL CFrameWnd::LoadAccelTable(UINT id)
{
    // A second load is refused and the first table is kept. The table is looked up in the
    // program's own resources.
    if (m_hAccelTable)
        return FALSE;
    m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(id));
    return m_hAccelTable != nullptr;
}

LRESULT CFrameWnd::OnInitMenuPopupMessage(WPARAM wParam, LPARAM)
{
    // The popup's items are brought up to date through the command routing just before the popup
    // shows.
    gf::ui::UpdateMenuCommands(reinterpret_cast<HMENU>(wParam), this, TRUE);
    return 0;
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    if (!m_hWnd)
        return;
    // Every bar inside the frame, however deep (an editor's own toolbar too).
    std::vector<HWND> all;
    ::EnumChildWindows(
        m_hWnd,
        [](HWND c, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(c);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    // Messages go out only after the list is complete, and windows destroyed in the meantime are
    // skipped.
    for (HWND c : all)
        if (::IsWindow(c))
            ::SendMessage(c, WM_IDLEUPDATECMDUI, TRUE, 0);
    // The idle prompt is restored only when no command prompt is being tracked and the idle prompt
    // is not already shown, so an idle pass does not rewrite the bar every time.
    if (m_nIDTracking == 0 && !m_idleShown)
        SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CFrameWnd::OnUpdateFrameTitle(CDocument* document)
{
    if (!m_hWnd)
        return;
    if (!m_titleKnown)
    {
        // Made without LoadFrame: its first text is its own title.
        TCHAR text[256] = {};
        ::GetWindowText(m_hWnd, text, 256);
        // The window text is read into 256 characters, so a longer first title is cut.
        m_strTitle = text;
        m_titleKnown = true;
    }
    CString title = m_strTitle;
    // The document's title comes first, as in "notes.txt - Editor". An empty frame title leaves
    // the document title on its own, and a document without a title shows the frame title alone.
    if (document && !document->GetTitle().IsEmpty())
        title = m_strTitle.IsEmpty() ? document->GetTitle() : document->GetTitle() + u" - " + m_strTitle;
    ::SetWindowText(m_hWnd, title);
}

CString CFrameWnd::CommandPrompt(UINT id)
{
    // A command's prompt is the text before the first newline of its resource string, or the whole
    // string when there is no newline.
    CString text = gf::ui::LoadResourceString(id);
    const int cut = text.Find(u'\n');
    return cut >= 0 ? text.Left(cut) : text;
}

void CFrameWnd::SetMessageText(UINT id)
{
    // The idle id counts as tracking nothing (0); any other id is remembered as the prompt being
    // shown.
    m_nIDTracking = id == AFX_IDS_IDLEMESSAGE ? 0 : id;
    CString text = CommandPrompt(id);
    if (id == AFX_IDS_IDLEMESSAGE && text.IsEmpty())
        text = u"Ready";
    // The text overload clears m_idleShown, so the flag is set only after that call returns.
    SetMessageText(static_cast<LPCTSTR>(text));
    m_idleShown = id == AFX_IDS_IDLEMESSAGE;
}

void CFrameWnd::SetMessageText(LPCTSTR text)
{
    m_idleShown = false;
    // Without a status bar child, the text is not shown anywhere.
    if (HWND bar = ::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR))
        ::SetWindowText(bar, text ? text : u"");
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    if (wParam)
        SetMessageText(static_cast<UINT>(wParam));
    else
    {
        m_nIDTracking = 1; // a text of the caller's stays until idle text is asked for
        SetMessageText(reinterpret_cast<LPCTSTR>(lParam));
    }
    return 0;
}
