/*
 * Runs the batch dialog over the document's file list, one file at a time, keeping its settings in
 * the profile's "Batch" section. OnStart checks the output settings, resets the run state and
 * calls ProcessNext, which reserves an output name and hands the input to the document. The
 * document's run reports come back as OnBatchProgress and OnBatchFileFinished; the latter saves
 * the output and arms a one-shot 200 ms timer whose tick calls ProcessNext again. A run ends in
 * EndBatch, whether the list is used up, a stop is asked for or the run is aborted; that also
 * reports, in one message, the inputs that failed to load.
 */
#include "document/dialogs/BatchProcessDlg.h"

#include "document/dialogs/BatchFolders.h"
#include "document/GlowFurnaceDoc.h"
#include "document/dialogs/SoundOrBeep.h"
#include "objects/compose/outputs/GraphItemWnd.h"
#include "platform/base/Time.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "resources/DialogItems.h"

namespace
{
// One timer steps to the next file; the other defers the skipped-files message until the worker's
// abort notice has returned.
constexpr UINT_PTR kBatchNextTimer = 1, kBatchReportTimer = 2;
constexpr int kBatchStop = IDC_BATCH_STOP, kBatchStopLabel = IDC_BATCH_STOPPING,
              kBatchStatus = IDC_BATCH_STATUS, kBatchTime = IDC_BATCH_TIME;
// The list's scroll code that makes OnListScroll load the selected file into the preview.
constexpr int kBatchEndScroll = 8;
const char16_t* const kBatchSection = u"Batch";
// Only shown in the output-folder field for output type 0; BuildOutputPath then uses each input's
// own folder and never reads m_strPath.
const char16_t* const kSameAsOriginal = u"<same as original>";

// Everything up to the last "/" (empty when there is none).
CString BatchFolderOf(const CString& path)
{
    // Only '/' is a separator here: "C:/pics/a.jpg" gives folder "C:/pics" and name "a.jpg", while
    // a path with no '/' gives empty strings for both.
    const int slash = path.ReverseFind(u'/');
    return slash < 0 ? CString() : path.Left(slash);
}

// Everything after the last "/" (empty when there is none).
CString BatchNameOf(const CString& path)
{
    const int slash = path.ReverseFind(u'/');
    return slash < 0 ? CString() : path.Mid(slash + 1);
}
} // namespace

BEGIN_MESSAGE_MAP(CBatchProcessDlg, CBlackDlg)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_HSCROLL, OnListScroll)
END_MESSAGE_MAP()

CBatchProcessDlg::CBatchProcessDlg(CWnd* parent) : CBlackDlg(IDD, parent)
{
    // Missing keys give type 0, format 0 (".jpg"), files not kept, no prefix and suffix "_proc".
    m_nOutputType = static_cast<int>(GetProfileInt(kBatchSection, u"OutputType", 0));
    m_nFormat = static_cast<int>(GetProfileInt(kBatchSection, u"Format", 0));
    m_bKeepFiles = static_cast<int>(GetProfileInt(kBatchSection, u"KeppFiles", 0));
    m_strPrefix = GetProfileString(kBatchSection, u"Prefix", u"");
    m_strSuffix = GetProfileString(kBatchSection, u"Suffix", u"_proc");
    m_strPath = GetProfileString(kBatchSection, u"Path", u"");
}

void CBatchProcessDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    // Bound in this order into m_wndHeads, so m_wndHeads[5] is the files head that RefreshFileList
    // repaints.
    static const int heads[] = {IDC_BATCH_FORMAT_HEAD, IDC_BATCH_PROGRESS_HEAD, IDC_BATCH_OUTPUT_FOLDER_HEAD,
                                IDC_BATCH_NAME_HEAD,   IDC_BATCH_OUTPUT_HEAD,   IDC_BATCH_FILES_HEAD};
    for (int i = 0; i < 6; ++i)
        DDX_Control(dx, heads[i], m_wndHeads[i]);
    DDX_Control(dx, IDC_BATCH_FILE_PROGRESS, m_wndFileBar);
    DDX_Control(dx, IDC_BATCH_TOTAL_PROGRESS, m_wndTotalBar);
    DDX_Control(dx, IDC_BATCH_FORMAT, m_wndFormat);
    DDX_Radio(dx, IDC_BATCH_SAME_FOLDER, m_nOutputType);
    DDX_Text(dx, IDC_BATCH_PREFIX, m_strPrefix);
    DDX_Text(dx, IDC_BATCH_SUFFIX, m_strSuffix);
    DDX_Text(dx, IDC_BATCH_OUTPUT_FOLDER, m_strPath);
    DDX_Check(dx, IDC_BATCH_KEEP_FILES, m_bKeepFiles);
    DDX_CBIndex(dx, IDC_BATCH_FORMAT, m_nFormat);
}

BOOL CBatchProcessDlg::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    // Filled only while empty, so the three entries are never added twice; their order matches
    // m_nFormat (0 jpg, 1 png, 2 tif).
    if (m_wndFormat.GetCount() == 0)
    {
        m_wndFormat.AddString(u"Jpeg File (*.jpg)");
        m_wndFormat.AddString(u"PNG File (*.png)");
        m_wndFormat.AddString(u"Tiff File (*.tif)");
    }
    // Set here because the entries exist only after the fill above.
    m_wndFormat.SetCurSel(m_nFormat);
    m_wndList.LoadImageList(286, 16);
    m_wndList.CreateAtPlaceholder(this, CWndHandle(::GetDlgItem(m_hWnd, IDC_BATCH_FILES_FRAME)).Get(), 0);
    m_wndPreview.CreateOver(this, CWndHandle(::GetDlgItem(m_hWnd, IDC_BATCH_PREVIEW_FRAME)).Get());
    m_wndFileBar.SetRange32(0, 100);
    m_wndTotalBar.SetRange32(0, 100);
    m_wndFileBar.SetPos(0);
    m_wndTotalBar.SetPos(0);
    CreateWndOverPlaceholder(&m_wndMemory, this,
                             CWndHandle(::GetDlgItem(m_hWnd, IDC_BATCH_MEMORY_FRAME)).Get());
    // The memory graph stays hidden while idle; UpdateControls shows it only during a run.
    ShowItem(IDC_BATCH_MEMORY_FRAME, SW_HIDE);
    if (m_wndMemory.GetSafeHwnd())
        m_wndMemory.ShowWindow(SW_HIDE);
    // The line under the bars names files: one line, a long path shortened in its middle.
    if (HWND label = GetItem(kBatchStopLabel))
        ::SetWindowLong(label, GWL_STYLE, ::GetWindowLong(label, GWL_STYLE) | SS_PATHELLIPSIS);
    ShowItem(kBatchStopLabel, SW_HIDE);
    // ApplyOutputType reads the radios and then replaces m_strPath with the stored value of the
    // chosen type, so the "Path" read in the constructor is overwritten here.
    RefreshFileList();
    ApplyOutputType();
    return TRUE;
}

void CBatchProcessDlg::RefreshFileList()
{
    m_wndList.RemoveAll();
    const int count = m_pFileList ? static_cast<int>(m_pFileList->GetSize()) : 0;
    for (int i = 0; i < count; ++i)
    {
        const CString& path = (*m_pFileList)[i];
        const int slash = path.ReverseFind(u'/');
        // The first column shows the name after the last '/' (or "name" when there is none); the
        // full path is stored as the item's data, with its index.
        m_wndList.AddItem(slash < 0 ? CString(u"name") : path.Mid(slash + 1), path, i);
    }
    CString caption;
    caption.Format(u"%d files in Batch", count);
    SetItemText(IDC_BATCH_FILES_HEAD, caption);
    if (m_wndHeads[5].GetSafeHwnd())
        m_wndHeads[5].Invalidate(FALSE);
    if (m_wndList.GetSafeHwnd())
        m_wndList.Invalidate(FALSE);
}

