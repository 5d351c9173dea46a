/*
 * Paints a single flow object, centred in a child window, for dialogs that host this window.
 * PaintInto draws either a node looked up in the engine or a standalone node, and then adds a
 * caption and a frame. OnPaint sends that drawing through an offscreen surface when one can be
 * made. CreateWndOverPlaceholder sets the window up where a dialog control stands.
 */
#include "objects/compose/outputs/GraphItemWnd.h"

#include "flow/GraphMaster.h"
#include "flow/WorkspaceServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <memory>

namespace
{
constexpr COLORREF kBackground = 0x796B66;
constexpr COLORREF kFrame = 0x202020;
constexpr COLORREF kCaptionFill = 0x8A5B8A;
} // namespace

BEGIN_MESSAGE_MAP(CGraphItemWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CGraphItemWnd::SetObjectId(int id)
{
    m_nObjectId = id;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CGraphItemWnd::PaintInto(CDC* dc, const CRect& client)
{
    dc->FillSolidRect(client, kBackground);
    dc->SelectStockObject(BLACK_PEN);
    dc->SetBkMode(TRANSPARENT);
    dc->SelectStockObject(NULL_BRUSH);
    bool caption = false;
    if (m_pMaster)
    {
        // Object id 0 selects the engine's Main Image object.
        const int id = m_nObjectId ? m_nObjectId : m_pMaster->m_nMainImageID;
        if (CGraphNode* node = m_pMaster->FindNode(id))
        {
            const int x = (client.Width() - node->m_nWidth) / 2;
            // This y is measured up from the client bottom by half the spare height. For a client
            // area 200 high and a node 100 high, it is 150. The standalone path below uses a top
            // offset instead.
            const int y = client.bottom - (client.Height() - node->m_nHeight) / 2;
            m_pMaster->DrawNodeWithStatus(dc, id, x, y, 1.0f, FALSE, TRUE);
            caption = true;
        }
    }
    else if (m_pNode)
    {
        const int x = (client.Width() - m_pNode->m_nWidth) / 2;
        const int y = (client.Height() - m_pNode->m_nHeight) / 2;
        if (m_nDrawMode == 1)
            m_pNode->DrawStandard(dc, x, y, 0, 1.0f);
        else
            m_pNode->DrawSimple(dc, x, y, 0, 1.0f);
        caption = true;
    }
    // The caption is drawn only when an object was drawn.
    if (caption && !m_strText.IsEmpty())
        CGraphMaster::DrawLabelTag(dc, m_strText, 3, 10, 0, 0, kCaptionFill, kFrame, 1.0f, TRUE);
    // The frame is drawn last, so it stays on top of the object and the caption.
    CBrush frame(kFrame);
    dc->FrameRect(client, &frame);
}

void CGraphItemWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    CDC* target = CDC::FromHandle(hdc);
    std::unique_ptr<IOffscreenSurface> surface(MakeOffscreenSurface(target, client, 1.0));
    // Without a surface, painting goes straight to the paint DC.
    CDC* dc = surface ? surface->GetDC() : target;
    {
        // SaveDC and RestoreDC undo the pens, brushes and modes that PaintInto selects.
        const int saved = dc->SaveDC();
        PaintInto(dc, client);
        dc->RestoreDC(saved);
    }
    // The surface is released while the DC from BeginPaint is still valid.
    surface.reset();
    ::EndPaint(m_hWnd, &ps);
}

BOOL CreateWndOverPlaceholder(CWnd* window, CWnd* dialog, CWnd* placeholder)
{
    BOOL created = FALSE;
    if (window && dialog && placeholder && placeholder->GetSafeHwnd() && dialog->GetSafeHwnd())
    {
        CRect rect;
        placeholder->GetWindowRect(&rect);
        ::MapWindowPoints(nullptr, dialog->GetSafeHwnd(), reinterpret_cast<LPPOINT>(&rect), 2);
        created = window->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, dialog,
                                   CGraphItemWnd::kControlId);
        if (created)
            window->ShowWindow(SW_SHOW);
    }
    // The placeholder is hidden even if the window could not be created.
    if (placeholder && placeholder->GetSafeHwnd())
        placeholder->ShowWindow(SW_HIDE);
    return created;
}
