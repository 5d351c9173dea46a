/*
 * Runs the document's flow at full size and writes the final image, driven by three timers and the
 * document's run reports. OnInitDialog starts a short timer whose expiry calls OnStart, which
 * clears the graphs, swaps the buttons and calls RunFullSize; progress then reaches
 * OnProcessProgress, and the end reaches OnProcessFinished, which calls Finish to save the image.
 * A clock timer shows the elapsed time while the run lasts, and on a save with auto-close a third
 * timer ends the dialog. Abort stops the flow and ends the run through OnProcessAborted, either
 * from the worker's notice or directly.
 */
#include "document/dialogs/FinalExport.h"

#include "document/GlowFurnaceDoc.h"
#include "document/dialogs/SoundOrBeep.h"
#include "platform/files/Paths.h"
#include "platform/base/Time.h"
#include "platform/files/Profile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ProgressBar.h"
#include "resources/DialogItems.h"

namespace
{
// Each id names its own timer: the deferred start, the half-second clock and the deferred close.
constexpr UINT_PTR kStartTimer = 0, kClockTimer = 1, kCloseTimer = 2;
constexpr int kDone = IDC_FINAL_EXPORT_DONE, kAbort = IDC_FINAL_EXPORT_ABORT;
} // namespace

BEGIN_MESSAGE_MAP(CFinalExport, CBlackDlg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CFinalExport::CFinalExport(CWnd* parent) : CBlackDlg(IDD, parent)
{
    // The box is written back both on Done and at the end of every save, whatever the result.
    m_bAutoClose = static_cast<int>(GetProfileInt(u"Settings", u"autoclose", 0));
    // The time graph is fed milliseconds from m_nTimeMs while its caption speaks of seconds.
    m_wndTime.m_nDivisor = 1000;
    m_wndTime.m_strCaption = u"Time Table (seconds)";
    m_wndTime.m_crBar = 0x008080;
}

void CFinalExport::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    static const int heads[] = {IDC_FINAL_EXPORT_OUTPUT_HEAD, IDC_FINAL_EXPORT_OBJECT_HEAD,
                                IDC_FINAL_EXPORT_IMAGE_HEAD, IDC_FINAL_EXPORT_TIME_HEAD};
    // Four heads, matching the array above and m_wndHeads.
    for (int i = 0; i < 4; ++i)
        DDX_Control(dx, heads[i], m_wndHeads[i]);
    DDX_Control(dx, IDC_FINAL_EXPORT_PROGRESS, m_wndProgress);
    DDX_Text(dx, IDC_FINAL_EXPORT_OUTPUT_FILE, m_strPath);
    DDX_Check(dx, IDC_FINAL_EXPORT_AUTO_CLOSE, m_bAutoClose);
}

BOOL CFinalExport::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    // The bar takes the run's percent as it comes.
    m_wndProgress.SetRange(0, 100);
    m_wndProgress.SetPos(0);
    // Done and Abort stay hidden until a run starts or ends.
    ShowItem(kDone, SW_HIDE);
    ShowItem(kAbort, SW_HIDE);
    const std::pair<CWnd*, int> windows[] = {{&m_wndMemory, IDC_FINAL_EXPORT_MEMORY_FRAME},
                                             {&m_wndTime, IDC_FINAL_EXPORT_TIME_FRAME},
                                             {&m_wndObject, IDC_FINAL_EXPORT_OBJECT_FRAME}};
    for (const auto& [window, placeholderId] : windows)
        CreateWndOverPlaceholder(window, this, CWndHandle(::GetDlgItem(m_hWnd, placeholderId)).Get());
    m_wndPreview.m_bInteractive = 0;
    m_wndPreview.CreateOver(this, CWndHandle(::GetDlgItem(m_hWnd, IDC_FINAL_EXPORT_IMAGE_FRAME)).Get());
    // The placeholder's frame would paint over the preview.
    ShowItem(IDC_FINAL_EXPORT_IMAGE_FRAME, SW_HIDE);
    // The start waits 100 ms so the dialog is on screen before the run keeps the thread busy.
    SetTimer(kStartTimer, 100, nullptr);
    return TRUE;
}

