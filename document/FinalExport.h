#pragma once
// CFinalExport: the "Save Final Image" dialog that runs the flow at full size
// and writes the result. While it is open the document's m_pFinalExportDlg
// points at it: preview runs stay off and the flow's notifications of the
// full-size run go to it.

class CGraphMaster;

class CFinalExport
{
public:
    virtual ~CFinalExport() = default;
    // The run's progress: percent done and the object about to be processed.
    virtual void OnProcessProgress(CGraphMaster* flow, int percent, int id) = 0;
    // The run finished: the dialog writes the image.
    virtual void OnProcessFinished() = 0;
    virtual void OnProcessAborted() = 0;
};
