// The document's virtual-effect commands: wrapping the flow into one Virtual
// Effect object, saving and opening ".vfbox" files, inserting, importing,
// exporting and unwrapping effects, and the Parameters Group entry points.

#include "document/GlowFurnaceDoc.h"

#include "document/DocumentSeams.h"
#include "flow/GraphConstants.h"
#include "objects/common/UserData.h"
#include "objects/virtual/GraphVirtualDevice.h"
#include "platform/base/Exceptions.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <memory>

namespace
{
// Shown when the flow has two objects or fewer. CreateVirtualEffect and OnExportAsVirtualEffect
// take that as nothing beyond input and output.
constexpr const char16_t* kProjectEmpty =
    u"Project is empty\nYou didn't create any project yet. Virtual Effect wraps the flow into stand-alone "
    u"effect file "
    u"that can be reused but you need to have more than just input and output.";
constexpr const char16_t* kBoxInBox = u"Box Inside a Box\nThis Project already has a VFBOX and you are "
                                      u"trying to wrapping it inside another VFBOX.\nThis "
                                      u"isn't a very good idea... Continue Warpping?";
constexpr const char16_t* kNothingToExport =
    u"Nothing to export\nYou are trying to wrap project that contains a single Virtual Effect into another "
    u"Virtual "
    u"Effect. You need to unwrap the Virtual Effect first, then export it as VFBOX.";
constexpr const char16_t* kDifferentPassKey =
    u"Different Pass-Key\nThe Virtual Effect was locked by its author with a pass-key to prevent editing. "
    u"You need to "
    u"have the same pass-key in General Settings to be able to unwrap the VFbox.";
constexpr const char16_t* kUnwrapping = u"Virtual Effect Unwrapping\nThe Virtual Effect will be unwrapped "
                                        u"into a new project. Your current project will be "
                                        u"closed and you may be asked to Save changes";
constexpr const char16_t* kSaveFailed =
    u"Your Windows account has Restricted Privileges\nYou cannot write a file to the destination folder.";
constexpr const char16_t* kNotCreated = u"Virtual Effect not created\nThe effect could not be written to a "
                                        u"temporary file, so your project was left as it "
                                        u"is.";
constexpr const char16_t* kVfboxModeTitle =
    u"VFBOX Mode: Use 'Save Project' to directly Wrap and Save VFBOX file.";
constexpr const char16_t* kVfboxFilter = u"Glow-Furnace Virtual Effect (*.vfbox)|*.vfbox||";

// Deletes a file through its UTF-8 path and does not report a failed delete. An empty path, as
// left by an editor that wrote no temporary file, is skipped.
void RemoveFile(const CString& path)
{
    if (!path.IsEmpty())
        std::remove(path.ToUtf8().c_str());
}

// The type tag is checked before dynamic_cast, so a null node, or a node of another type, yields
// null.
CGraphVirtualDevice* AsEffect(CGraphNode* node)
{
    return node && node->m_nType == NODE_VIRTUALDEVICE ? dynamic_cast<CGraphVirtualDevice*>(node) : nullptr;
}
} // namespace

// Returns the effect only when the flow holds exactly three objects: the main image, the output
// and one virtual effect. Any other count, or a third object of another type, gives null.
CGraphVirtualDevice* CGlowFurnaceDoc::GetOnlyVirtualEffect() const
{
    if (m_Flow.GetNodeCount() != 3)
        return nullptr;
    for (CGraphNode* node : m_Flow.m_Nodes)
    {
        if (node && node->m_nID != m_Flow.m_nMainImageID && node->m_nID != m_Flow.m_nOutputID)
            return AsEffect(node);
    }
    return nullptr;
}

// --- The modal steps ---

void CGlowFurnaceDoc::BrowseVirtualEffect(CGraphVirtualDevice& effect)
{
    effect.BrowseAndLoad();
}

