// The workspace view's mouse, keys, wheel and object search.

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "objects/compose/sources/CropEditing.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"
#include "resources/CommandIds.h"
#include "views/ImageConnectionView.h"
#include "views/ViewFrame.h"

#include <algorithm>

namespace
{
// GetKeyState returns a SHORT whose high bit is set while the key is down, so a negative value
// means held. It reports the key state as of the message being processed.
bool KeyHeld(int vk)
{
    return ::GetKeyState(vk) < 0;
}
} // namespace

// Screen position goes to client coordinates and then through ToWorkspace, so callers outside a
// mouse message get the same workspace coordinates that the mouse handlers pass to the flow.
CPoint CImageConnectionView::CursorWorkspacePoint() const
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    return ToWorkspace(CPoint(pt.x, pt.y));
}

void CImageConnectionView::SetCursorForMode()
{
    // The socket cursor wins over both modes. In tear mode Ctrl is read on each call, so pressing
    // Ctrl mid-drag switches to the copy cursor at the next move. In any other case the cursor is
    // left as it is.
    if (m_bOverSocket)
        ::SetCursor(m_hSocketCursor);
    else if (m_nMode == kModeHand)
        ::SetCursor(m_hHandCursor);
    else if (m_nMode == kModeTear)
        ::SetCursor(KeyHeld(VK_CONTROL) ? m_hTearCopyCursor : m_hTearCursor);
}