BOOL CBatchProcessDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDOK:
        OnStart();
        return TRUE;
    case IDC_BATCH_ADD_FOLDER:
        OnAddFolder();
        return TRUE;
    case IDC_BATCH_BROWSE:
        OnBrowseOutput();
        return TRUE;
    case kBatchStop:
        OnStop();
        return TRUE;
    case IDC_BATCH_REMOVE_ALL:
        OnRemoveAll();
        return TRUE;
    case IDC_BATCH_SAME_FOLDER:
    case IDC_BATCH_ONE_FOLDER:
    case IDC_BATCH_RELATIVE_FOLDERS:
        // The base handler runs first, so ApplyOutputType then reads the newly checked radio.
        if (HIWORD(wParam) == BN_CLICKED)
        {
            CBlackDlg::OnCommand(wParam, lParam);
            ApplyOutputType();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CBlackDlg::OnCommand(wParam, lParam);
}

void CBatchProcessDlg::ApplyOutputType()
{
    // Pulls the current control values first, so the prefix, suffix and format typed so far
    // survive the UpdateData(FALSE) below.
    UpdateData(TRUE);
    // With no stored value, type 2 gives the sub-folder "Processed/" and type 1 an empty folder.
    if (m_nOutputType == 2)
        m_strPath = GetProfileString(kBatchSection, u"SubFolder", u"Processed/");
    else if (m_nOutputType == 1)
        m_strPath = GetProfileString(kBatchSection, u"TempOut", u"");
    else
        m_strPath = kSameAsOriginal;
    SetItemReadOnly(IDC_BATCH_OUTPUT_FOLDER, m_nOutputType == 0);
    UpdateData(FALSE);
    UpdateControls();
}

void CBatchProcessDlg::UpdateControls()
{
    const BOOL idle = !m_bProcessing;
    EnableItem(IDC_BATCH_BROWSE, idle && m_nOutputType != 0);
    ShowItem(IDC_BATCH_PREFIX, idle ? SW_SHOW : SW_HIDE);
    ShowItem(IDC_BATCH_SUFFIX, idle ? SW_SHOW : SW_HIDE);
    static const int idleOnly[] = {IDC_BATCH_FORMAT,
                                   IDC_BATCH_SAME_FOLDER,
                                   IDC_BATCH_ONE_FOLDER,
                                   IDC_BATCH_RELATIVE_FOLDERS,
                                   IDC_BATCH_OUTPUT_FOLDER,
                                   IDOK,
                                   IDCANCEL,
                                   IDC_BATCH_REMOVE_ALL,
                                   IDC_BATCH_ADD_FOLDER};
    // When EnableItem reports failure the child window is enabled or disabled directly.
    for (int id : idleOnly)
        if (!EnableItem(id, idle))
            if (HWND item = ::GetDlgItem(m_hWnd, id))
                ::EnableWindow(item, idle);
    if (m_wndList.GetSafeHwnd())
        m_wndList.EnableWindow(idle);
    if (m_wndMemory.GetSafeHwnd())
        m_wndMemory.ShowWindow(idle ? SW_HIDE : SW_SHOW);
    ShowItem(kBatchStop, idle ? SW_HIDE : SW_SHOW);
}

