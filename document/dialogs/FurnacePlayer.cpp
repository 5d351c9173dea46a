#include "document/dialogs/FurnacePlayer.h"

#include "document/GlowFurnaceDoc.h"
#include "document/dialogs/PlayerEditDlg.h"
#include "flow/GraphMaster.h"
#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "objects/common/UserData.h"
#include "objects/compose/compositing/GraphMask.h"
#include "objects/compose/sources/SourceHosts.h"
#include "objects/virtual/GraphVirtualDevice.h"
#include "objects/virtual/VfboxHeader.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/files/Programs.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Resource.h"
#include "resources/CommandIds.h"
#include "ui/controls/MultiControl.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
constexpr int kPlayerEndScroll = 8;
// Posted to the player: a Mini Editor closed from inside its own handling can be deleted now.
constexpr UINT kDeleteRetiredEditor = WM_APP + 0x167;
const char16_t* const kPlayerSection = u"Settings";
const char16_t* const kPlayerApp = u"GlowFurnace";

CString PlayerUserFolder(const char16_t* sub)
{
    return CUserData(CString(kPlayerApp), 0).CreateFolder(CString(sub));
}

std::filesystem::path PlayerFsPath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}
} // namespace

BEGIN_MESSAGE_MAP(CFurnacePlayer, CBlackDlg)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(CFurnacePlayer::kProgressMsg, OnProgressMessage)
ON_MESSAGE(WM_GRAPHNODE_REQUEST, OnGraphNodeRequest)
ON_MESSAGE(kDeleteRetiredEditor, OnDeleteRetired)
ON_COMMAND(cmd::kFinishMaskEditing, OnFinishMaskEditing)
ON_UPDATE_COMMAND_UI(cmd::kFinishMaskEditing, OnUpdateFinishMaskEditing)
END_MESSAGE_MAP()

CFurnacePlayer::CFurnacePlayer(CWnd* parent) : CBlackDlg(IDD, parent) {}

CFurnacePlayer::~CFurnacePlayer()
{
    // The flow goes first: its worker may still report to this window and read its main image.
    if (GetSafeHwnd())
        DestroyWindow();
    ShutDown();
}

void CFurnacePlayer::SetSourceImage(const BYTE* pixels, int width, int height, int is32)
{
    m_pSource = pixels;
    m_nSourceWidth = width;
    m_nSourceHeight = height;
    m_bSource32 = is32 ? 1 : 0;
}

void CFurnacePlayer::SetResultBuffer(BYTE* pixels, int width, int height)
{
    m_pResult = pixels;
    m_nResultWidth = width;
    m_nResultHeight = height;
}

BOOL CFurnacePlayer::BuildSourceBitmap(CQuickBitmap& bitmap) const
{
    if (!m_pSource || m_nSourceWidth <= 0 || m_nSourceHeight <= 0)
        return FALSE;
    if (m_bSource32)
        bitmap.SetFromBGRA(m_pSource, m_nSourceWidth, m_nSourceHeight);
    else
        bitmap.SetFromRGB24(m_pSource, m_nSourceWidth, m_nSourceHeight);
    return bitmap.IsValid();
}