namespace
{
// The virtual-effect editor through the windows' table (none registered: cancelled).
INT_PTR RunVirtualEffectEditor(CGlowFurnaceDoc& doc, VirtualEffectEdit& edit)
{
    // With no editor registered, the run counts as cancelled, so callers that wait for IDOK do
    // nothing.
    const auto& run = GetDocumentDialogs().runVirtualEffectEditor;
    return run ? run(doc, edit) : IDCANCEL;
}

// The choice about the image files an effect uses, asked only when it uses any:
// FALSE when cancelled; embed 1 when copies go into the file.
BOOL AskEmbedTextures(CGlowFurnaceDoc& doc, int id, int& embed)
{
    // When the effect uses no image files, nothing is asked: embed stays 0 and the answer is TRUE.
    // Otherwise the last choice, kept under "EmbeddedImageVF", is offered first and stored again
    // once accepted. Only choice 1 embeds.
    embed = 0;
    CStringArray textures;
    if (doc.m_Flow.GetVirtualEffectTextures(id, textures) < 1)
        return TRUE;
    int choice = GetProfileInt(u"Settings", u"EmbeddedImageVF", 0);
    const auto& ask = GetDocumentDialogs().askTextureChoice;
    if (!ask || !ask(textures, choice))
        return FALSE;
    WriteProfileInt(u"Settings", u"EmbeddedImageVF", choice);
    embed = choice == 1 ? 1 : 0;
    return TRUE;
}
} // namespace

// --- Wrapping ---

void CGlowFurnaceDoc::OnCreateVirtualEffect()
{
    CreateVirtualEffect(1);
}

