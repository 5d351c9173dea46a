// The workspace view's drops, placement points, context menus and commands.

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "objects/compose/sources/CropEditing.h"
#include "objects/compose/sources/GraphInput.h"
#include "objects/compose/outputs/GraphRunEx.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Profile.h"
#include "platform/toolkit/PopupBar.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/CommandIds.h"
#include "views/ImageConnectionView.h"
#include "views/ViewFrame.h"

namespace
{
// The kind a plug-in object is dropped or added as.
constexpr int kPluginKind = 0xFFFFFF;
// A dropped file name is read up to this many characters.
constexpr UINT kDropNameLength = 520;

// The part of a path after its last separator (the whole path when the only
// separator is its first character or there is none).
CString DroppedFileName(const CString& path)
{
    // The scan runs from the end. For example, C:\a\b.box gives b.box, while \b.box, whose only
    // separator is at 0, gives the whole path.
    int slash = -1;
    for (int i = path.GetLength() - 1; i >= 0; --i)
    {
        if (path[i] == u'/' || path[i] == u'\\')
        {
            slash = i;
            break;
        }
    }
    return slash > 0 ? path.Mid(slash + 1) : path;
}
} // namespace

CImageConnectionView::DropClass CImageConnectionView::ClassifyDroppedFile(const CString& name)
{
    // Names shorter than four characters are ignored.
    if (name.GetLength() < 4)
        return kDropIgnored;
    // Only the last four characters, lowered, are compared. So case does not matter, and a name
    // such as x.jpeg is ignored because its ending is jpeg.
    CString end = name.Right(4);
    end.MakeLower();
    static const char16_t* const kImages[] = {u".jpg", u".png", u".bmp", u".tif", u".tga", u".pcx", u".psd"};
    for (const char16_t* image : kImages)
        if (end == image)
            return kDropImage;
    // This suffix and fbox below have no dot, so any name ending in those letters matches, .vfbox
    // included.
    if (end == u"flow")
        return kDropProject;
    if (end == u".box")
        return kDropComponent;
    if (end == u"fbox")
        return kDropVirtualEffect;
    return kDropIgnored;
}

// The document is used without a check, so every caller checks it first. The checkpoint comes
// first, so the undo step holds the change before panels and preview read it.
void CImageConnectionView::FinishAdding(int panelsFlag, bool statusCounts)
{
    CGlowFurnaceDoc* doc = GetDocument();
    doc->m_Flow.Checkpoint();
    doc->UpdatePanels(panelsFlag);
    if (statusCounts)
        doc->UpdateStatusCounts();
    RedrawNow();
    RunPreviewIfChanged();
}

// Files from the desktop