BOOL CFurnacePlayer::OnInitDialog()
{
    CBlackDlg::OnInitDialog();

    m_wndPreview.CreateOver(this, CWndHandle(GetItem(kPreviewFrame)).Get());
    // The frame only marks the place; shown, it would paint over the preview.
    ShowItem(kPreviewFrame, SW_HIDE);
    CQuickBitmap source;
    if (BuildSourceBitmap(source) && m_wndPreview.GetSafeHwnd())
    {
        m_wndPreview.SetImage(&source, TRUE);
        m_dScale = m_wndPreview.m_dScale;
        m_bmpPreviewSource.CopyFrom(&m_wndPreview.m_bmpShown);
    }

    m_pFlow = std::make_unique<CGraphMaster>();
    m_pFlow->SetNotifyIds(kFinishedCmd, kAbortedCmd, kProgressMsg);

    m_pPanel = std::make_unique<CMultiControl>();
    m_pPanel->m_clrBack = 9865604;
    m_pPanel->m_clrLabelBack = 6575440;
    m_pPanel->m_clrLabelText = 13158600;
    m_pPanel->m_strImageFolder = PlayerUserFolder(u"Textures");
    // No rows until an effect is loaded.
    m_pPanel->SetRowCount(0);
    if (HWND frame = GetItem(kParamsFrame))
    {
        RECT r;
        ::GetWindowRect(frame, &r);
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ::ScreenToClient(m_hWnd, &corners[0]);
        ::ScreenToClient(m_hWnd, &corners[1]);
        ::ShowWindow(frame, SW_HIDE);
        m_pPanel->CreateChild(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y}, this);
    }
    ShowItem(kAbort, SW_HIDE);
    SetProgressPos(0);

    m_pList = MakeEffectList();
    if (m_pList)
        m_pList->CreateAtPlaceholder(this, CWndHandle(GetItem(kLibraryFrame)).Get(), 1, 30);
    FillEffectList();

    const CString last = GetProfileString(kPlayerSection, u"Lastvfbox", u"");
    if (!last.IsEmpty() && gf::FileExists(last))
    {
        const CString name = GetProfileString(kPlayerSection, u"LastvfboxName", u"");
        if (m_pList)
            m_pList->SelectByName(name);
        if (LoadEffect(last))
        {
            m_strListedEffect = name;
            SetTimer(kFirstPreviewTimer, 100, nullptr);
        }
    }
    return TRUE;
}

void CFurnacePlayer::FillEffectList()
{
    m_Effects.clear();
    if (m_pList)
        m_pList->RemoveAll();
    CStringArray files;
    CUserData(CString(kPlayerApp), 0).ListFolderFiles(CString(u"VFBOX"), CString(u"vfbox"), files);
    CISImageEx defaultIcon;
    bool defaultLoaded = false;
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
    {
        Effect effect;
        effect.path = files[i];
        CISImageEx icon;
        ReadVfboxHeader(effect.path, icon, effect.name);
        effect.defaultThumbnail = icon.IsEmpty();
        if (effect.defaultThumbnail && !defaultLoaded)
        {
            defaultLoaded = true;
            if (HBITMAP bitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(kDefaultThumbnail)))
            {
                defaultIcon.FromHBITMAP(bitmap);
                ::DeleteObject(bitmap);
            }
        }
        if (m_pList)
            m_pList->AddItem(effect.defaultThumbnail ? &defaultIcon : &icon, effect.name, effect.path);
        m_Effects.push_back(effect);
    }
    if (m_pList)
        m_pList->Redraw();
}

