#include "platform/ui/View.h"

#include "platform/ui/Document.h"
#include "platform/ui/RuntimeClass.h"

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
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}
