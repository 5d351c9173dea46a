#include "platform/ui/View.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/FrameworkIds.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/SplitterWnd.h"

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    if (m_hWnd)
        Invalidate(TRUE);
}

BOOL CView::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   LPVOID param)
{
    // The document is known before WM_CREATE, so that the view's creation can read it.
    auto* context = static_cast<CCreateContext*>(param);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    if (CWnd::Create(className, windowName, style, rect, parent, id, param))
        return TRUE;
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    return FALSE;
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra)
{
    if (CWnd::OnCmdMsg(id, code, extra))
        return TRUE;
    // The next and previous pane: the splitter the view sits in moves the focus.
    if ((id == ID_NEXT_PANE || id == ID_PREV_PANE) && m_hWnd)
        if (auto* splitter = dynamic_cast<CSplitterWnd*>(FromHandlePermanent(::GetParent(m_hWnd))))
        {
            if (code == CN_COMMAND && !extra)
                splitter->ActivateNext(id == ID_PREV_PANE);
            else if (code == CN_UPDATE_COMMAND_UI && extra)
                static_cast<CCmdUI*>(extra)->Enable(TRUE);
            return TRUE;
        }
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

CFrameWnd* CView::GetParentFrame() const
{
    if (!m_hWnd)
        return nullptr;
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
        if (auto* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h)))
            return frame;
    return nullptr;
}

void CView::ActivateInFrame()
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return;
    if (frame->GetActiveView() != this)
    {
        frame->SetActiveView(this);
        return;
    }
    // The active view whose focus went elsewhere (to a pane, to the frame) is activated
    // again, which gives it the focus back: keys and Shift+F10 then reach the view clicked.
    HWND focus = ::GetFocus();
    if (focus != m_hWnd && !::IsChild(m_hWnd, focus))
        OnActivateView(TRUE, this, this);
}

void CView::OnActivateView(BOOL activate, CView* activateView, CView*)
{
    if (!activate || activateView != this || !m_hWnd)
        return;
    HWND focus = ::GetFocus();
    if (focus != m_hWnd && !::IsChild(m_hWnd, focus))
        SetFocus();
}

namespace
{
bool IsButtonPress(UINT message)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}
} // namespace

BOOL CView::PreTranslateMessage(MSG* msg)
{
    // The loop's look at a press anywhere inside the view (its scroll bars too);
    // OnWndMsg catches a press on the view itself that reaches it some other way.
    if (IsButtonPress(msg->message) && msg->hwnd)
    {
        // Only the innermost view around the pressed window takes the place.
        bool inner = true;
        for (HWND h = msg->hwnd; h && h != m_hWnd; h = ::GetParent(h))
            if (dynamic_cast<CView*>(FromHandlePermanent(h)))
            {
                inner = false;
                break;
            }
        if (inner)
            ActivateInFrame();
    }
    return CWnd::PreTranslateMessage(msg);
}

BOOL CView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_SETFOCUS || IsButtonPress(message))
        ActivateInFrame();
    else if (message == WM_DESTROY)
        if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
            frame->SetActiveView(nullptr, FALSE);
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
