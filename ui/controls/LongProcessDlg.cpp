/*
 * A modeless busy dialog that shows elapsed time. OnInitDialog disables the close box, starts a
 * 100 ms timer and records the start tick; each tick formats the seconds since then into the timer
 * bar. Show creates the window, centres it and makes it topmost. FlowBusyWindow wraps one dialog
 * behind ILongProcessDlg, and InstallLongProcessDlg registers a maker that builds one for the flow
 * engine.
 */
#include "ui/controls/LongProcessDlg.h"

#include "flow/GraphMaster.h"
#include "platform/base/Time.h"
#include "platform/ui/DataExchange.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackMessageBox.h"

namespace
{
constexpr UINT kBusyTemplate = 299;
constexpr int kBusyTimerBar = IDC_BUSY_TIMER;
constexpr UINT_PTR kBusyTick = 0;
constexpr UINT kBusyTickMs = 100;

// The flow engine's view of the busy window: it shows it and later destroys the
// window and deletes this object.
class FlowBusyWindow final : public ILongProcessDlg
{
public:
    BOOL Show(CWnd* parent) override { return m_dlg.Show(parent); }
    void DestroyWindow() override { m_dlg.DestroyWindow(); }

private:
    CLongProcessDlg m_dlg;
};
} // namespace

BEGIN_MESSAGE_MAP(CLongProcessDlg, CBlackDlg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CLongProcessDlg::CLongProcessDlg() : CBlackDlg(kBusyTemplate, nullptr) {}

void CLongProcessDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, kBusyTimerBar, m_timerBar);
}

BOOL CLongProcessDlg::OnInitDialog()
{
    // The close box is disabled before the base initialisation runs.
    EnableCloseBox(0);
    CBlackDlg::OnInitDialog();
    SetTimer(kBusyTick, kBusyTickMs, nullptr);
    m_timerBar.SetWindowText(u"");
    m_dwStart = GetTickCount();
    return TRUE;
}

void CLongProcessDlg::OnTimer(UINT_PTR id)
{
    // The tick difference is unsigned, so it stays correct across a tick-count wrap. Example: 1234
    // ms elapsed shows "Time: 1.23 s".
    const float seconds = static_cast<float>((GetTickCount() - m_dwStart) * 0.001);
    CString text;
    text.Format(u"Time: %.2f s", seconds);
    m_timerBar.SetWindowText(text);
    m_timerBar.Invalidate();
    // Not the base's handler: that one kills the timer.
    DefWindowProc(WM_TIMER, id, 0);
}

BOOL CLongProcessDlg::Show(CWnd* parent)
{
    // On failure no window exists, and the caller gets 0.
    if (!Create(kBusyTemplate, parent))
        return 0;
    ::CenterWindow(m_hWnd, gf::theme::MainWindow());
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    return 1;
}

namespace gf::theme
{
void InstallLongProcessDlg()
{
    // Each call of the maker allocates a new wrapper; the engine then owns it.
    SetLongProcessDlgMaker([]() -> ILongProcessDlg* { return new FlowBusyWindow; });
}
} // namespace gf::theme