void CBatchProcessDlg::OnStart()
{
    UpdateData(TRUE);
    // An empty or missing list leaves every run field untouched.
    if (!m_pFileList || m_pFileList->GetSize() == 0)
    {
        AfxMessageBox(u"Error Input Files\nNo input files defined", MB_OK);
        return;
    }
    SetItemText(kBatchStatus, u"Starting.");
    if (m_nOutputType == 1)
    {
        // Type 1 needs its single output folder made before any file runs; failure stops the start
        // with status "Error".
        if (GetBatchFolders().EnsurePathExists(CString(m_strPath)) != 0)
        {
            SetItemText(kBatchStatus, u"Error");
            return;
        }
    }
    else if (m_nOutputType == 2)
    {
        if (m_strPath.IsEmpty())
        {
            SetItemText(kBatchStatus, u"Error");
            return;
        }
        CString sub = m_strPath;
        // One trailing separator is dropped before the check: "Processed/" becomes "Processed" and
        // passes, while "a/b", "my out" or "x#1" are refused.
        const char16_t last = sub[sub.GetLength() - 1];
        if (last == u'/' || last == u'\\')
            sub = sub.Left(sub.GetLength() - 1);
        if (sub.FindOneOf(u" #%;/\\") >= 0)
        {
            AfxMessageBox(u"Error Sub-path\nSome of the characters in the sub path are invalid.", MB_OK);
            SetItemText(kBatchStatus, u"Error");
            return;
        }
    }
    ShowItem(kBatchStopLabel, SW_HIDE);
    m_nAverageMs = 0;
    m_bStopping = 0;
    EnableCloseBox(0);
    // Set before UpdateControls so the settings, list and buttons are disabled for the run.
    m_bProcessing = 1;
    UpdateControls();
    m_nNextIndex = 0;
    m_bStopRequested = 0;
    m_nCurrentObject = 0;
    m_nNotWritten = 0;
    m_strFirstNotWritten.Empty();
    // Names given out in an earlier batch must not force numbered names now.
    m_Outputs.clear();
    m_Skipped.clear();
    m_dwFileStart = GetTickCount();
    m_wndTotalBar.SetPos(0);
    // The first file is started at once; later ones follow from the timer.
    ProcessNext();
}

CString CBatchProcessDlg::BuildOutputPath(const CString& input)
{
    const CString inputFolder = BatchFolderOf(input);
    const CString fileName = BatchNameOf(input);
    const int dot = fileName.ReverseFind(u'.');
    const CString base = dot < 0 ? fileName : fileName.Left(dot);

    CString suffix = m_strSuffix;
    // With type 0 and both parts empty the output would take the input's name, so "_pr" is used:
    // "C:/pics/a.jpg" gives "C:/pics/a_pr.jpg".
    if (m_nOutputType == 0 && m_strPrefix.IsEmpty() && m_strSuffix.IsEmpty())
        suffix = u"_pr";
    const CString namePart = m_strPrefix + base + suffix;
    const CString extension = m_nFormat == 1   ? CString(u".png")
                              : m_nFormat == 2 ? CString(u".tif")
                                               : CString(u".jpg");

    CString folder;
    if (m_nOutputType == 0)
        folder = inputFolder;
    else if (m_nOutputType == 1)
        folder = m_strPath;
    else
    {
        CString sub = m_strPath;
        // Separators are trimmed at both ends: input "C:/pics/a.jpg" with "Processed/" gives
        // folder "C:/pics/Processed", created here; if it cannot be made the input's folder is
        // used.
        sub.Trim(u"/\\");
        folder = inputFolder + u"/" + sub;
        if (GetBatchFolders().EnsurePathExists(folder) != 0)
            folder = inputFolder;
    }
    // One trailing '/' is dropped, so a type-1 folder "D:/out/" joins as "D:/out/a_proc.jpg" and
    // not with "//".
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'/')
        folder = folder.Left(folder.GetLength() - 1);

    CString stem = folder + u"/" + namePart;
    // No input is ever written over; the file system may not tell letter case apart.
    if ((stem + extension).CompareNoCase(input) == 0)
        stem += u"_pr";
    // Two inputs of one batch (a.jpg and a.png) never share an output.
    CString output = stem + extension;
    // With suffix "_proc", inputs a.jpg and a.png both give "a_proc.jpg"; the second is numbered
    // "a_proc_2.jpg", and a third "a_proc_3.jpg".
    for (int n = 2; m_Outputs.count(output.str()) != 0; ++n)
    {
        CString numbered;
        numbered.Format(u"_%d", n);
        output = stem + numbered + extension;
    }
    // Reserved at once, so the next inputs see it; ProcessNext releases it again when the input
    // fails to load.
    m_Outputs.insert(output.str());
    return output;
}