LRESULT CImageConnectionView::OnSetCursorMessage(WPARAM wParam, LPARAM lParam)
{
    // TRUE is returned only for the three cases SetCursorForMode handles, which keeps default
    // processing from resetting the cursor; everything else falls to the default window procedure.
    if (m_bOverSocket || m_nMode == kModeHand || m_nMode == kModeTear)
    {
        SetCursorForMode();
        return TRUE;
    }
    return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

// Selected IDs 1 and 2 are checked before the hit, showing the main image path or the last export
// path. Otherwise a non-zero hit must resolve to a node; input nodes add parameter label 1 in
// parentheses.
void CImageConnectionView::ShowPressedStatus(int hit)
{
    CGlowFurnaceDoc* doc = GetDocument();
    CGraphMaster& flow = doc->m_Flow;
    const int selected = flow.m_nSelectedID;
    if (selected == 1)
    {
        SetStatusText(u"Main Image: (" + doc->m_strMainImagePath + u")");
        return;
    }
    if (selected == 2)
    {
        SetStatusText(u"Output: (" + doc->m_strLastExportPath + u")");
        return;
    }
    CGraphNode* node = hit ? flow.FindNode(hit) : nullptr;
    if (!node)
        return;
    if (node->m_nType == NODE_INPUT)
        SetStatusText(node->m_strName + u" (" + node->GetParamLabel(1) + u")");
    else
        SetStatusText(node->m_strName);
}

void CImageConnectionView::OnLButtonDown(UINT, CPoint point)
{
    // Focus is taken first so key presses reach this view. Each mode captures the mouse only when
    // a drag starts, so OnMouseMove and OnLButtonUp keep getting events outside the window while
    // m_bDragging is set.
    SetFocus();
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    CGraphMaster& flow = doc->m_Flow;
    if (m_nMode == kModeHand)
    {
        SetCapture();
        m_bDragging = 1;
        m_ptLast = point;
    }
    else if (m_nMode == kModeNormal)
    {
        const int id = flow.OnLButtonDown(ToWorkspace(point), this);
        // Either a hit object or a current group starts a drag in normal mode.
        if (id || flow.m_nCurrentGroup)
        {
            doc->UpdatePanels(0);
            SetCapture();
            m_bDragging = 1;
            Invalidate(FALSE);
        }
        // This runs even when nothing was hit, though ShowPressedStatus then writes only for
        // selected IDs 1 and 2.
        ShowPressedStatus(id);
    }
    else if (m_nMode == kModeTear)
    {
        if (flow.BeginMoveNode(ToWorkspace(point), this))
        {
            doc->UpdatePanels(0);
            SetCapture();
            m_bDragging = 1;
            Invalidate(FALSE);
        }
    }
    // In every mode, the tab value follows whether a group is current after the click.
    SetTabValue(1, flow.m_nCurrentGroup ? 1 : 0);
}

void CImageConnectionView::OnMouseMove(UINT flags, CPoint point)
{
    // The socket flag is cleared on every move and set again only by the hover test below, so
    // leaving a socket restores the mode cursor at the next WM_SETCURSOR.
    m_bOverSocket = 0;
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    CGraphMaster& flow = doc->m_Flow;
    if (m_bDragging)
    {
        if (m_nMode == kModeNormal)
        {
            const int control = flow.OnMouseDrag(ToWorkspace(point), flags);
            // A non-zero target means a control value changed. The view then paints at once before
            // the node is processed, and the monitor refreshes only when processing reports
            // success.
            const int target = flow.ApplyControlValue(control);
            if (target)
            {
                RedrawNow();
                if (flow.ProcessNodeNow(target))
                    doc->RefreshMonitor(0);
            }
            else
                Invalidate(FALSE);
        }
        else if (m_nMode == kModeTear)
        {
            flow.MoveNodeDrag(ToWorkspace(point));
            Invalidate(FALSE);
            SetCursorForMode();
        }
        else if (m_nMode == kModeHand)
        {
            // Scrolling runs against the mouse. With scroll X 100, dragging 20 pixels right gives
            // 100 - 20 = 80, so the content follows the hand. m_ptLast moves on every step, so
            // each delta is incremental.
            const int x = m_nScrollX + m_ptLast.x - point.x;
            const int y = m_nScrollY + m_ptLast.y - point.y;
            ScrollTo(x, y, TRUE);
            m_ptLast = point;
        }
        return;
    }
    // Socket hover is tested only when no drag is under way and the view is in normal mode.
    if (m_nMode == kModeNormal && flow.HitTestSockets(ToWorkspace(point)))
    {
        m_bOverSocket = 1;
        SetCursorForMode();
    }
}

void CImageConnectionView::BumpNode(int id)
{
    CGraphMaster* flow = GetFlow();
    CGraphNode* node = flow ? flow->FindNode(id) : nullptr;
    // This does nothing unless auto bump is on.
    if (!node || !m_bAutoBump)
        return;
    int x = node->m_nX, y = node->m_nY, w = node->m_nWidth + 30, h = node->m_nHeight + 30;
    // MakeRoomForNode gets copies of the position and of the size padded by 30 on each side
    // length, and the node takes back only the x it returns.
    flow->MakeRoomForNode(id, x, y, w, h);
    node->m_nX = x;
}

void CImageConnectionView::OnLButtonUp(UINT, CPoint point)
{
    ::ReleaseCapture();
    // Capture is released in every mode, and hand mode repaints whether or not a drag was running.
    // m_bDragging is cleared at the end even when there is no document.
    if (m_nMode == kModeHand)
        Invalidate(FALSE);
    CGlowFurnaceDoc* doc = GetDocument();
    if (m_bDragging && doc)
    {
        CGraphMaster& flow = doc->m_Flow;
        if (m_nMode == kModeNormal)
        {
            flow.OnLButtonUp(ToWorkspace(point));
            doc->UpdatePanels(0);
            RunPreviewIfChanged();
            Invalidate(FALSE);
        }
        else if (m_nMode == kModeTear)
        {
            // A non-zero ID from EndMoveNode marks a finished move. Only then are neighbours
            // bumped and the preview reprocessed.
            if (const int id = flow.EndMoveNode())
            {
                BumpNode(id);
                doc->UpdatePanels(0);
                doc->ProcessPreview();
            }
            Invalidate(FALSE);
        }
    }
    m_bDragging = 0;
}

void CImageConnectionView::OnLButtonDblClk(UINT, CPoint point)
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (m_nMode != kModeNormal || !doc)
        return;
    CGraphMaster& flow = doc->m_Flow;
    // The flow's result chooses the branch: 1 acts on the selected object, 2 shows the main flow
    // and 3 acts on the current group.
    const int r = flow.OnLButtonDblClk(ToWorkspace(point));
    if (r == 1)
    {
        // A double-click on the Main Image object is the main frame's "Open Main Image".
        if (flow.m_nSelectedID == flow.m_nMainImageID)
            if (CWnd* frame = MainFrameWnd())
                frame->SendMessage(WM_COMMAND, cmd::kOpenMainImage, reinterpret_cast<LPARAM>(m_hWnd));
        if (CGraphNode* selected = flow.GetSelectedNode())
        {
            if (selected->m_nType == NODE_VFBOXPARAMS)
            {
                // The Parameters Group editor is the document's "Add/Edit Parameters Group",
                // reached through the main frame's command routing.
                if (CWnd* frame = MainFrameWnd())
                    frame->SendMessage(WM_COMMAND, cmd::kEditParametersGroup, 0);
            }
            else if (selected->m_nType == NODE_SCRIPT)
            {
                // A script object returns early with UpdatePanels(1), skipping the UpdatePanels(0)
                // and repaint at the end.
                doc->UpdatePanels(1);
                doc->ProcessPreview();
                return;
            }
        }
    }
    else if (r == 2)
    {
        OnShowMainFlow();
    }
    else if (r == 3)
    {
        if (CGraphGroup* group = flow.GetCurrentGroup())
        {
            // An open group is minimized. A minimized device group expands as a black box. Any
            // other minimized group opens inside when parameter 9 is non-zero, and otherwise
            // expands.
            if (!group->m_bMinimized)
                flow.MinimizeToBlackBox();
            else if (group->m_bDevice)
                flow.ExpandBlackBox();
            else if (group->m_Params.GetValue(9) != 0)
                OnShowInsideGroup();
            else
                flow.ExpandBlackBox();
        }
    }
    // All other outcomes, including a result of 0, end with a panel update and a repaint.
    doc->UpdatePanels(0);
    Invalidate(FALSE);
}