void CImageConnectionView::HandleDroppedFiles(HDROP drop)
{
    CStringArray images;
    CString special;
    DropClass specialClass = kDropIgnored;
    // An index of 0xFFFFFFFF asks DragQueryFile for the number of files.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i)
    {
        // The buffer is one longer than the length passed and is zero-filled, so the name always
        // ends in a terminator; longer names are cut.
        char16_t buffer[kDropNameLength + 1] = {};
        DragQueryFile(drop, i, buffer, kDropNameLength);
        const CString path(buffer);
        const DropClass c = ClassifyDroppedFile(path);
        // All images are gathered, but the first other recognised file stops the loop, so images
        // after it are never read.
        if (c == kDropImage)
            images.Add(path);
        else if (c != kDropIgnored)
        {
            // The first project, component or effect ends the reading.
            special = path;
            specialClass = c;
            break;
        }
    }
    // The drop handle is finished before any dialog or loading, and nothing below uses it.
    DragFinish(drop);

    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    CGraphMaster& flow = doc->m_Flow;
    if (specialClass == kDropProject)
    {
        // If the user declines or the save fails, the drop is dropped with the flow unchanged.
        if (!doc->SaveModified())
            return;
        // Read as the open command reads it: a file that fails leaves the flow as it was.
        doc->CancelMaskEditing();
        doc->CancelCropEditing();
        // The flag is cleared only after SaveModified has dealt with unsaved work.
        doc->SetModifiedFlag(FALSE);
        doc->OpenFileByType(special);
        return;
    }
    if (specialClass == kDropComponent)
    {
        // The question names only the file's name, not its folder.
        const CString question = u"Add Component to User Library\nAdd the component '" +
                                 DroppedFileName(special) + u"' file to the User Library?";
        if (AfxMessageBox(question, MB_YESNO) == IDYES)
            if (IViewFrame* frame = Frame())
                frame->ImportComponent(special);
        return;
    }
    if (specialClass == kDropVirtualEffect)
    {
        // A virtual effect is inserted as an object by the document; it never
        // replaces the flow, so nothing is asked about unsaved changes.
        if (m_pfnAddVirtualEffect && m_pfnAddVirtualEffect(doc, special))
            doc->SelectAndShowObject(flow.m_nSelectedID);
        return;
    }
    // Only images are left here; a drop whose files were all ignored does nothing.
    if (images.GetSize() == 0)
        return;

    // The target depends on what lies under the cursor: a hit of 1 is handled apart from node ids
    // above 1.
    const CPoint at = CursorWorkspacePoint();
    const int hit = flow.HitTestNode(at);
    CGraphNode* node = hit > 1 ? flow.FindNode(hit) : nullptr;
    if (node && node->m_nType == NODE_INPUT)
    {
        // OpenDroppedImage with flag 1 is tried first; when it takes the drop, nothing else
        // happens.
        if (doc->OpenDroppedImage(images, 1))
            return;
        // The object keeps its file when the dropped one is no picture it can show.
        images.SetSize(1);
        if (!doc->KeepLoadablePictures(images))
            return;
        // Label 1 of the node's parameters holds the file path.
        node->m_Params.SetLabel(1, images[0]);
        flow.SetChanged();
        doc->SetModifiedFlag(TRUE);
        flow.Checkpoint();
        // Unlike the run-ex case below, panels get flag 0 and the preview runs only when something
        // changed.
        doc->UpdatePanels(0);
        RedrawNow();
        RunPreviewIfChanged();
        return;
    }
    if (node && node->m_nType == NODE_RUNEX)
    {
        // Only the first image reaches the run-ex object.
        if (doc->OpenDroppedImage(images, 1))
            return;
        if (auto* runEx = dynamic_cast<CGraphRunEx*>(node))
            runEx->SetDroppedFile(images[0]);
        flow.SetChanged();
        doc->SetModifiedFlag(TRUE);
        flow.Checkpoint();
        doc->UpdatePanels(1);
        RedrawNow();
        // The run-ex object always gets a preview run.
        doc->ProcessPreview();
        return;
    }
    if (hit == 1)
    {
        // A hit of 1 hands every image to OpenDroppedImage with flag 0, whatever it returns.
        doc->OpenDroppedImage(images, 0);
        return;
    }
    if (doc->OpenDroppedImage(images, 1))
        return;
    // Files that cannot be shown are told, and only the others become objects.
    if (!doc->KeepLoadablePictures(images))
        return;
    int added = 0;
    for (INT_PTR i = 0; i < images.GetSize(); ++i)
    {
        const int n = static_cast<int>(i);
        // The first object goes at the cursor less 50,25 and each next one 50 right and 35 down. A
        // cursor at 400,300 gives 350,275, then 400,310, then 450,345.
        if (flow.AddImageNode(images[i], at.x - 50 + 50 * n, at.y - 25 + 35 * n))
            ++added;
        // The view is redrawn after every attempt, so the objects appear one by one.
        RedrawNow();
    }
    // A drop that placed nothing leaves the document as it was.
    if (!added)
        return;
    doc->SetModifiedFlag(TRUE);
    // The undo step, panels, counts and preview follow once, after all the images.
    FinishAdding(0, true);
}

LRESULT CImageConnectionView::OnDropFilesMessage(WPARAM wParam, LPARAM)
{
    // HandleDroppedFiles finishes the handle itself.
    HandleDroppedFiles(reinterpret_cast<HDROP>(wParam));
    return 0;
}

// Object kinds and library items from the object lists