void CBatchProcessDlg::ProcessNext()
{
    const int count = m_pFileList ? static_cast<int>(m_pFileList->GetSize()) : 0;
    // A stop request takes effect here, between files.
    if (m_nNextIndex >= count || m_bStopRequested)
    {
        EndBatch();
        return;
    }
    m_wndMemory.Clear();
    m_dwFileStart = GetTickCount();
    // The total bar counts finished files: 3 of 12 gives 25.
    m_wndTotalBar.SetPos(m_nNextIndex * 100 / count);

    const CString input = (*m_pFileList)[m_nNextIndex];
    const CString fileName = BatchNameOf(input);
    // The name is built before loading, so a type-2 sub-folder is already made even for an input
    // that then fails.
    const CString output = BuildOutputPath(input);
    m_strOutputName = output;
    // A failed load is handled as a finished file with no output: the name is released, the input
    // counted and recorded with the document's last problem, and OnBatchFileFinished called
    // directly to arm the next step.
    if (!m_pDoc || !m_pDoc->ProcessBatchFile(input))
    {
        m_Outputs.erase(output.str());
        SetItemText(kBatchStopLabel, CString(u"Load Error (skipped): ") + fileName);
        ShowItem(kBatchStopLabel, SW_SHOW);
        m_strOutputName.Empty();
        // Advanced before OnBatchFileFinished so its remaining-time count already excludes this
        // file.
        ++m_nNextIndex;
        if (m_nNotWritten++ == 0)
            m_strFirstNotWritten = input;
        m_Skipped.push_back({input, m_pDoc ? m_pDoc->m_LastLoadProblem : FileProblem::None});
        OnBatchFileFinished();
        return;
    }
    SetItemText(IDC_BATCH_INPUT_FILE, CString(u"Input: ") + fileName);
    SetItemText(IDC_BATCH_OUTPUT_FILE, CString(u"Output: ") + BatchNameOf(output));
    // On success the document runs the file and reports back through the receiver calls.
    ++m_nNextIndex;
}

void CBatchProcessDlg::OnBatchProgress(CGraphMaster* flow, int percent, int id)
{
    if (flow)
    {
        // Negative memory figures are clamped to 0 before the unsigned conversion.
        m_wndMemory.AddValue(static_cast<unsigned>(std::max(0, flow->GetOutputMemoryMB())));
        if (m_wndMemory.GetSafeHwnd())
            m_wndMemory.Invalidate(FALSE);
    }
    m_wndFileBar.SetPos(percent);
    if (flow)
    {
        if (m_wndPreview.GetSafeHwnd())
            m_wndPreview.SetBitmap(&flow->m_bmpPreview, TRUE);
        if (CGraphNode* node = flow->FindNode(id))
            SetItemText(kBatchStatus, node->m_strName);
    }
    m_nCurrentObject = id;
}