void CImageConnectionView::OnRButtonDown(UINT, CPoint point)
{
    // Focus is taken before the mode check, so keys still reach the view. RedrawNow paints whether
    // or not the flow reported a change.
    SetFocus();
    CGlowFurnaceDoc* doc = GetDocument();
    if (m_nMode != kModeNormal || !doc)
        return;
    if (doc->m_Flow.OnRButtonDown(ToWorkspace(point)))
        doc->UpdatePanels(0);
    RedrawNow();
}

// Keys

BOOL CImageConnectionView::PreTranslateMessage(MSG* msg)
{
    // Releasing Space returns the view to normal mode even from tear mode, and the message is
    // swallowed.
    if (msg->message == WM_KEYUP && msg->wParam == VK_SPACE)
    {
        m_nMode = kModeNormal;
        Invalidate(FALSE);
        SetCursorForMode();
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN)
        return HandleKeyDown(static_cast<UINT>(msg->wParam));
    return CView::PreTranslateMessage(msg);
}

BOOL CImageConnectionView::HandleKeyDown(UINT key)
{
    switch (key)
    {
    case VK_SPACE:
        // Key auto-repeat re-enters this case, and that is harmless because it sets the same mode
        // again.
        m_nMode = kModeHand;
        Invalidate(FALSE);
        SetCursorForMode();
        return TRUE;
    case VK_F3:
        FindNext();
        return TRUE;
    case VK_DELETE:
    case VK_BACK:
        // An open mask or crop editor takes its own Delete and Backspace: they
        // never delete flow objects behind it.
        if (LiveMaskEditor() || m_pCropWindow || IsCropEditing())
            return FALSE;
        DeleteSelection();
        return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        // FALSE is returned even after a move, so arrow messages still go on to normal dispatch.
        MoveSelectionBy(key);
        return FALSE;
    default:
        return FALSE;
    }
}

void CImageConnectionView::DeleteSelection()
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    CGraphMaster& flow = doc->m_Flow;
    // While a long process is busy, deletion only beeps. In both cases the view repaints.
    if (flow.IsLongProcessBusy())
    {
        ::MessageBeep(MB_ICONINFORMATION);
    }
    else
    {
        // Only a deletion that took something leaves an undo step.
        const int before = flow.GetNodeCount();
        // Group count is compared too, since deleting a group need not change the node count.
        const INT_PTR groupsBefore = flow.m_Groups.GetSize();
        flow.DeleteSelection(0);
        if (flow.GetNodeCount() != before || flow.m_Groups.GetSize() != groupsBefore)
            flow.Checkpoint();
        doc->UpdateStatusCounts();
        RunPreviewIfChanged();
        // After a deletion the output object becomes selected and the pointer is hidden.
        flow.m_nSelectedID = flow.m_nOutputID;
        flow.ShowPointer() = 0;
        doc->UpdatePanels(1);
    }
    Invalidate(FALSE);
}

BOOL CImageConnectionView::MoveSelectionBy(UINT key)
{
    CGraphMaster* flow = GetFlow();
    if (!flow)
        return FALSE;
    // Steps are 2 units, or 10 with Shift; Shift+Left gives dx = -10, dy = 0.
    const int step = KeyHeld(VK_SHIFT) ? 10 : 2;
    const int dx = key == VK_LEFT ? -step : key == VK_RIGHT ? step : 0;
    const int dy = key == VK_UP ? -step : key == VK_DOWN ? step : 0;
    if (CGraphNode* node = flow->GetSelectedNode())
    {
        // Nodes in a black box never move. Nodes shown in a device move only while Ctrl is held.
        if (node->m_bInBlackBox)
            return FALSE;
        if (node->m_bShownInDevice && !KeyHeld(VK_CONTROL))
            return FALSE;
        // Each axis is clamped to the workspace with a margin of 10, using the node's own size.
        node->m_nX = CGraphMaster::ClampWidth(node->m_nX + dx, node->m_nWidth, 10);
        node->m_nY = CGraphMaster::ClampHeight(node->m_nY + dy, node->m_nHeight, 10);
    }
    else if (flow->m_nCurrentGroup && flow->FindGroup(flow->m_nCurrentGroup))
    {
        flow->MoveCurrentGroup(dx, dy);
    }
    else
    {
        return FALSE;
    }
    Invalidate(FALSE);
    return TRUE;
}

