// "Batch Process...": the batch dialog over the document's batch list. Each file
// of a batch is loaded as the main image in turn; afterwards the document's own
// main image is put back, loaded again from its file. When that file can no
// longer be read, the picture from before the batch is put back as it was.

#include "document/DocumentSeams.h"
#include "document/GlowFurnaceDoc.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"

namespace
{
// What a batch changes of the main image and a failed reload must put back.
struct BatchMainImageState
{
    CQuickBitmap picture;
    CString path, flowPath, lastExportPath;
    int emptyCanvas = 0, canvasColor = 0, canvasTransparent = 0, canvasRotation = 0;
    int loadedResize = 100, loadedRotation = 0;
    double resolutionX = 72.0, resolutionY = 72.0;
    int resolutionUnit = 2;

    void Take(const CGlowFurnaceDoc& doc)
    {
        picture.CopyFrom(&doc.m_MainImage);
        path = doc.m_strMainImagePath;
        flowPath = doc.m_Flow.m_strMainImagePath;
        lastExportPath = doc.m_strLastExportPath;
        emptyCanvas = doc.m_bEmptyCanvas;
        canvasColor = doc.m_nCanvasColor;
        canvasTransparent = doc.m_bCanvasTransparent;
        canvasRotation = doc.m_nCanvasRotation;
        loadedResize = doc.m_nLoadedResize;
        loadedRotation = doc.m_nLoadedRotation;
        resolutionX = doc.m_dResolutionX;
        resolutionY = doc.m_dResolutionY;
        resolutionUnit = doc.m_nResolutionUnit;
    }
    void PutBack(CGlowFurnaceDoc& doc) const
    {
        doc.m_MainImage.CopyFrom(&picture);
        doc.m_strMainImagePath = path;
        doc.m_Flow.m_strMainImagePath = flowPath;
        doc.m_strLastExportPath = lastExportPath;
        doc.m_bEmptyCanvas = emptyCanvas;
        doc.m_nCanvasColor = canvasColor;
        doc.m_bCanvasTransparent = canvasTransparent;
        doc.m_nCanvasRotation = canvasRotation;
        doc.m_nLoadedResize = loadedResize;
        doc.m_nLoadedRotation = loadedRotation;
        doc.m_dResolutionX = resolutionX;
        doc.m_dResolutionY = resolutionY;
        doc.m_nResolutionUnit = resolutionUnit;
    }
};
} // namespace

void CGlowFurnaceDoc::OnBatchProcess()
{
    if (!IsMainImageValid())
    {
        AskDocumentMessage(
            u"Not yet ready\nYou need to load and preview at least one image in the current flow to make "
            u"sure there are no errors and that it runs fine.",
            MB_OK);
        return;
    }
    if (m_Flow.IsPaused())
    {
        AskDocumentMessage(u"Paused\nYou need to un-pause the process first.", MB_OK);
        return;
    }
    const auto& show = GetDocumentDialogs().showBatchDialog;
    if (!show)
        return;
    BatchMainImageState before;
    before.Take(*this);
    m_Flow.SaveUseCounts();
    show(*this);
    m_pBatchDlg = nullptr;
    m_strMainImagePath = before.path;
    // A file that fails is told below, with what happens instead.
    m_bQuietLoad = true;
    const BOOL reloaded = !before.emptyCanvas && ReloadMainImage();
    m_bQuietLoad = false;
    if (reloaded)
        return;
    // An empty canvas has no file to read; a file that cannot be read any more
    // must not leave the last batch file in its place.
    m_Flow.Stop();
    before.PutBack(*this);
    ShowNewMainImage();
    if (!before.emptyCanvas)
        AskDocumentMessage(CString(u"Main image not reloaded\nThe main image file could not be read again:\n") +
                               before.path + u"\nThe picture from before the batch is kept.",
                           MB_OK | MB_ICONWARNING);
}