int CFurnacePlayer::LoadEffect(const CString& path)
{
    if (!m_pFlow || m_pFlow->m_hThread.load())
        return 0;
    // What keeps the file from being read is said before anything changes.
    FileProblem problem = CheckReadableFile(path);
    CFile file;
    if (problem == FileProblem::None && !file.Open(path, CFile::modeRead))
        problem = FileProblem::CannotRead;
    if (problem != FileProblem::None)
    {
        AfxMessageBox(FileProblemText(path, problem), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The effect is read into a flow and records of its own: a file refused half-way leaves
    // the loaded effect, its panel and its preview as they were.
    auto flow = std::make_unique<CGraphMaster>();
    flow->SetNotifyIds(kFinishedCmd, kAbortedCmd, kProgressMsg);
    CGraphParameter params;
    VfboxHeader header;
    int read = 0;
    try
    {
        CArchive ar(&file, CArchive::load, 4096);
        // A file that is no effect is told so by the reader.
        read = CGraphVirtualDevice::SerializeVfbox(ar, *flow, params, header, 0) ? 1 : 0;
    }
    catch (const CException& e)
    {
        problem = ReadFailureProblem(e);
    }
    if (!read)
    {
        if (problem != FileProblem::None)
            AfxMessageBox(FileProblemText(path, problem), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // An open mask editor belongs to the flow about to be replaced.
    if (m_pEditDlg)
        EndMaskEditing(1);
    m_nMaskId = 0;
    // A preview still owed to the previous effect is not wanted any more.
    CancelTrailingPreview();
    m_pFlow = std::move(flow);
    m_Params.Copy(params);
    m_pFlow->ResetMainImageSize();
    FillPanel();
    return 1;
}

void CFurnacePlayer::FillPanel()
{
    if (!m_pPanel)
        return;
    m_Params.FillPanel(*m_pPanel);
    if (m_pPanel->GetSafeHwnd())
        m_pPanel->Redraw();
}

void CFurnacePlayer::ChooseEffect(const CString& path, const CString& name)
{
    if (!LoadEffect(path))
    {
        // The effect that stays loaded keeps the list's mark.
        if (m_pList)
            m_pList->SelectByName(m_strListedEffect);
        return;
    }
    m_strListedEffect = name;
    WriteProfileString(kPlayerSection, u"Lastvfbox", path);
    WriteProfileString(kPlayerSection, u"LastvfboxName", name);
    RunPreviewNow();
}

void CFurnacePlayer::SetProgressPos(int pos)
{
    if (HWND bar = GetItem(kProgress))
    {
        ::SendMessage(bar, PBM_SETRANGE32, 0, 100);
        ::SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
    }
}

void CFurnacePlayer::RunPreviewNow()
{
    if (!m_bmpPreviewSource.IsValid())
        return;
    SetProgressPos(0);
    CQuickBitmap work;
    work.CopyFrom(&m_bmpPreviewSource);
    RunPreview(work);
}

int CFurnacePlayer::RunPreview(const CQuickBitmap& image)
{
    if (!m_pFlow || !image.IsValid())
        return 0;
    // While a start is under way (its stop dispatches messages) a request does nothing.
    if (m_pFlow->m_bRunLock)
        return 0;
    if (!m_pFlow->ReadyForRun())
    {
        // Quick changes come to the flow faster than it takes runs: the last one
        // must still be seen, so one preview follows once the window is over.
        // Every dropped request moves the window on, and the timer with it.
        if (!m_bClosing && GetSafeHwnd())
            SetTimer(kTrailingPreviewTimer, kPreviewWindowMs, nullptr);
        return 0;
    }
    // This run shows the latest values: nothing is owed any more.
    CancelTrailingPreview();
    m_pFlow->LockRun();
    const int w = image.GetWidth(), h = image.GetHeight();
    m_pFlow->SetMainImage(image.GetBits(), w, h);
    // The preview is the whole source made smaller: the full size is the source's and the
    // scale the preview's, so objects that size or place themselves from the picture
    // (text, patterns, shadows, radii) show what "Process" writes.
    m_pFlow->SendSizeInfo(m_nSourceWidth, m_nSourceHeight, 0, 0, 1.0, 1.0, m_dScale);
    m_bFinalRun = 0;
    m_pFlow->RunPreview(this);
    m_pFlow->UnlockRun();
    ++m_nPreviewRuns;
    return 1;
}

int CFurnacePlayer::RunFull(const CQuickBitmap& image)
{
    if (!m_pFlow || !image.IsValid())
        return 0;
    if (m_pFlow->m_bRunLock || !m_pFlow->ReadyForRun())
        return 0;
    m_pFlow->FreeAllOutputs();
    m_pFlow->LockRun();
    const int w = image.GetWidth(), h = image.GetHeight();
    m_pFlow->SetMainImage(image.GetBits(), w, h);
    m_pFlow->SendSizeInfo(w, h, 0, 0, 1.0, 1.0, 1.0);
    m_bFinalRun = 1;
    m_pFlow->RunFinal(this);
    m_pFlow->UnlockRun();
    ++m_nFullRuns;
    return 1;
}

void CFurnacePlayer::EnableControls(BOOL enable)
{
    for (int id : {static_cast<int>(IDCANCEL), static_cast<int>(IDOK), kImport})
        if (!EnableItem(id, enable))
            if (HWND item = GetItem(id))
                ::EnableWindow(item, enable);
    if (m_pList && m_pList->GetSafeHwnd())
        ::EnableWindow(m_pList->GetSafeHwnd(), enable);
    if (m_pPanel && m_pPanel->GetSafeHwnd())
        m_pPanel->EnableWindow(enable);
}

void CFurnacePlayer::OnOK()
{
    if (m_bFinalRun && m_pFlow && m_pFlow->m_hThread.load())
        return;
    CQuickBitmap full;
    if (!BuildSourceBitmap(full))
        return;
    SetProgressPos(0);
    // A dropped start changes nothing: the user presses "Process" again.
    if (!RunFull(full))
        return;
    // An owed preview would stop the full-size run.
    CancelTrailingPreview();
    ShowItem(kAbort, SW_SHOW);
    EnableControls(FALSE);
}

BOOL CFurnacePlayer::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case kFinishedCmd:
        OnRunFinished();
        return TRUE;
    case kAbortedCmd:
        OnRunAborted();
        return TRUE;
    case kAbort:
        OnAbort();
        return TRUE;
    case kImport:
        OnImport();
        return TRUE;
    case kLink:
        gf::StartProgram(u"xdg-open", {CString(CGlowFurnaceDoc::kHomePageUrl)});
        return TRUE;
    case cmd::kFinishMaskEditing:
        OnFinishMaskEditing();
        return TRUE;
    default:
        break;
    }
    return CBlackDlg::OnCommand(wParam, lParam);
}

LRESULT CFurnacePlayer::OnProgressMessage(WPARAM wParam, LPARAM lParam)
{
    OnRunProgress(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

void CFurnacePlayer::OnRunProgress(int percent, int id)
{
    if (m_bClosing)
        return;
    if (m_bFinalRun && m_wndPreview.GetSafeHwnd())
    {
        // The worker waits for this handler, so the object can be drawn as it stands.
        m_wndPreview.m_pProcessingFlow = m_pFlow.get();
        m_wndPreview.m_nProcessingId = id;
        ::RedrawWindow(m_wndPreview.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        m_wndPreview.m_nProcessingId = -1;
        m_wndPreview.m_pProcessingFlow = nullptr;
    }
    SetProgressPos(percent);
}

void CFurnacePlayer::OnRunFinished()
{
    if (m_bClosing || !m_pFlow)
        return;
    m_pFlow->CloseLongProcessDlg();
    const CQuickBitmap* output = m_pFlow->GetOutputImage();
    if (!output || !output->IsValid())
    {
        // A full-size run without an image must not leave the dialog disabled.
        if (m_bFinalRun)
        {
            OnRunAborted();
            AfxMessageBox(u"Furnace Player\nThe effect gave no image.", MB_OK);
        }
        return;
    }
    ShowItem(kAbort, SW_HIDE);
    CQuickBitmap result;
    result.CopyFrom(output);
    if (m_bFinalRun)
    {
        m_bFinalRun = 0;
        if (m_pResult && m_nResultWidth > 0 && m_nResultHeight > 0)
        {
            if (result.GetWidth() != m_nResultWidth || result.GetHeight() != m_nResultHeight)
                result.Resize(m_nResultWidth, m_nResultHeight);
            if (m_bSource32)
                std::memcpy(m_pResult, result.GetBits(),
                            static_cast<size_t>(m_nResultWidth) * m_nResultHeight * 4);
            else
                result.ToRGB24(m_pResult, m_nResultWidth, m_nResultHeight);
        }
        SetProgressPos(0);
        EndDialog(IDOK);
        return;
    }
    if (m_wndPreview.GetSafeHwnd())
    {
        m_wndPreview.SetImage(&result, TRUE);
        m_wndPreview.Invalidate(FALSE);
    }
    SetProgressPos(0);
}

void CFurnacePlayer::OnRunAborted()
{
    if (m_bClosing)
        return;
    m_bFinalRun = 0;
    EnableControls(TRUE);
    ShowItem(kAbort, SW_HIDE);
    SetProgressPos(0);
}

void CFurnacePlayer::OnAbort()
{
    CancelTrailingPreview();
    SetItemText(kAbort, u"Aborting...Wait!");
    if (m_pFlow)
        m_pFlow->Stop();
    SetItemText(kAbort, u"Abort");
    OnRunAborted();
    RunPreviewNow();
}

LRESULT CFurnacePlayer::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != kPlayerEndScroll)
        return 0;
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (!from)
        return 0;
    if (m_pList && from == m_pList->GetSafeHwnd())
    {
        const int index = m_pList->GetSelectedIndex();
        if (index >= 0)
            ChooseEffect(m_pList->GetItemDescription(index), m_pList->GetItemName(index));
    }
    else if (m_pPanel && from == m_pPanel->GetSafeHwnd())
        ApplyPanel();
    return 0;
}

void CFurnacePlayer::ApplyPanel()
{
    if (!m_pPanel || !m_pFlow)
        return;
    // The objects are changed only while no worker reads them.
    if (m_pFlow->m_hThread.load())
        m_pFlow->Stop();
    m_Params.ReadFromPanel(*m_pPanel);
    const int row = m_pPanel->m_nCurrentRow;
    if (row >= 0 && row < m_Params.GetCount())
    {
        // A Mask object's "Edit Mask" button asks this window to edit the mask.
        m_pFlow->PressPublishedButton(m_Params, row, static_cast<int>(m_pPanel->GetCurrentValue()), this);
        m_pFlow->ApplyPublishedValue(m_Params, row);
    }
    RunPreviewNow();
}

CGraphNode* CFurnacePlayer::EditedMask() const
{
    if (!m_nMaskId || !m_pFlow)
        return nullptr;
    CGraphNode* node = m_pFlow->FindNode(m_nMaskId);
    return dynamic_cast<CGraphMask*>(node);
}

BOOL CFurnacePlayer::IsMaskEditing() const
{
    auto* mask = dynamic_cast<CGraphMask*>(EditedMask());
    return mask && mask->m_pEditor && m_pEditDlg && ::IsWindow(m_pEditDlg->GetSafeHwnd());
}

void CFurnacePlayer::BeginMaskEditing(CGraphNode* object)
{
    auto* mask = dynamic_cast<CGraphMask*>(object);
    if (IsMaskEditing() || !mask || !m_pFlow)
        return;
    if (m_pFlow->m_hThread.load())
        m_pFlow->Stop();
    if (m_pEditDlg)
    {
        m_pEditDlg->DestroyWindow();
        m_pEditDlg.reset();
    }
    m_pRetiredEditDlg.reset();
    m_pEditDlg = std::make_unique<CPlayerEditDlg>();
    if (!m_pEditDlg->Open(this, kEditMenu))
    {
        m_pEditDlg.reset();
        return;
    }
    m_pMaskWindow = mask->BeginMaskEditing(m_pEditDlg.get(), m_pFlow->GetMainImage());
    if (!m_pMaskWindow)
    {
        m_pEditDlg->DestroyWindow();
        m_pEditDlg.reset();
        return;
    }
    m_nMaskId = mask->m_nID;
    m_pFlow->RelabelBoundParam(m_Params, m_nMaskId, 0, u"Finish Editing");
    FillPanel();
}

void CFurnacePlayer::EndMaskEditing(int discard)
{
    if (!IsMaskEditing())
        return;
    if (m_pFlow->m_hThread.load())
        m_pFlow->Stop();
    if (auto* mask = dynamic_cast<CGraphMask*>(EditedMask()))
        mask->EndMaskEditing(discard);
    m_pMaskWindow = nullptr;
    m_pFlow->RelabelBoundParam(m_Params, m_nMaskId, 0, u"Edit Mask");
    m_nMaskId = 0;
    FillPanel();
    // The Mini Editor may be the one asking: its object is deleted once its handler has returned.
    m_pEditDlg->DestroyWindow();
    m_pRetiredEditDlg = std::move(m_pEditDlg);
    if (m_hWnd)
        ::PostMessage(m_hWnd, kDeleteRetiredEditor, 0, 0);
    if (!discard)
        RunPreviewNow();
}

LRESULT CFurnacePlayer::OnDeleteRetired(WPARAM, LPARAM)
{
    m_pRetiredEditDlg.reset();
    return 0;
}

LRESULT CFurnacePlayer::OnGraphNodeRequest(WPARAM wParam, LPARAM lParam)
{
    if (lParam != kRequestMaskEditing || m_bClosing)
        return 0;
    // The Mini Editor closing: ends an open editing, never begins one.
    if (m_pEditDlg && wParam == reinterpret_cast<WPARAM>(m_pEditDlg.get()))
    {
        EndMaskEditing(0);
        return 0;
    }
    if (!m_pFlow)
        return 0;
    // Only an object of the private flow can ask.
    CGraphNode* asking = nullptr;
    for (CGraphNode* node : m_pFlow->m_Nodes)
        if (node && reinterpret_cast<WPARAM>(node) == wParam)
            asking = node;
    if (!asking)
        return 0;
    if (IsMaskEditing())
        EndMaskEditing(0);
    else
        BeginMaskEditing(asking);
    return 0;
}

void CFurnacePlayer::OnFinishMaskEditing()
{
    EndMaskEditing(0);
}

void CFurnacePlayer::OnUpdateFinishMaskEditing(CCmdUI* ui)
{
    ui->Enable(IsMaskEditing());
}

BOOL CFurnacePlayer::AskImportPath(CString& path)
{
    const CString last = GetProfileString(kPlayerSection, u"Lastvfbox", u"");
    const int slash = gf::LastPathSeparator(last);
    const CString folder = slash > 0 ? last.Left(slash) : CString();
    CFileDialog dialog(TRUE, u"*.vfbox", u"*.vfbox", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER,
                       u"Glow-Furnace Virtual Device|*.vfbox||", this);
    dialog.m_ofn.lpstrTitle = u"Load Virtual Effect file";
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    return !path.IsEmpty();
}

void CFurnacePlayer::OnImport()
{
    CString path;
    if (!AskImportPath(path))
        return;
    ImportEffect(path);
}

void CFurnacePlayer::ImportEffect(const CString& path)
{
    const int loaded = LoadEffect(path);
    WriteProfileString(kPlayerSection, u"Lastvfbox", path);
    if (AfxMessageBox(
            u"Copy to Virtual Effect Library?\nDo you want to copy the loaded VFBOX file to the shared "
            u"Library?",
            MB_YESNO) == IDYES)
    {
        // The library takes the bare file name: nothing in the name can reach another folder.
        const int slash = gf::LastPathSeparator(path);
        const CString name = slash >= 0 ? path.Mid(slash + 1) : path;
        if (!name.IsEmpty() && name != u"." && name != u"..")
        {
            const CString target = gf::PathJoin(PlayerUserFolder(u"VFBOX"), name);
            bool copy = true;
            if (gf::FileExists(target))
                copy =
                    AfxMessageBox(
                        CString(u"Library Item Exist\nVirtual Effect shared Library Item under the name '") +
                            name + u"' already exists.\nReplace?",
                        MB_YESNO) == IDYES;
            if (copy)
            {
                std::error_code error;
                std::filesystem::copy_file(PlayerFsPath(path), PlayerFsPath(target),
                                           std::filesystem::copy_options::overwrite_existing, error);
                FillEffectList();
            }
        }
    }
    if (loaded)
        RunPreviewNow();
}

void CFurnacePlayer::OnTimer(UINT_PTR id)
{
    if (id != kFirstPreviewTimer && id != kTrailingPreviewTimer)
    {
        CBlackDlg::OnTimer(id);
        return;
    }
    KillTimer(id);
    if (m_bClosing)
        return;
    // Should the flow drop this one too (a run ended meanwhile, or "Process" was
    // pressed), the request sets the trailing timer anew.
    RunPreviewNow();
}

void CFurnacePlayer::CancelTrailingPreview()
{
    if (GetSafeHwnd())
        KillTimer(kTrailingPreviewTimer);
}

void CFurnacePlayer::ShutDown()
{
    m_bClosing = 1;
    // The worker may be waiting on a message to this window: the stop dispatches
    // it, and the handlers ignore it from now on.
    if (m_pFlow)
    {
        m_pFlow->Stop();
        if (auto* mask = dynamic_cast<CGraphMask*>(EditedMask()))
            mask->EndMaskEditing(1);
    }
    m_nMaskId = 0;
    m_pMaskWindow = nullptr;
    m_wndPreview.m_pProcessingFlow = nullptr;
    m_pFlow.reset();
    if (m_pPanel)
    {
        if (m_pPanel->GetSafeHwnd())
            m_pPanel->DestroyWindow();
        m_pPanel.reset();
    }
    if (m_pEditDlg)
    {
        if (m_pEditDlg->GetSafeHwnd())
            m_pEditDlg->DestroyWindow();
        m_pEditDlg.reset();
    }
    m_pRetiredEditDlg.reset();
}

void CFurnacePlayer::OnDestroy()
{
    KillTimer(kFirstPreviewTimer);
    CancelTrailingPreview();
    ShutDown();
    m_pList.reset();
    CBlackDlg::OnDestroy();
}