// Wraps the whole flow into one virtual effect through the editor's temporary file, then replaces
// the flow with main image, effect, output. A flow that already is one effect only has it selected
// and returns TRUE, which lets SaveVirtualEffect save it. With rerun 1, the preview is also
// refitted and run again.
BOOL CGlowFurnaceDoc::CreateVirtualEffect(int rerun)
{
    if (m_Flow.GetNodeCount() <= 2)
    {
        AskDocumentMessage(kProjectEmpty, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (CGraphVirtualDevice* only = GetOnlyVirtualEffect())
    {
        m_Flow.m_nSelectedID = only->m_nID;
        UpdateStatusCounts();
        return TRUE;
    }
    // Each nested effect is selected in turn and asked about. The first answer other than yes
    // stops the wrap.
    for (INT_PTR i = 0; i < m_Flow.m_Nodes.GetSize(); ++i)
    {
        CGraphNode* node = m_Flow.m_Nodes[i];
        if (!AsEffect(node) || node->m_nID == m_Flow.m_nMainImageID || node->m_nID == m_Flow.m_nOutputID)
            continue;
        m_Flow.m_nSelectedID = node->m_nID;
        UpdateStatusCounts();
        if (AskDocumentMessage(kBoxInBox, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    }
    // Leaves any open group and shows tab 0 ("Main Flow") before the editor opens.
    m_Flow.LeaveGroup();
    if (m_pFrame)
        m_pFrame->SelectTab(0);

    VirtualEffectEdit dialog;
    dialog.createMode = 1;
    if (RunVirtualEffectEditor(*this, dialog) != IDOK)
    {
        // A cancelled editor may still have left a temporary file, so it is deleted.
        RemoveFile(dialog.tempPath);
        return FALSE;
    }
    if (!dialog.tempWritten || dialog.tempPath.IsEmpty())
    {
        // Nothing to read the effect from: the user's flow stays as it is.
        RemoveFile(dialog.tempPath);
        AskDocumentMessage(kNotCreated, MB_OK | MB_ICONWARNING);
        return FALSE;
    }

    gf::WaitCursor wait;
    m_Flow.Stop();
    // The effect reads its file before the flow is replaced, so a file that does
    // not read back leaves the user's flow.
    const int nextId = m_Flow.m_nNextID;
    // The id counter is put back after CreateNode, so the trial node uses up no id. made owns the
    // node until the effect is known to load, and frees it on every early return.
    std::unique_ptr<CGraphNode> made(m_Flow.CreateNode(NODE_VIRTUALDEVICE, 1));
    m_Flow.m_nNextID = nextId;
    CGraphVirtualDevice* effect = AsEffect(made.get());
    bool loaded = false;
    if (effect)
    {
        try
        {
            effect->LoadFile(dialog.tempPath);
            // The effect counts as loaded only when its inner flow has more than the two objects
            // of input and output.
            loaded = effect->m_Flow.GetNodeCount() > 2;
        }
        catch (const CException&)
        {
            loaded = false;
        }
    }
    RemoveFile(dialog.tempPath);
    if (!loaded)
    {
        AskDocumentMessage(kNotCreated, MB_OK | MB_ICONWARNING);
        return FALSE;
    }

    // Only now is the old flow cleared, with the monitor lock id reset alongside it. Ownership of
    // the node then passes to the flow through AddNode.
    m_Flow.NewFlow();
    m_nMonitorLockId = 0;
    made.release();
    // The id is taken from the counter after NewFlow. The effect is placed at (150, 100), and both
    // links use port 1.
    effect->m_nID = ++m_Flow.m_nNextID;
    effect->m_nX = 150;
    effect->m_nY = 100;
    m_Flow.AddNode(effect);
    m_Flow.Connect(m_Flow.m_nMainImageID, effect->m_nID, 1);
    m_Flow.Connect(effect->m_nID, m_Flow.m_nOutputID, 1);
    m_Flow.m_nSelectedID = effect->m_nID;
    UpdateStatusCounts();
    RefreshAfterFlowChange();
    if (rerun && IsMainImageValid())
    {
        ZoomFitPreviews();
        ProcessPreview();
    }
    return TRUE;
}

// --- Saving and opening ".vfbox" files ---

void CGlowFurnaceDoc::SaveVirtualEffect(CString& path)
{
    // A wrap the user cancelled (or refused) leaves nothing to save: an effect that
    // merely happens to be selected in a larger flow is not the flow.
    if (!CreateVirtualEffect(0))
        return;
    // After a wrap, whether new or of an effect already alone, the selected object is the effect
    // to save.
    CGraphVirtualDevice* effect = AsEffect(m_Flow.GetSelectedNode());
    if (!effect)
        return;
    int embed = 0;
    if (!AskEmbedTextures(*this, effect->m_nID, embed))
        return;
    // An existing file is not written over silently: the save dialog opens on it. path is updated
    // to the file chosen, and the caller sees the change through the reference.
    if (FileExists(path))
    {
        FileNameQuestion question;
        question.title = u"Export Virtual Device";
        question.filter = kVfboxFilter;
        question.defExt = u"*.vfbox";
        question.initialName = path;
        if (!AskFileName(question))
            return;
        path = question.path;
    }
    // A successful save clears the modified flag. Either way, the preview is refitted and run
    // again, and the Quick Access title line is emptied.
    if (effect->SaveFile(path, embed))
        SetModifiedFlag(FALSE);
    else
        AskDocumentMessage(kSaveFailed, MB_OK | MB_ICONWARNING);
    if (IsMainImageValid())
    {
        ZoomFitPreviews();
        ProcessPreview();
    }
    if (m_pFrame)
        m_pFrame->SetQuickAccessTitle(CString());
}

// Replaces the document's flow with the flow of a .vfbox file. The flow is cleared before the file
// is opened, so a file that cannot be opened leaves it empty. The header and parameters read are
// dropped, and anything the reader throws reaches the caller. Finally the image check is flagged
// to follow.
void CGlowFurnaceDoc::LoadVirtualEffectFlow(const CString& path)
{
    m_Flow.Stop();
    m_Flow.NewFlow();
    m_nMonitorLockId = 0;
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return;
    CArchive ar(&file, CArchive::load, 4096);
    CGraphParameter params;
    VfboxHeader header;
    CGraphVirtualDevice::SerializeVfbox(ar, m_Flow, params, header, 0);
    m_bCheckImagesPending = 1;
}

// The pass key in the header decides the outcome. A refused or unreadable file only sets
// m_bOpenRefused. A locked effect becomes one object in an untitled document. An unlocked one is
// read a second time, now as the document's own flow.
void CGlowFurnaceDoc::OpenVirtualEffectFile(const CString& path)
{
    // The file is read into a scratch effect first: a file that is missing, is no
    // effect or is damaged is reported and the document stays as it was.
    int unlocked = 0;
    try
    {
        gf::WaitCursor wait;
        CFile file;
        if (!file.Open(path, CFile::modeRead))
        {
            ReportSaveLoadException(path, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
            m_bOpenRefused = true;
            return;
        }
        CArchive ar(&file, CArchive::load, 4096);
        CGraphVirtualDevice scratch;
        VfboxHeader header;
        if (!CGraphVirtualDevice::SerializeVfbox(ar, scratch.m_Flow, scratch.m_Params, header, 0))
        {
            m_bOpenRefused = true;
            return; // refused for its magic, and told so
        }
        scratch.SetPassKey(header.passKey);
        unlocked = scratch.CheckPassKey();
    }
    catch (const CException& e)
    {
        ReportSaveLoadException(path, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        m_bOpenRefused = true;
        return;
    }
    if (!unlocked)
    {
        // A locked effect is used as one object, never opened for editing.
        SetTitle(u"Untitled");
        m_strPathName.Empty();
        AddVirtualEffectObject(path);
        GoToSelectedObject(0);
        SetModifiedFlag(TRUE);
        return;
    }
    // For an unlocked effect, the flow is loaded and then the main image is recreated, with the
    // default image loaded when none is valid. History starts last. The file becomes both the path
    // name and m_strEffectPath, and the document is marked modified.
    LoadVirtualEffectFlow(path);
    if (m_pFrame)
        m_pFrame->SetQuickAccessTitle(kVfboxModeTitle);
    m_Flow.RecreateMainImage();
    UpdateStatusCounts();
    RefreshAfterFlowChange();
    if (!IsMainImageValid())
        LoadDefaultMainImage();
    ZoomFitPreviews();
    m_Flow.StartHistory();
    SetModifiedFlag(TRUE);
    SetPathName(path);
    m_strEffectPath = path;
}

// --- Inserting, importing and exporting single effects ---

BOOL CGlowFurnaceDoc::AddVirtualEffectObject(const CString& path)
{
    // Returns FALSE only for a missing file or a node that was not made. A load that throws is
    // reported with a message, yet the object stays in the flow, selected, and TRUE is returned.
    if (!FileExists(path))
        return FALSE;
    m_Flow.Stop();
    CGraphVirtualDevice* effect = AsEffect(m_Flow.CreateNode(NODE_VIRTUALDEVICE, 1));
    if (!effect)
        return FALSE;
    effect->m_nY = 100;
    m_Flow.AddNode(effect);
    {
        gf::WaitCursor wait;
        try
        {
            effect->LoadFile(path);
        }
        catch (const CException&)
        {
            AskDocumentMessage(u"Failed to open document.", MB_OK);
        }
    }
    m_bCheckImagesPending = 1;
    m_Flow.m_nSelectedID = effect->m_nID;
    UpdatePanels(0);
    UpdateStatusCounts();
    return TRUE;
}

void CGlowFurnaceDoc::OnImportFromVfbox()
{
    m_Flow.Stop();
    // The id counter and selection are taken before the node is added, so a file refused by the
    // browse is undone completely: the node is deleted and the counter and selection restored.
    const int nextId = m_Flow.m_nNextID, selected = m_Flow.m_nSelectedID;
    CGraphVirtualDevice* effect = AsEffect(m_Flow.CreateNode(NODE_VIRTUALDEVICE, 1));
    if (!effect)
        return;
    effect->m_nX = 150;
    effect->m_nY = 100;
    m_Flow.AddNode(effect);
    {
        gf::WaitCursor wait;
        BrowseVirtualEffect(*effect);
    }
    if (effect->m_bLoadRefused)
    {
        // The chosen file was refused (and told so): the flow stays as it was.
        m_Flow.DeleteNode(effect->m_nID);
        m_Flow.m_nNextID = nextId;
        m_Flow.m_nSelectedID = selected;
        UpdateAllViews(nullptr);
        return;
    }
    m_Flow.m_nSelectedID = effect->m_nID;
    m_bCheckImagesPending = 1;
    GoToSelectedObject(0);
    UpdatePanels(0);
    UpdateStatusCounts();
}

void CGlowFurnaceDoc::OnExportToVfbox()
{
    // Only a selected virtual effect is exported. The dialog starts in the "VFBOX" folder that
    // CreateFolder returns under the user data, and the folder finally chosen is stored as
    // "outPathVirtual".
    CGraphVirtualDevice* effect = AsEffect(m_Flow.GetSelectedNode());
    if (!effect)
        return;
    int embed = 0;
    if (!AskEmbedTextures(*this, effect->m_nID, embed))
        return;
    const CString folder = CUserData(CString(u"GlowFurnace"), 0).CreateFolder(CString(u"VFBOX"));
    FileNameQuestion question;
    question.title = u"Export Virtual Device";
    question.filter = kVfboxFilter;
    question.defExt = u"*.vfbox";
    question.initialName = u"untitled";
    question.initialFolder = folder;
    if (!AskFileName(question))
        return;
    const CString path = question.path;
    gf::WaitCursor wait;
    WriteProfileString(u"Document", u"outPathVirtual", gf::PathFolder(path));
    effect->SaveFile(path, embed);
}

void CGlowFurnaceDoc::OnExportAsVirtualEffect()
{
    // Uses the same guards as CreateVirtualEffect, except that a flow already wrapped as one
    // effect is refused. The editor opens in neither create nor group mode, and panels and views
    // are refreshed whatever it returns.
    if (m_Flow.GetNodeCount() <= 2)
    {
        AskDocumentMessage(kProjectEmpty, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (GetOnlyVirtualEffect())
    {
        AskDocumentMessage(kNothingToExport, MB_OK | MB_ICONINFORMATION);
        return;
    }
    VirtualEffectEdit dialog;
    RunVirtualEffectEditor(*this, dialog);
    UpdatePanels(1);
    UpdateAllViews(nullptr);
}

// --- Unwrapping ---

void CGlowFurnaceDoc::OnUnwrapVirtualEffect()
{
    // Unwraps the selected effect into the document's flow: it is saved without embedded images to
    // a freshly named temporary file, which is loaded back. Once made, that file is deleted on
    // every path. The effect's pass key must match the user's setting.
    CGraphVirtualDevice* effect = AsEffect(m_Flow.GetSelectedNode());
    if (!effect)
        return;
    if (!effect->CheckPassKey())
    {
        AskDocumentMessage(kDifferentPassKey, MB_OK | MB_ICONWARNING);
        return;
    }
    const BOOL exchange = IsExternalImageMode();
    // The whole flow is replaced, so the user is told and SaveModified can cancel. This is skipped
    // when the effect is the flow's only object besides input and output, or when the document is
    // in external image mode.
    if (effect != GetOnlyVirtualEffect() && !exchange)
    {
        AskDocumentMessage(kUnwrapping, MB_OK | MB_ICONINFORMATION);
        if (!SaveModified())
            return;
    }
    // The host output path is kept across the reload and restored in external image mode.
    // Otherwise the document becomes Untitled with no path.
    const CString hostOutput = m_strHostOutputPath;
    gf::WaitCursor wait;
    const CString temp = gf::CreateTempFile(u"gf-effect-", u".vfbox");
    if (temp.IsEmpty())
    {
        AskDocumentMessage(u"error", MB_OK);
        return;
    }
    if (!effect->SaveFile(temp, 0))
    {
        RemoveFile(temp);
        return;
    }
    try
    {
        LoadVirtualEffectFlow(temp);
    }
    catch (const CException& e)
    {
        RemoveFile(temp);
        ReportSaveLoadException(temp, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return;
    }
    RemoveFile(temp);
    m_Flow.RecreateMainImage();
    UpdateStatusCounts();
    RefreshAfterFlowChange();
    ZoomFitPreviews();
    if (IsMainImageValid())
        ProcessPreview();
    m_Flow.StartHistory();
    SetModifiedFlag(TRUE);
    if (exchange)
        m_strHostOutputPath = hostOutput;
    else
    {
        SetTitle(u"Untitled");
        m_strPathName.Empty();
    }
}

// --- The Parameters Group ---

void CGlowFurnaceDoc::AddParametersGroupObject()
{
    m_Flow.Stop();
    // The new group object goes to workspace position (440, 200), and the checkpoint is taken
    // after it is placed and selected.
    m_Flow.AddNodeAt(NODE_VFBOXPARAMS, 440, 200, nullptr);
    GoToSelectedObject(0);
    m_Flow.Checkpoint();
    UpdatePanels(0);
    UpdateStatusCounts();
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::AddParameterToGroup(int id, int index)
{
    // Opens the editor in group mode on object id, with the index of the parameter to add. The
    // document is marked modified and the preview rerun only when objects took values; panels and
    // views are refreshed either way.
    VirtualEffectEdit dialog;
    dialog.groupMode = 1;
    dialog.objectId = id;
    dialog.paramIndex = index;
    RunVirtualEffectEditor(*this, dialog);
    if (dialog.valuesApplied)
    {
        // Objects took values set in the editor: the flow's result changed.
        SetModifiedFlag(TRUE);
        ProcessPreview();
    }
    UpdatePanels(1);
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnEditParametersGroup()
{
    EditParametersGroup();
}

void CGlowFurnaceDoc::EditParametersGroup()
{
    // Works as AddParameterToGroup does, but on the selected object and with no parameter added,
    // since paramIndex stays -1.
    VirtualEffectEdit dialog;
    dialog.groupMode = 1;
    dialog.objectId = m_Flow.m_nSelectedID;
    RunVirtualEffectEditor(*this, dialog);
    if (dialog.valuesApplied)
    {
        // Objects took values set in the editor: the flow's result changed.
        SetModifiedFlag(TRUE);
        ProcessPreview();
    }
    UpdatePanels(1);
    UpdateAllViews(nullptr);
}