void CFinalExport::OnTimer(UINT_PTR id)
{
    switch (id)
    {
    case kStartTimer:
        // Killed first: the start timer fires once only.
        KillTimer(kStartTimer);
        OnStart();
        break;
    case kClockTimer:
    {
        CString text;
        // Unsigned tick difference, so it stays right across a counter wrap; e.g. 2350 ticks give
        // "Processing: 2.35 s".
        text.Format(u"Processing: %.2f s", (GetTickCount() - m_dwTimerStart) / 1000.0);
        SetItemText(IDC_FINAL_EXPORT_STATUS, text);
        break;
    }
    case kCloseTimer:
        // The clock is stopped too, since no run report will stop it now.
        KillTimer(kCloseTimer);
        KillTimer(kClockTimer);
        EndDialog(IDOK);
        // Told only for a host export, and only after a save, since the close timer is set only
        // then.
        if (m_pDoc && m_pDoc->m_bSendToHost)
            AfxMessageBox(u"Finished\nThe Output has been sent to the Host software.\nYou may now close Glow-Furnace "
                          u"if you don't need it anymore.",
                          MB_OK);
        break;
    default:
        CBlackDlg::OnTimer(id);
    }
}

BOOL CFinalExport::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDOK:
        // "Start" runs the flow again on the same dialog.
        OnStart();
        return TRUE;
    case kAbort:
        OnAbort();
        return TRUE;
    case kDone:
        // Done ends with kDone rather than IDOK and keeps the auto-close choice.
        UpdateData(TRUE);
        WriteProfileInt(u"Settings", u"autoclose", m_bAutoClose);
        EndDialog(kDone);
        return TRUE;
    default:
        return CBlackDlg::OnCommand(wParam, lParam);
    }
}

void CFinalExport::OnStart()
{
    // A rerun starts with empty graphs; with no document the run is not started and the buttons
    // stay as they are.
    m_wndMemory.Clear();
    m_wndTime.Clear();
    m_bAborted = 0;
    if (!m_pDoc)
        return;
    EnableItem(kAbort, TRUE);
    ShowItem(kAbort, SW_SHOW);
    EnableItem(IDOK, FALSE);
    EnableItem(IDCANCEL, FALSE);
    SetItemText(IDC_FINAL_EXPORT_STATUS, u"Processing...");
    // The dialog shows the run's controls before the run's start keeps this thread busy:
    // its face where Abort now stands first, then Abort over it.
    ::UpdateWindow(m_hWnd);
    // Both stamps start together: m_dwStart gives the seconds reported in Finish, m_dwTimerStart
    // the live clock.
    m_dwStart = m_dwTimerStart = GetTickCount();
    SetTimer(kClockTimer, 500, nullptr);
    m_pDoc->RunFullSize();
}

void CFinalExport::OnProcessProgress(CGraphMaster* flow, int percent, int id)
{
    // Without a flow only the bar moves.
    m_wndProgress.SetPos(percent);
    if (!flow)
        return;
    m_wndMemory.AddValue(static_cast<unsigned>(std::max(0, flow->GetOutputMemoryMB())));
    // The id names the object about to run, so the time added is that of the one before; e.g.
    // reports for ids 5 then 8 add object 5's time at the second report. The last object's time is
    // added in Finish, and 0 means no object yet.
    if (CGraphNode* current = m_nCurrentId ? flow->FindNode(m_nCurrentId) : nullptr)
        m_wndTime.AddValue(static_cast<unsigned>(std::max(0, current->m_nTimeMs)));
    m_nCurrentId = id;
    m_wndObject.m_pMaster = flow;
    m_wndObject.SetObjectId(id);
    m_wndPreview.SetImage(&flow->m_bmpPreview, TRUE);
}

void CFinalExport::OnProcessFinished()
{
    // Picks up the auto-close box and the path before Finish uses them.
    UpdateData(TRUE);
    m_wndProgress.SetPos(0);
    KillTimer(kClockTimer);
    SetItemText(IDC_FINAL_EXPORT_STATUS, u"Saving");
    if (m_wndObject.GetSafeHwnd())
        m_wndObject.Invalidate(FALSE);
    ShowItem(kDone, SW_SHOW);
    ShowItem(IDOK, SW_HIDE);
    ShowItem(kAbort, SW_HIDE);
    EnableItem(IDCANCEL, TRUE);
    MakeDoneTheDefault();
    // Saving happens here on the dialog's thread, after the face shows the run as ended.
    Finish();
}

