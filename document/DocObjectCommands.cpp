// The Objects and Groups menus of the document and the workspace's context
// menus, the navigation the Adjustment pane's buttons call, the View switches
// the document owns, the Tools and Help commands, the external-images check and
// the help page shown for the preview.
//
// Commands that act on one selected object refuse the Main Image and Output
// objects (ids 1 and 2). Commands that add, remove or regroup objects stop the
// flow's worker first; bypasses and view switches only flip flags the next run reads.

#include "document/GlowFurnaceDoc.h"

#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "platform/files/Programs.h"
#include "platform/ui/Sound.h"

#include <memory>

namespace
{
constexpr int kFirstPlainId = 3; // ids 1 and 2: the Main Image and Output objects
constexpr int kGroupRowsWithMask = 11, kGroupRowsWithoutMask = 9;

ISourceCodeGenerator* g_sourceCodeGenerator = nullptr;

void OpenWebPage(const char16_t* address)
{
    // Started directly, without a shell: the address is one argument whatever it holds.
    gf::StartProgram(CString(u"xdg-open"), {CString(address)});
}
} // namespace

void SetSourceCodeGenerator(ISourceCodeGenerator* generator)
{
    g_sourceCodeGenerator = generator;
}

ISourceCodeGenerator* GetSourceCodeGenerator()
{
    return g_sourceCodeGenerator;
}

// --- Facts for the update rules ---

BOOL CGlowFurnaceDoc::IsMainImageValid() const
{
    return m_MainImage.IsValid() && m_MainImage.GetWidth() > 0 && m_MainImage.GetHeight() > 0;
}

int CGlowFurnaceDoc::CountMultiSelected() const
{
    CRect area;
    return m_Flow.GetMultiSelectionRect(area) - 1;
}

// --- Bypass ---

void CGlowFurnaceDoc::OnBypassObject()
{
    // Id 0 (nothing selected) fails this test as well as the Main Image and Output.
    if (m_Flow.m_nSelectedID < kFirstPlainId)
        return;
    // A plain id can still yield no node, so the node is checked before its flag flips.
    CGraphNode* node = m_Flow.GetSelectedNode();
    if (!node)
        return;
    // Only the flag flips, so calling this twice restores the object; the preview run below is
    // what reads the new state.
    node->m_bBypass = !node->m_bBypass;
    UpdatePanels(1);
    UpdateAllViews(nullptr);
    ProcessPreview();
}

void CGlowFurnaceDoc::OnBypassSelection()
{
    // BypassNodes takes an id and a mode: here no id and mode 3; the After, Before and Remove All
    // commands differ only in passing modes 2, 1 and 0.
    m_Flow.BypassNodes(0, 3);
    UpdatePanels(1);
    UpdateAllViews(nullptr);
    ProcessPreview();
}

void CGlowFurnaceDoc::OnBypassAfter()
{
    // Only id 0 is refused here, so the Main Image or Output can be the object the bypass is
    // counted from.
    if (!m_Flow.m_nSelectedID)
        return;
    m_Flow.BypassNodes(m_Flow.m_nSelectedID, 2);
    UpdatePanels(1);
    UpdateAllViews(nullptr);
    ProcessPreview();
}

void CGlowFurnaceDoc::OnBypassBefore()
{
    if (!m_Flow.m_nSelectedID)
        return;
    m_Flow.BypassNodes(m_Flow.m_nSelectedID, 1);
    UpdatePanels(1);
    UpdateAllViews(nullptr);
    ProcessPreview();
}

void CGlowFurnaceDoc::OnRemoveAllBypasses()
{
    m_Flow.BypassNodes(0, 0);
    UpdatePanels(1);
    UpdateAllViews(nullptr);
    ProcessPreview();
}

// --- Delete, reset, size and beams ---