void CBatchProcessDlg::OnBatchFileFinished()
{
    // An empty output name marks a failed load: the status shows "Error!" and no save is tried.
    SetItemText(kBatchStatus, m_strOutputName.IsEmpty() ? u"Error!" : u"Saving");
    // Repaints the status now, before the save below runs.
    if (HWND status = m_hWnd ? ::GetDlgItem(m_hWnd, kBatchStatus) : nullptr)
        ::UpdateWindow(status);
    // A failed save counts toward the not-written total; only the first path is kept for the final
    // status.
    if (m_pDoc && !m_strOutputName.IsEmpty() && !m_pDoc->SaveFinalImage(m_strOutputName, nullptr, 1))
    {
        if (m_nNotWritten++ == 0)
            m_strFirstNotWritten = m_strOutputName;
    }

    const int count = m_pFileList ? static_cast<int>(m_pFileList->GetSize()) : 0;
    const int elapsed = static_cast<int>(GetTickCount() - m_dwFileStart);
    // The first file seeds the average; later ones halve the gap: 4000 ms then 2000 ms gives 3000
    // ms.
    if (m_nAverageMs == 0)
        m_nAverageMs = elapsed;
    m_nAverageMs = (m_nAverageMs + elapsed) / 2;
    // Average times files left: 3000 ms with 5 files left gives 15 s, shown as "0 min 15 sec".
    const int remaining = static_cast<int>(m_nAverageMs * 0.001 * (count - m_nNextIndex));
    CString text;
    text.Format(u"Remaining Time: %d min %d sec", remaining / 60, remaining % 60);
    SetItemText(kBatchTime, text);
    // One tick only, since OnTimer kills this timer before acting on it.
    SetTimer(kBatchNextTimer, 200, nullptr);
}

void CBatchProcessDlg::OnTimer(UINT_PTR id)
{
    if (id == kBatchReportTimer)
    {
        // Killed first so the message is shown once.
        KillTimer(kBatchReportTimer);
        ReportSkipped();
        return;
    }
    if (id != kBatchNextTimer)
    {
        CBlackDlg::OnTimer(id);
        return;
    }
    KillTimer(kBatchNextTimer);
    // A tick arriving after EndBatch does nothing.
    if (m_bProcessing)
        ProcessNext();
}

void CBatchProcessDlg::OnStop()
{
    // Only flags and labels change here; the batch ends in ProcessNext, on the abort notice, or
    // below.
    m_bStopping = 1;
    SetItemText(kBatchStopLabel, u"...Stopping...Wait...");
    ShowItem(kBatchStopLabel, SW_SHOW);
    SetItemText(kBatchStatus, u"Stopping");
    m_bStopRequested = 1;
    if (!m_pDoc)
    {
        EndBatch();
        return;
    }
    // While the worker still runs, the end comes through its notices.
    m_pDoc->m_Flow.Stop();
    // A worker that has ended sends no notice: the batch ends here.
    if (m_pDoc->m_Flow.m_hThread.load() == nullptr)
        EndBatch();
}

void CBatchProcessDlg::OnBatchAborted()
{
    EndBatch(true);
}

void CBatchProcessDlg::EndBatch(bool fromWorker)
{
    // Makes repeated calls harmless, for instance OnStop followed by the abort notice.
    if (!m_bProcessing)
        return;
    KillTimer(kBatchNextTimer);
    m_wndFileBar.SetPos(0);
    m_wndTotalBar.SetPos(0);
    ShowItem(kBatchStopLabel, SW_HIDE);
    m_bStopping = 0;
    EnableCloseBox(1);
    m_bProcessing = 0;
    UpdateControls();
    // A stop outranks the not-written count in the final status.
    if (m_bStopRequested)
        SetItemText(kBatchStatus, u"Aborted");
    else if (m_nNotWritten > 0)
    {
        // Files that could not be written are no success: say how many and name the first.
        CString text;
        text.Format(u"Finished (%d not written)", m_nNotWritten);
        SetItemText(kBatchStatus, text);
        SetItemText(kBatchStopLabel, CString(u"Not written: ") + m_strFirstNotWritten);
        ShowItem(kBatchStopLabel, SW_SHOW);
    }
    else
        SetItemText(kBatchStatus, u"Finished");
    SetItemText(kBatchTime, u"");
    const CString sound = gf::PathJoin(gf::GetProgramFolder(), u"done.wav");
    // The sound plays only when "done.wav" is in the program folder.
    if (gf::FileExists(sound))
        PlaySoundOrBeep(sound, 0);
    // The worker waits on this notice: the message comes once it is free again.
    if (fromWorker && !m_Skipped.empty())
        SetTimer(kBatchReportTimer, 1, nullptr);
    else
        ReportSkipped();
}