LRESULT CImageConnectionView::OnDropObject(WPARAM wParam, LPARAM lParam)
{
    CGlowFurnaceDoc* doc = GetDocument();
    // 1 is returned in every case, whether or not anything was added.
    if (!doc)
        return 1;
    CGraphMaster& flow = doc->m_Flow;
    // Going through unsigned int keeps the low 32 bits of wParam, so kPluginKind's value comes
    // through whole.
    const int kind = static_cast<int>(static_cast<unsigned int>(wParam));
    const auto* path = reinterpret_cast<const CString*>(lParam);
    const CPoint at = CursorWorkspacePoint();
    // A drop puts the view back in normal mode.
    m_nMode = kModeNormal;
    // Kind 0 is a library component read from path, placed with the cursor less 50,25; a missing
    // path or failed import adds nothing.
    if (kind == 0)
    {
        if (!path || !flow.ImportComponent(*path, at.x - 50, at.y - 25))
            return 1;
        flow.Checkpoint();
        doc->SetModifiedFlag(TRUE);
        doc->UpdatePanels(0);
        RedrawNow();
        doc->UpdateStatusCounts();
        RunPreviewIfChanged();
        return 1;
    }
    // The engine makes a Bridge Pin of a kind it does not know: only built-in
    // kinds and plug-ins are made here.
    if (kind != kPluginKind && (kind < 0 || kind >= CGraphMaster::GetNodeTypeCount()))
        return 1;
    // A pin is placed 20,7 from the cursor, every other kind 50,25.
    const CSize offset = kind == NODE_PIN ? CSize(20, 7) : CSize(50, 25);
    const int id = flow.AddNodeAt(kind, at.x - offset.cx, at.y - offset.cy, this);
    CGraphNode* node = id ? flow.FindNode(id) : nullptr;
    // A kind the engine cannot make adds nothing, and so leaves no undo step.
    if (!node)
        return 1;
    // Without a path a plug-in object is left with no plug-in attached.
    if (kind == kPluginKind && path)
        node->AttachPlugin(*path);
    // The dropped object is bound unless it landed on a group while no group is open.
    if (!(flow.HitTestGroup(node->GetCenter()) && !flow.m_nOpenGroup))
        flow.BindDroppedControl(id);
    BumpNode(id);
    doc->SetModifiedFlag(TRUE);
    // The checkpoint follows the bump, so the undo step holds the final position.
    flow.Checkpoint();
    doc->UpdatePanels(0);
    doc->UpdateStatusCounts();
    RedrawNow();
    RunPreviewIfChanged();
    return 1;
}

// Image files from the Quick Access strip

LRESULT CImageConnectionView::OnDropImageFile(WPARAM, LPARAM lParam)
{
    CGlowFurnaceDoc* doc = GetDocument();
    const auto* path = reinterpret_cast<const CString*>(lParam);
    if (!doc || !path)
        return 1;
    // The wait cursor lasts until the handler returns.
    gf::WaitCursor wait;
    CGraphMaster& flow = doc->m_Flow;
    const CPoint at = CursorWorkspacePoint();
    const int hit = flow.HitTestNode(at);
    CGraphNode* node = hit > 1 ? flow.FindNode(hit) : nullptr;
    // The document is marked modified only by a drop that changed something.
    if (hit && hit == flow.m_nMainImageID)
    {
        // A drop on the main image object resets its crop before loading; only a successful load
        // marks the document modified.
        doc->ResetMainImageCrop();
        if (doc->LoadMainImage(*path, 0))
            doc->SetModifiedFlag(TRUE);
        return 1;
    }
    if (node && node->m_nType == NODE_INPUT)
    {
        // An input object is marked modified, its transform is reset, and its file is replaced by
        // the dropped one.
        doc->SetModifiedFlag(TRUE);
        if (auto* image = dynamic_cast<CGraphInput*>(node))
            image->ResetTransform();
        node->m_Params.SetLabel(1, *path);
        flow.SetChanged();
        FinishAdding(0, true);
        return 1;
    }
    if (node && node->m_nType == NODE_RUNEX)
    {
        doc->SetModifiedFlag(TRUE);
        if (auto* runEx = dynamic_cast<CGraphRunEx*>(node))
            runEx->SetDroppedFile(*path);
        flow.SetChanged();
        // As with a desktop drop, a run-ex object gets panels flag 1 and an unconditional preview
        // run.
        flow.Checkpoint();
        doc->UpdatePanels(1);
        RedrawNow();
        doc->ProcessPreview();
        return 1;
    }
    // Elsewhere a new image object goes at the cursor less 50,25; if it fails, nothing changes.
    if (!flow.AddImageNode(*path, at.x - 50, at.y - 25))
        return 1;
    doc->SetModifiedFlag(TRUE);
    FinishAdding(0, true);
    return 1;
}

