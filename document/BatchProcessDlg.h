#pragma once
// CBatchProcessDlg: the "Batch Process" dialog that runs the flow at full size
// over a list of files. While a batch runs the document's m_pBatchDlg points at
// it: preview runs stay off and the flow's notifications of each file's run go
// to it.

class CGraphMaster;

class CBatchProcessDlg
{
public:
    virtual ~CBatchProcessDlg() = default;
    // The current file's run: percent done and the object about to be processed.
    virtual void OnBatchProgress(CGraphMaster* flow, int percent, int id) = 0;
    // The current file's run finished: the dialog writes it and goes on.
    virtual void OnBatchFileFinished() = 0;
    // The run was aborted: the batch ends.
    virtual void OnBatchAborted() = 0;
};
