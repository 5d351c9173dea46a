#pragma once
// CFinalExport: the "Save Final Image" dialog that runs the flow at full size
// and writes the result, showing the object being processed, a progress bar and
// graphs of memory and time. While it is open the document's m_pFinalExportDlg
// points at it: preview runs stay off and the flow's notifications of the
// full-size run go to it.

#include "document/DocumentSeams.h"
#include "document/dialogs/MemoryGraphWnd.h"
#include "objects/compose/outputs/GraphItemWnd.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/MacProgressCtrl.h"
#include "ui/controls/PreviewWnd.h"

class CGlowFurnaceDoc;
class CGraphMaster;

class CFinalExport : public CBlackDlg, public IFlowRunReceiver
{
public:
    static constexpr UINT IDD = 288;

    explicit CFinalExport(CWnd* parent = nullptr);

    // The run's progress: percent done and the object about to be processed.
    virtual void OnProcessProgress(CGraphMaster* flow, int percent, int id);
    // The run finished: the dialog writes the image.
    virtual void OnProcessFinished();
    virtual void OnProcessAborted();
    // The document's run reports, passed to the three above.
    void OnRunProgress(CGraphMaster* flow, int percent, int id) override { OnProcessProgress(flow, percent, id); }
    void OnRunFinished() override { OnProcessFinished(); }
    void OnRunAborted() override { OnProcessAborted(); }

    CString m_strPath;                  // the target, edit 1007
    int m_bAutoClose = 0;               // check box 143, "Settings"/"autoclose"
    CGlowFurnaceDoc* m_pDoc = nullptr;  // not owned
    DWORD m_dwStart = 0, m_dwTimerStart = 0;
    int m_bAborted = 0;
    int m_nCurrentId = 0;
    CMemoryGraphWnd m_wndMemory;        // over 1013
    CMemoryGraphWnd m_wndTime;          // over 1015
    CGraphItemWnd m_wndObject;          // over 199
    CPreviewWnd m_wndPreview;           // over 1071: the image being processed
    CMacProgressCtrl m_wndProgress;     // 1012
    CHeadStatic m_wndHeads[4];          // 1010, 1027, 1025, 1029

    // The status line (static 209).
    CString GetStatus() const { return GetItemText(IDC_FINAL_EXPORT_STATUS); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void OnStart();
    void OnAbort();
    void Finish();
    // Done (or Aborted) becomes the button that Enter presses.
    void MakeDoneTheDefault();
};