void CBatchProcessDlg::ReportSkipped()
{
    if (m_Skipped.empty())
        return;
    const CString text = FileProblemsText(m_Skipped);
    // Cleared before the modal box, so a second call while it is open has nothing to report.
    m_Skipped.clear();
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CBatchProcessDlg::OnAddFolder()
{
    // The list cannot change during a run or without a document list.
    if (m_bProcessing || !m_pFileList)
        return;
    CString folder;
    const CString initial = GetProfileString(kBatchSection, u"addfolder", u"");
    if (!GetBatchFolders().PickFolder(u"Select Directory", u"Input Images", initial, folder))
        return;
    // The chosen folder becomes the next starting folder.
    WriteProfileString(kBatchSection, u"addfolder", folder);
    const INT_PTR before = m_pFileList->GetSize();
    GetBatchFolders().CollectImageFiles(folder, *m_pFileList);
    RefreshFileList();
    // Selects the first file added: with 3 files before and 5 added, index 3.
    if (m_pFileList->GetSize() > before)
        m_wndList.SelectItem(CString(), (*m_pFileList)[before], 0);
}

void CBatchProcessDlg::OnBrowseOutput()
{
    // Reads the controls first so the UpdateData(FALSE) below keeps the other edits.
    UpdateData(TRUE);
    CString folder;
    const CString initial = GetProfileString(kBatchSection, u"TempOut", u"");
    if (!GetBatchFolders().PickFolder(u"Select Directory", u"Output Folder", initial, folder))
        return;
    // Stored as "TempOut", the key ApplyOutputType reads for output type 1.
    WriteProfileString(kBatchSection, u"TempOut", folder);
    m_strPath = folder;
    UpdateData(FALSE);
}

void CBatchProcessDlg::OnRemoveAll()
{
    if (m_bProcessing || !m_pFileList)
        return;
    m_pFileList->RemoveAll();
    RefreshFileList();
}

LRESULT CBatchProcessDlg::OnListScroll(WPARAM wParam, LPARAM lParam)
{
    // Only the list's end-of-scroll notice loads a preview, taken from the selected item's path.
    if (m_wndList.GetSafeHwnd() && reinterpret_cast<HWND>(lParam) == m_wndList.m_hWnd &&
        LOWORD(wParam) == kBatchEndScroll)
    {
        const CString path = m_wndList.GetSelectedData();
        if (!path.IsEmpty() && m_wndPreview.GetSafeHwnd())
            m_wndPreview.LoadFile(path);
    }
    return 0;
}

void CBatchProcessDlg::OnCancel()
{
    // The dialog cannot be cancelled mid-run; the close box is disabled too.
    if (m_bProcessing)
        return;
    // Reads the controls so OnDestroy saves what is shown.
    UpdateData(TRUE);
    CBlackDlg::OnCancel();
}

void CBatchProcessDlg::OnDestroy()
{
    KillTimer(kBatchNextTimer);
    // The field's text when the control still exists, otherwise the last exchanged value.
    const CString pathText = (m_hWnd && ::GetDlgItem(m_hWnd, IDC_BATCH_OUTPUT_FOLDER))
                                 ? GetItemText(IDC_BATCH_OUTPUT_FOLDER)
                                 : m_strPath;
    WriteProfileInt(kBatchSection, u"OutputType", m_nOutputType);
    WriteProfileInt(kBatchSection, u"Format", m_nFormat);
    WriteProfileInt(kBatchSection, u"KeppFiles", m_bKeepFiles);
    WriteProfileString(kBatchSection, u"Prefix", m_strPrefix);
    WriteProfileString(kBatchSection, u"Suffix", m_strSuffix);
    WriteProfileString(kBatchSection, u"Path", pathText);
    // Also kept as "SubFolder", which ApplyOutputType restores for type 2.
    if (m_nOutputType == 2)
        WriteProfileString(kBatchSection, u"SubFolder", pathText);
    CBlackDlg::OnDestroy();
}
