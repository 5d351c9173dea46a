// "Batch Process...": the batch dialog over the document's batch list.

#include "document/BatchProcessDlg.h"
#include "document/GlowFurnaceDoc.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"

void CGlowFurnaceDoc::OnBatchProcess()
{
    if (!IsMainImageValid())
    {
        AfxMessageBox(
            u"Not yet ready\nYou need to load and preview at least one image in the current flow to make "
            u"sure there are no errors and that it runs fine.",
            MB_OK);
        return;
    }
    if (m_Flow.IsPaused())
    {
        AfxMessageBox(u"Paused\nYou need to un-pause the process first.", MB_OK);
        return;
    }
    CBatchProcessDlg dialog;
    m_pBatchDlg = &dialog;
    dialog.m_pDoc = this;
    if (!dialog.m_bKeepFiles || m_arrBatchFiles.GetSize() == 0)
        m_arrBatchFiles.RemoveAll();
    dialog.m_pFileList = &m_arrBatchFiles;
    const CString mainImagePath = m_strMainImagePath;
    m_Flow.SaveUseCounts();
    ShowBatchDialog(dialog);
    m_pBatchDlg = nullptr;
    m_strMainImagePath = mainImagePath;
    ReloadMainImage();
}

void CGlowFurnaceDoc::OnUpdateBatchProcess(CCmdUI* ui)
{
    ui->Enable(IsMainImageValid() && !m_Flow.HasLongProcessDlg());
}

void CGlowFurnaceDoc::ShowBatchDialog(CBatchProcessDlg& dialog)
{
    dialog.DoModal();
}
