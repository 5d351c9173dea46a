#pragma once
// CBatchProcessDlg: the "Batch Process" dialog that runs the flow at full size
// over a list of files. While a batch runs the document's m_pBatchDlg points at
// it: preview runs stay off and the flow's notifications of each file's run go
// to it. Each file is loaded as the main image, run, and its output written
// under a name built from the output settings; the next file starts from a
// 200 ms timer so that the finished notification returns first.

#include "document/DocumentSeams.h"
#include "document/dialogs/MemoryGraphWnd.h"
#include "imaging/FileProblem.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackComboBox.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/BlackSimpleList.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/MacProgressCtrl.h"
#include "ui/controls/PreviewWnd24.h"

#include <set>
#include <string>
#include <vector>

class CGlowFurnaceDoc;
class CGraphMaster;

class CBatchProcessDlg : public CBlackDlg, public IFlowRunReceiver
{
public:
    static constexpr UINT IDD = 301;

    // Reads the "Batch" settings of the profile.
    explicit CBatchProcessDlg(CWnd* parent = nullptr);

    // The current file's run: percent done and the object about to be processed.
    virtual void OnBatchProgress(CGraphMaster* flow, int percent, int id);
    // The current file's run finished: the dialog writes it and goes on.
    virtual void OnBatchFileFinished();
    // The run was aborted: the batch ends.
    virtual void OnBatchAborted();
    // The document's run reports, passed to the three above.
    void OnRunProgress(CGraphMaster* flow, int percent, int id) override { OnBatchProgress(flow, percent, id); }
    void OnRunFinished() override { OnBatchFileFinished(); }
    void OnRunAborted() override { OnBatchAborted(); }

    // The file the output of input goes to, from the output settings: never the
    // input itself, and never a path already written in this batch.
    CString BuildOutputPath(const CString& input);

    // Fields, in their order.
    CString m_strOutputName;           // the file being written for the current input
    CGlowFurnaceDoc* m_pDoc = nullptr; // not owned
    DWORD m_dwFileStart = 0;
    int m_nCurrentObject = 0;
    int m_nOutputType = 0; // 0 same folder, 1 one output folder, 2 relative sub-folder
    CString m_strPrefix;
    CString m_strSuffix;
    CString m_strPath; // output folder, sub-folder or "<same as original>"
    int m_bKeepFiles = 0;
    int m_nFormat = 0; // 0 ".jpg", 1 ".png", 2 ".tif"
    int m_nNextIndex = 0;
    int m_bProcessing = 0;
    int m_nAverageMs = 0;
    CStringArray* m_pFileList = nullptr; // the document's, not owned
    int m_bStopping = 0;
    int m_bStopRequested = 0;
    // Files of this batch that were not written, the first of them, and the
    // outputs already given out (so that two inputs never share one output).
    int m_nNotWritten = 0;
    CString m_strFirstNotWritten;
    std::set<std::u16string> m_Outputs;
    // Inputs that did not load, with why: told in one message once the batch ends.
    std::vector<FileProblemEntry> m_Skipped;

    CBlackSimpleList m_wndList;     // over 1002
    CPreviewWnd24 m_wndPreview;     // over 1019
    CMemoryGraphWnd m_wndMemory;    // over 1014
    CMacProgressCtrl m_wndFileBar;  // 1100
    CMacProgressCtrl m_wndTotalBar; // 1099
    CBlackComboBox m_wndFormat;     // 1037
    CHeadStatic m_wndHeads[6];      // 1029, 1025, 1018, 1027, 202, 1026

    // The status line (static 1023).
    CString GetStatus() const { return GetItemText(IDC_BATCH_STATUS); }
    // Empties the list and fills it again from the document's list.
    void RefreshFileList();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id);
    LRESULT OnListScroll(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void OnStart();
    void OnStop();
    void OnAddFolder();
    void OnBrowseOutput();
    void OnRemoveAll();
    void ApplyOutputType();
    void UpdateControls();
    void ProcessNext();
    void EndBatch(bool fromWorker = false);
    void ReportSkipped();
};