void CFinalExport::MakeDoneTheDefault()
{
    // "Start" has left the screen: the button shown instead takes its part, so Enter
    // ends the dialog. The focus leaves a button that is gone.
    SendMessage(DM_SETDEFID, kDone);
    HWND focus = ::GetFocus();
    // The focus is moved only when it is off the dialog or on a hidden or disabled control.
    if (!focus || !::IsChild(m_hWnd, focus) || !::IsWindowVisible(focus) || !::IsWindowEnabled(focus))
        if (HWND done = GetItem(kDone))
            ::SetFocus(done);
}

void CFinalExport::Finish()
{
    if (m_pDoc)
        if (CGraphNode* last = m_nCurrentId ? m_pDoc->m_Flow.FindNode(m_nCurrentId) : nullptr)
            m_wndTime.AddValue(static_cast<unsigned>(std::max(0, last->m_nTimeMs)));
    // Whole seconds, truncated: 2999 ms report as 2 s.
    const int seconds = static_cast<int>((GetTickCount() - m_dwStart) / 1000);
    // With no document nothing is saved and the failure branch runs.
    const bool saved = m_pDoc && m_pDoc->SaveFinalImage(m_strPath, nullptr, 0);
    if (saved)
    {
        CString text;
        text.Format(u"Process Finished in %ds", seconds);
        SetItemText(IDC_FINAL_EXPORT_STATUS, text);
    }
    else
        SetItemText(IDC_FINAL_EXPORT_STATUS, u"Image didn't Save (Read only?, No access?)");
    const CString sound = gf::PathJoin(gf::GetProgramFolder(), u"done.wav");
    // The sound plays only if done.wav sits in the program folder.
    if (gf::FileExists(sound))
        PlaySoundOrBeep(sound, 0);
    WriteProfileInt(u"Settings", u"autoclose", m_bAutoClose);
    if (!saved)
    {
        // The dialog stays open with the failure in sight, whatever auto-close
        // says, and the host is never told that it was served.
        CString text = u"Image didn't Save\nThe file could not be written:\n" + m_strPath +
                       u"\nCheck that the folder exists, that you may write there and that the disk has room.";
        if (m_pDoc && m_pDoc->m_bSendToHost)
            text += u"\nThe Output has not been sent to the Host software.";
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The close comes half a second later so the finished status can be seen.
    if (m_bAutoClose)
        SetTimer(kCloseTimer, 500, nullptr);
}

void CFinalExport::OnAbort()
{
    KillTimer(kClockTimer);
    SetItemText(IDC_FINAL_EXPORT_STATUS, u"Aborting...Wait");
    EnableItem(kAbort, FALSE);
    // Set before the document check, so an abort without a document still counts as one.
    m_bAborted = 1;
    if (!m_pDoc)
        return;
    const bool running = m_pDoc->m_Flow.m_hThread.load() != nullptr;
    m_pDoc->m_Flow.NotifyAbort();
    m_pDoc->m_Flow.Stop();
    // A worker that had already ended sends no notice: the dialog ends the run itself.
    if (!running)
        OnProcessAborted();
}

void CFinalExport::OnProcessAborted()
{
    KillTimer(kClockTimer);
    m_bAborted = 1;
    m_wndProgress.SetPos(0);
    // Done is relabelled "Aborted"; pressing it still ends the dialog with kDone and keeps the
    // auto-close choice.
    SetItemText(kDone, u"Aborted");
    ShowItem(kDone, SW_SHOW);
    SetItemText(IDC_FINAL_EXPORT_STATUS, u"Process Aborted");
    ShowItem(kAbort, SW_HIDE);
    ShowItem(IDOK, SW_HIDE);
    EnableItem(IDCANCEL, TRUE);
    // Start was hidden above, so Enter goes to the relabelled Done.
    MakeDoneTheDefault();
}