// Double-click adding and the document's placement points

void CImageConnectionView::AddObjectFromPanel(int type, const CString& pluginPath)
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc || !m_hWnd)
        return;
    CGraphMaster& flow = doc->m_Flow;
    m_nMode = kModeNormal;
    CRect visible;
    GetClientRect(&visible);
    // The visible area in workspace coordinates, so the engine can place the new object within
    // view.
    visible.OffsetRect(m_nScrollX, m_nScrollY);
    const int id = flow.InsertNodeAfterSelection(type, this, visible);
    CGraphNode* node = id ? flow.FindNode(id) : nullptr;
    if (!node)
        return;
    // The plug-in is attached only after the engine has made the object.
    if (type == kPluginKind)
        node->AttachPlugin(pluginPath);
    // The new object is selected and shown before the undo step is taken.
    doc->SelectAndShowObject(flow.m_nSelectedID);
    doc->SetModifiedFlag(TRUE);
    FinishAdding(0, true);
}

void CImageConnectionView::ImportComponentAtCenter(const CString& path)
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // With a client 800 wide and scroll 100,40, the component goes at 400 - 100 + 100 = 400 and 50
    // + 40 = 90.
    doc->m_Flow.ImportComponent(path, client.left + client.Width() / 2 - 100 + m_nScrollX,
                                client.top + 50 + m_nScrollY);
    doc->UpdatePanels(0);
    doc->UpdateStatusCounts();
    RunPreviewIfChanged();
    Invalidate(FALSE);
}

CPoint CImageConnectionView::GetPastePoint() const
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    CRect client;
    GetClientRect(&client);
    // Inside the client, the paste point is 50 up and left of the cursor in workspace terms;
    // otherwise it is 100,50 from the visible corner.
    if (client.PtInRect(CPoint(pt.x, pt.y)))
        return CPoint(pt.x + m_nScrollX - 50, pt.y + m_nScrollY - 50);
    return CPoint(m_nScrollX + 100, m_nScrollY + 50);
}

CPoint CImageConnectionView::GetInsertPoint() const
{
    CRect client;
    GetClientRect(&client);
    // The point is a third across and half way down the visible area: a 900 x 600 client at scroll
    // 0,0 gives 300,300.
    return CPoint(client.Width() / 3 + m_nScrollX, client.Height() / 2 + m_nScrollY);
}

// Context menus

UINT CImageConnectionView::ContextMenuId() const
{
    CGlowFurnaceDoc* doc = GetDocument();
    // Menus are chosen by priority: crop session, live mask editor, open group, then the normal
    // menu.
    if (m_pCropWindow || IsCropEditing())
        return 309;
    if (doc && doc->m_pMaskEditor && ::IsWindow(doc->m_pMaskEditor->GetSafeHwnd()))
        return 308;
    if (doc && doc->m_Flow.m_nOpenGroup > 0)
        return 293;
    return 290;
}

POINT CImageConnectionView::ContextMenuPoint(POINT point, const CWnd* window)
{
    // (-1, -1) is what the keyboard's menu key sends; the menu then opens 5,5 inside the window's
    // client corner, in screen coordinates.
    if (point.x == -1 && point.y == -1 && window && window->GetSafeHwnd())
    {
        POINT corner{0, 0};
        ::ClientToScreen(window->GetSafeHwnd(), &corner);
        return POINT{corner.x + 5, corner.y + 5};
    }
    return point;
}

LRESULT CImageConnectionView::OnContextMenuMessage(WPARAM, LPARAM lParam)
{
    // GET_X_LPARAM keeps the sign, so (-1, -1) and negative coordinates on other screens come
    // through.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ShowContextMenu(ContextMenuId(), point, this, FALSE);
    return 0;
}

UINT CImageConnectionView::ShowContextMenu(UINT menuId, POINT point, CWnd* window, BOOL returnCommand)
{
    const POINT at = ContextMenuPoint(point, window);
    CMenu menu;
    if (!menu.LoadMenu(menuId))
        return 0;
    // Only the resource's first sub-menu is shown.
    HMENU popup = ::GetSubMenu(menu.m_hMenu, 0);
    // The owner, the frame when there is one, receives the chosen command.
    CWnd* owner = MainFrameWnd();
    if (!popup || !owner)
        return 0;
    if (returnCommand)
        return CPopupBar::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, owner);
    CPopupBar::TrackPopupMenu(popup, 0, at.x, at.y, owner);
    return 0;
}