// The wheel

BOOL CImageConnectionView::OnMouseWheel(UINT, short delta, CPoint screen)
{
    CGlowFurnaceDoc* doc = GetDocument();
    // A zero delta, or no document, is ignored but still reported as handled.
    if (delta == 0 || !doc)
        return TRUE;
    CGraphMaster& flow = doc->m_Flow;
    POINT pt{screen.x, screen.y};
    ::ScreenToClient(m_hWnd, &pt);
    // A wheel over a control changes its value and processes the target node. The refresh timer is
    // restarted for 500 ms on every such message.
    if (const int id = flow.OnMouseWheel(ToWorkspace(CPoint(pt.x, pt.y)), delta))
    {
        const int target = flow.ApplyControlValue(id);
        if (target && flow.ProcessNodeNow(target))
        {
            doc->UpdatePanels(1);
            doc->RefreshMonitor(0);
        }
        SetTimer(kRefreshTimer, 500, nullptr);
    }
    else
    {
        // One notch or many, a message scrolls 50 units: the workspace moves evenly.
        m_szWorkspace = CSize(CGraphMaster::GetWorkspaceWidth(), CGraphMaster::GetWorkspaceHeight());
        m_nScrollY += delta > 0 ? -50 : 50;
        ClampScroll();
        // The scroll bar is kept in step only if it was created.
        if (m_wndVScroll.GetSafeHwnd())
            m_wndVScroll.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollY), TRUE);
    }
    Invalidate(FALSE);
    return TRUE;
}

// Find Next

void CImageConnectionView::FindNext()
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    CGraphMaster& flow = doc->m_Flow;
    IViewFrame* frame = Frame();
    // Ctrl+F3 first copies the selected node's name into the find text.
    if (KeyHeld(VK_CONTROL) && frame)
        if (CGraphNode* selected = flow.GetSelectedNode())
            frame->SetFindText(selected->m_strName);
    CString text = frame ? frame->GetFindText() : CString();
    if (frame)
        frame->SetPanelSearchText(text, 1);
    // Names, tags and text are all lowered, so matching ignores case.
    text.MakeLower();

    const int count = flow.GetNodeCount();
    // The position resets when nodes were removed since the last search.
    if (m_nSearchPos >= count)
        m_nSearchPos = 0;
    // The scan finds the first node at or after from whose name or tags contain the text, and
    // leaves m_nSearchPos just past it.
    auto scan = [&](int from) -> CGraphNode*
    {
        for (int i = from; i < count; ++i)
        {
            CGraphNode* node = flow.m_Nodes[i];
            CString name = node->m_strName, tags = node->m_strTags;
            name.MakeLower();
            tags.MakeLower();
            if (name.Find(text) >= 0 || tags.Find(text) >= 0)
            {
                m_nSearchPos = i + 1;
                return node;
            }
        }
        return nullptr;
    };
    const int start = m_nSearchPos;
    CGraphNode* hit = scan(start);
    // The search wraps once. With 5 nodes and the last hit at index 3, the scan starts at 4; if
    // that fails it rescans from 0, which covers 3 and 4 again.
    if (!hit && start != 0)
    {
        m_nSearchPos = 0;
        hit = scan(0);
    }
    if (!hit)
    {
        // When nothing matches, the next search starts from the first node.
        m_nSearchPos = 0;
        return;
    }
    // A hit is scrolled into view, selected and marked with the pointer.
    ScrollToObject(hit->m_nID, 1);
    flow.m_nSelectedID = hit->m_nID;
    flow.ShowPointer() = 1;
    doc->UpdatePanels(0);
}

void CImageConnectionView::OnFindNotify(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<const NMBARCONTROL*>(header);
    // Only notifications from a combo box run a search, and only they mark the notification
    // handled.
    if (info && info->control && info->control->GetType() == xtpControlComboBox)
    {
        FindNext();
        if (result)
            *result = 1;
    }
}