void CGlowFurnaceDoc::OnDeleteObject()
{
    // While a long process is busy the command only beeps and leaves the flow untouched.
    if (m_Flow.IsLongProcessBusy())
    {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    // Mode 0 deletes the selection; OnDeleteFromGroup passes mode 1 instead.
    m_Flow.DeleteSelection(0);
    // The checkpoint is taken after the change, so the deletion is recorded as one step.
    m_Flow.Checkpoint();
    UpdateStatusCounts();
    // The selected object may just have been deleted, so the selection falls back to the Main
    // Image.
    m_Flow.m_nSelectedID = m_Flow.m_nMainImageID;
    m_Flow.m_bSearchMark = 0;
    UpdatePanels(1);
    // The preview reruns only when the flow reports a change, so deleting nothing starts no run.
    if (m_Flow.IsChanged())
        ProcessPreview();
}

void CGlowFurnaceDoc::OnResetObject()
{
    if (m_Flow.IsLongProcessBusy())
    {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    m_Flow.ResetSelection();
    m_Flow.Checkpoint();
    UpdateStatusCounts();
    m_Flow.m_bSearchMark = 0;
    UpdatePanels(1);
    if (m_Flow.IsChanged())
        ProcessPreview();
}

void CGlowFurnaceDoc::OnDeleteFromGroup()
{
    if (m_Flow.IsLongProcessBusy())
    {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    m_Flow.DeleteSelection(1);
    m_Flow.Checkpoint();
    if (m_Flow.IsChanged())
        ProcessPreview();
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnRestoreBoxSize()
{
    if (m_Flow.m_nSelectedID < kFirstPlainId)
        return;
    CGraphNode* node = m_Flow.GetSelectedNode();
    if (!node)
        return;
    // A fresh object of the type shows what the defaults are; it never enters the flow.
    std::unique_ptr<CGraphNode> model(m_Flow.CreateNode(node->m_nType, 0));
    // If no object of the type can be created, the box keeps its size and colours; the views still
    // refresh.
    if (model)
    {
        node->m_nWidth = model->m_nWidth;
        node->m_nHeight = model->m_nHeight;
        node->m_strKeyword = model->m_strKeyword;
        node->m_clrBox = model->m_clrBox;
        node->m_clrText = model->m_clrText;
    }
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnConnectWithBeams()
{
    if (CGraphNode* node = m_Flow.GetSelectedNode())
        node->m_bBeams = node->m_bBeams == 1 ? 0 : 1;
    UpdateAllViews(nullptr);
}

// --- Groups ---

void CGlowFurnaceDoc::OnGroup()
{
    // Fewer than two selected objects make no group, and the worker is left running in that case.
    if (CountMultiSelected() < 2)
        return;
    m_Flow.Stop();
    m_Flow.GroupSelection();
    UpdatePanels(0);
    // Tab 1 is set to 1 when a group is current after the change, else 0.
    if (m_pFrame)
        m_pFrame->SetTabValue(1, m_Flow.m_nCurrentGroup ? 1 : 0);
    UpdateStatusCounts();
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnUngroup()
{
    if (!m_Flow.GetCurrentGroup())
        return;
    m_Flow.Stop();
    m_Flow.Ungroup();
    UpdatePanels(0);
    if (m_pFrame)
        m_pFrame->SetTabValue(1, m_Flow.m_nCurrentGroup ? 1 : 0);
    UpdateStatusCounts();
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnAddGroupMask()
{
    // Unlike the other group commands, this stops the worker even when no group is current.
    m_Flow.Stop();
    if (CGraphGroup* group = m_Flow.GetCurrentGroup())
    {
        group->m_bHasMask = group->m_bHasMask ? 0 : 1;
        group->m_Params.SetLastShown(group->m_bHasMask ? kGroupRowsWithMask : kGroupRowsWithoutMask);
    }
    UpdatePanels(1);
    UpdateAllViews(nullptr);
    ProcessPreview();
}

void CGlowFurnaceDoc::OnMinimizeToBlackBox()
{
    if (!m_Flow.GetCurrentGroup())
        return;
    m_Flow.Stop();
    // One command toggles: a minimized current group is expanded, any other is minimized.
    if (m_Flow.IsCurrentGroupMinimized())
        m_Flow.ExpandBlackBox();
    else
        m_Flow.MinimizeToBlackBox();
    UpdatePanels(0);
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnDeviceBox()
{
    if (!m_Flow.GetCurrentGroup())
        return;
    m_Flow.Stop();
    // A group that is already a device box is opened; any other current group is made into one.
    if (m_Flow.IsCurrentGroupDevice())
        m_Flow.OpenDeviceBox();
    else
        m_Flow.MakeDeviceBox(1);
    UpdatePanels(0);
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnRemoveFromGroup()
{
    if (CGraphNode* node = m_Flow.GetSelectedNode())
    {
        m_Flow.Stop();
        // Clearing the object's group can leave that group with no members, which
        // RemoveEmptyGroups then drops.
        node->m_nGroup = 0;
        m_Flow.RemoveEmptyGroups();
    }
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnMakeCircuitBoard()
{
    // Without a group to act on there is no step to undo; a checkpoint would only drop the redo steps.
    const CGraphGroup* group = m_Flow.GetCurrentGroup();
    // A minimized group is refused too, as in OnPullFromCircuitBoard.
    if (!group || group->m_bMinimized)
        return;
    m_Flow.Stop();
    m_Flow.MakeCircuitBoard();
    m_Flow.Checkpoint();
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnPullFromCircuitBoard()
{
    const CGraphGroup* group = m_Flow.GetCurrentGroup();
    if (!group || group->m_bMinimized)
        return;
    m_Flow.Stop();
    m_Flow.PullFromCircuitBoard();
    m_Flow.Checkpoint();
    UpdateAllViews(nullptr);
}

// --- Finding and navigation ---

void CGlowFurnaceDoc::OnFindFirstError()
{
    // The search mark is set only when the flow finds an error; the document's FindFirstError
    // below runs either way.
    if (m_Flow.FindFirstError())
        m_Flow.m_bSearchMark = 1;
    FindFirstError();
}

void CGlowFurnaceDoc::OnFindSelectedObject()
{
    GoToSelectedObject(1);
}

void CGlowFurnaceDoc::GoToSelectedObject(int flag)
{
    if (CGraphNode* node = m_Flow.GetSelectedNode())
    {
        m_Flow.m_bSearchMark = 1;
        UpdatePanels(0);
        // Only flag 1 fills the panel's search text; the views scroll for any flag.
        if (flag == 1 && m_pFrame)
        {
            CString search = node->m_strName;
            // These two types are searched by a fixed word rather than by the object's name.
            if (node->m_nType == NODE_RESIZE)
                search = u"resize";
            else if (node->m_nType == NODE_SHARPENINV)
                search = u"matrix";
            m_pFrame->SetPanelSearchText(search, 1);
        }
        for (IWorkspaceView* view : WorkspaceViews())
            view->ScrollToObject(node->m_nID, 1);
    }
    // The views refresh even when nothing is selected.
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::GoToOutputLink(int flag)
{
    if (!m_Flow.GetSelectedNode())
        return;
    // The first consumer (index 0) is followed; with no consumer the selection stays where it was.
    CGraphNode* consumer = m_Flow.GetConsumer(m_Flow.m_nSelectedID, 0);
    if (!consumer)
        return;
    m_Flow.m_nSelectedID = consumer->m_nID;
    GoToSelectedObject(flag);
}

void CGlowFurnaceDoc::GoToInputLink(int flag)
{
    CGraphNode* node = m_Flow.GetSelectedNode();
    // An input id that names no existing node leaves the selection unchanged.
    if (!node || !node->m_nInput1 || !m_Flow.FindNode(node->m_nInput1))
        return;
    m_Flow.m_nSelectedID = node->m_nInput1;
    GoToSelectedObject(flag);
}

int CGlowFurnaceDoc::SelectParametersGroup()
{
    const int id = m_Flow.FindParamsGroup();
    // 0 means no parameters group was found: the selection is left as it is and 0 is returned.
    if (!id)
        return 0;
    m_Flow.m_nSelectedID = id;
    UpdatePanels(0);
    return id;
}

// --- Running and the view switches ---

void CGlowFurnaceDoc::OnForceStop()
{
    m_Flow.Abort();
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnShowObjectIDs()
{
    m_bShowIDs = m_bShowIDs ? 0 : 1;
    // The document's flag and the flow's copy are kept equal on every toggle.
    m_Flow.m_bShowIds = m_bShowIDs;
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnShowTransparency()
{
    // The new setting reaches the images only through the preview run that follows.
    m_bShowTransparency = !m_bShowTransparency;
    ProcessPreview();
}

void CGlowFurnaceDoc::OnSplitOutputView()
{
    m_bSplitView = !m_bSplitView;
    // Without a usable main image the flag still flips, but no run is started.
    if (IsMainImageValid())
        ProcessPreview();
}

void CGlowFurnaceDoc::OnLargePreview()
{
    ToggleLargePreview();
}

// --- Tools and help ---

void CGlowFurnaceDoc::OnGeneralSettings()
{
    if (m_pShell)
        m_pShell->ShowSettings();
}

void CGlowFurnaceDoc::OnGenerateSourceCode()
{
    if (ISourceCodeGenerator* generator = GetSourceCodeGenerator())
        generator->ShowModal(this);
}

void CGlowFurnaceDoc::OnCheckExternalImages()
{
    CheckExternalImages(1);
}

void CGlowFurnaceDoc::OnOpenManual()
{
    if (m_pShell)
        m_pShell->OpenManual();
}

void CGlowFurnaceDoc::OnHomePage()
{
    OpenWebPage(kHomePageUrl);
}

void CGlowFurnaceDoc::OnResourcesWeb()
{
    OpenWebPage(kResourcesWebUrl);
}

void CGlowFurnaceDoc::ShowHelpTopic(const CString& topic)
{
    if (topic == m_strLastHelpTopic)
        return;
    CString page = topic;
    // The last four characters decide: "page.htm" and "page.html" are kept as they are, while
    // "intro" becomes "intro.htm".
    const CString tail = page.Right(4);
    if (tail != u".htm" && tail != u"html")
        page += u".htm";
    if (m_pFrame)
        m_pFrame->ShowHelp(page, CString(), CString(), 0);
    m_strLastHelpTopic = page;
}

void CGlowFurnaceDoc::CheckExternalImages(int flag)
{
    // Cleared first, so the finish handler that checks this flag does not repeat the check.
    m_bCheckImagesPending = 0;
    CStringArray files;
    CUIntArray states;
    const int missing = m_Flow.GetImageFileStates(files, states);
    // Flag 0 returns quietly when nothing is missing; flag 1 goes on to the list even then.
    if (flag == 0 && missing == 0)
        return;
    // Each file once, in the order first seen, with the state of its first use.
    CStringArray names;
    CUIntArray found;
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
    {
        bool seen = false;
        // Each file is compared with every name kept so far, so a file used by several objects is
        // listed once.
        for (INT_PTR j = 0; j < names.GetSize() && !seen; ++j)
            seen = names[j] == files[i];
        if (seen)
            continue;
        names.Add(files[i]);
        // A file with no matching state entry is given state 0.
        found.Add(i < states.GetSize() ? states[i] : 0u);
    }
    if (!m_pShell)
        return;
    CStringArray oldNames, newNames;
    // Cancelling, or choosing no replacement, leaves the flow as it is.
    if (m_pShell->CheckMissingImages(names, found, oldNames, newNames) != IDOK || oldNames.GetSize() == 0)
        return;
    m_Flow.ReplaceImagePaths(oldNames, newNames);
    m_Flow.SetChanged();
    UpdateAllViews(nullptr);
    ProcessPreview();
}