// Commands

void CImageConnectionView::OnHandTool()
{
    m_nMode = kModeHand;
}

void CImageConnectionView::OnNormalMode()
{
    m_nMode = kModeNormal;
    // Switching mode applies any open mask or crop edit; both calls return at once when none is
    // open.
    EndMaskEditing(FALSE);
    EndCropEditing(FALSE);
}

void CImageConnectionView::OnTearMode()
{
    m_nMode = kModeTear;
    EndMaskEditing(FALSE);
    EndCropEditing(FALSE);
}

void CImageConnectionView::OnShowMainFlow()
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    // Leaving the group goes with selecting tab 0; entering one selects tab 1.
    doc->m_Flow.LeaveGroup();
    if (IViewFrame* frame = Frame())
        frame->SelectTab(0);
    doc->UpdatePanels(0);
    SetFocus();
    Invalidate(FALSE);
}

void CImageConnectionView::OnShowInsideGroup()
{
    CGlowFurnaceDoc* doc = GetDocument();
    // A current group of 0 means there is none to enter.
    if (!doc || !doc->m_Flow.m_nCurrentGroup)
        return;
    doc->m_Flow.EnterGroup(doc->m_Flow.m_nCurrentGroup);
    if (IViewFrame* frame = Frame())
        frame->SelectTab(1);
    doc->UpdatePanels(0);
    SetFocus();
    Invalidate(FALSE);
}

void CImageConnectionView::OnFinishMaskEditing()
{
    EndMaskEditing(FALSE);
}

void CImageConnectionView::OnApplyCrop()
{
    EndCropEditing(FALSE);
}

void CImageConnectionView::OnCancelCrop()
{
    EndCropEditing(TRUE);
}

void CImageConnectionView::OnResetCrop()
{
    // The crop editor resets its own values.
    if (m_pCropWindow && ::IsWindow(m_pCropWindow->GetSafeHwnd()))
        m_pCropWindow->SendMessage(WM_COMMAND, cmd::kCropResetAll, 0);
}

void CImageConnectionView::OnFindNextCommand()
{
    FindNext();
}

void CImageConnectionView::OnClearSearch()
{
    if (IViewFrame* frame = Frame())
    {
        frame->SetFindText(CString());
        frame->SetPanelSearchText(CString(), 1);
    }
    // Clearing the search also hides the search pointer.
    if (CGraphMaster* flow = GetFlow())
        flow->ShowPointer() = 0;
    Invalidate(FALSE);
}

void CImageConnectionView::OnWhiteBackground()
{
    m_bWhiteBackground = !m_bWhiteBackground;
    Invalidate(FALSE);
}

void CImageConnectionView::OnAutoBump()
{
    // The setting is written to the profile, so it outlasts the session.
    m_bAutoBump = m_bAutoBump ? 0 : 1;
    WriteProfileInt(u"Settings", u"AutoBump", m_bAutoBump);
}

void CImageConnectionView::OnUpdateHandTool(CCmdUI* ui)
{
    ui->SetCheck(m_nMode == kModeHand);
}

void CImageConnectionView::OnUpdateNormalMode(CCmdUI* ui)
{
    ui->SetCheck(m_nMode == kModeNormal);
}

void CImageConnectionView::OnUpdateTearMode(CCmdUI* ui)
{
    ui->SetCheck(m_nMode == kModeTear);
}

void CImageConnectionView::OnUpdateShowInsideGroup(CCmdUI* ui)
{
    CGraphMaster* flow = GetFlow();
    // Enabled only when there is a current group and none is open.
    ui->Enable(flow && flow->m_nCurrentGroup && !flow->m_nOpenGroup);
}

void CImageConnectionView::OnUpdateWhiteBackground(CCmdUI* ui)
{
    ui->SetCheck(m_bWhiteBackground);
}

void CImageConnectionView::OnUpdateAutoBump(CCmdUI* ui)
{
    ui->SetCheck(m_bAutoBump);
}

void CImageConnectionView::OnUpdateFindBox(CCmdUI* ui)
{
    // The find box stays enabled in every state.
    ui->Enable(TRUE);
}
