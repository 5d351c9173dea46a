/*
 * Builds the table of the document's dialog callbacks: each lambda makes one dialog on the stack,
 * copies the question's fields in, shows it and copies the answers back. Most lambdas capture an
 * optional step from WindowSteps; when set, it is given the dialog and runs in place of DoModal.
 * The final-export and batch lambdas point the document at their dialog only while it is shown and
 * clear that pointer once it closes.
 */
#include "document/dialogs/DocumentWindows.h"

#include "document/GlowFurnaceDoc.h"
#include "document/dialogs/AddToLibraryDlg.h"
#include "document/dialogs/BatchProcessDlg.h"
#include "document/dialogs/EmbeddedImageDlg.h"
#include "document/dialogs/ExportSettings.h"
#include "document/dialogs/FinalExport.h"
#include "document/dialogs/FurnacePlayer.h"
#include "document/dialogs/VerboseAdd.h"
#include "document/dialogs/VirtualDeviceDlg.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

namespace gf::docdialogs
{
DocumentDialogs MakeDocumentWindows(const WindowSteps& steps)
{
    DocumentDialogs dialogs;
    // The document's boxes are the program's own (the themed box the controls install),
    // their caption and owner found as for any other.
    dialogs.showMessage = [](const CString& text, UINT type) { return AfxMessageBox(text, type); };
    dialogs.askFileName = [](FileNameQuestion& question) -> BOOL
    {
        // Opening demands an existing file; saving asks before overwriting one.
        const DWORD flags = question.open ? OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER
                                          : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
        CFileDialog dialog(question.open ? TRUE : FALSE, question.defExt, question.initialName, flags,
                           question.filter);
        dialog.m_ofn.lpstrTitle = question.title;
        dialog.m_ofn.lpstrInitialDir = question.initialFolder;
        // A non-positive index leaves the dialog's own default filter; the filter finally chosen
        // is returned either way.
        if (question.filterIndex > 0)
            dialog.m_ofn.nFilterIndex = static_cast<DWORD>(question.filterIndex);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        question.path = dialog.GetPathName();
        question.filterIndex = static_cast<int>(dialog.m_ofn.nFilterIndex);
        return TRUE;
    };
    dialogs.askObjectCrumbs = [objectCrumbs = steps.objectCrumbs](CGlowFurnaceDoc& document, CString& addText) -> BOOL
    {
        CVerboseAdd dialog;
        dialog.m_pDoc = &document;
        // The step's result is checked against IDOK exactly as DoModal's would be.
        if ((objectCrumbs ? objectCrumbs(dialog) : dialog.DoModal()) != IDOK)
            return FALSE;
        addText = dialog.m_strAdd;
        return TRUE;
    };
    dialogs.askAddToLibrary = [addToLibrary = steps.addToLibrary](LibraryItemQuestion& question) -> BOOL
    {
        CAddToLibraryDlg dialog;
        dialog.m_strTitle = question.title;
        dialog.m_strName = question.name;
        dialog.m_bExportMode = question.exportMode;
        dialog.m_bmpPreview.CopyFrom(&question.preview);
        // The output bitmap is copied only when valid; the preview always is.
        if (question.output.IsValid())
            dialog.m_bmpOutput.CopyFrom(&question.output);
        // Here the step returns the acceptance itself, while DoModal's result is compared with
        // IDOK.
        if (!(addToLibrary ? addToLibrary(dialog) : dialog.DoModal() == IDOK))
            return FALSE;
        question.name = dialog.m_strName;
        // The thumbnail is copied back only when the dialog yields one.
        if (const CQuickBitmap* chosen = dialog.ChosenThumbnail(nullptr))
            question.thumbnail.CopyFrom(chosen);
        return TRUE;
    };
    dialogs.runEffectPlayer = [](const BYTE* source, int width, int height, int is32, BYTE* result,
                                 int resultWidth, int resultHeight) -> INT_PTR
    {
        CFurnacePlayer player;
        player.SetSourceImage(source, width, height, is32);
        player.SetResultBuffer(result, resultWidth, resultHeight);
        return player.DoModal();
    };
    dialogs.runVirtualEffectEditor = [editor = steps.virtualEffectEditor](CGlowFurnaceDoc& document,
                                                                        VirtualEffectEdit& edit) -> INT_PTR
    {
        CVirtualDeviceDlg dialog;
        dialog.m_pDocument = &document;
        dialog.m_bCreateMode = edit.createMode;
        dialog.m_bGroupMode = edit.groupMode;
        dialog.m_nObjectId = edit.objectId;
        dialog.m_nParamIndex = edit.paramIndex;
        // The temporary path and the two flags are copied back whatever the result, a cancel
        // included.
        const INT_PTR result = editor ? editor(dialog) : dialog.DoModal();
        edit.tempPath = dialog.m_strTempPath;
        edit.tempWritten = dialog.m_bTempWritten;
        edit.valuesApplied = dialog.m_bValuesApplied;
        return result;
    };
    dialogs.askTextureChoice = [textureChoice = steps.textureChoice](const CStringArray& textures,
                                                                     int& choice) -> BOOL
    {
        CEmbeddedImageDlg dialog;
        dialog.m_nChoice = choice;
        dialog.m_arrTextures.Copy(textures);
        if ((textureChoice ? textureChoice(dialog) : dialog.DoModal()) != IDOK)
            return FALSE;
        choice = dialog.m_nChoice;
        return TRUE;
    };
    dialogs.askExportSettings = [exportSettings = steps.exportSettings](ExportSettingsQuestion& question) -> BOOL
    {
        CExportSettings dialog;
        dialog.m_bSnapshotMode = question.snapshotMode;
        if (question.output.IsValid())
            dialog.m_bmpOutput.CopyFrom(&question.output);
        if (question.composed.IsValid())
            dialog.m_bmpComposed.CopyFrom(&question.composed);
        // Lets the caller send a new output to the open dialog; it refers to this stack dialog, so
        // it is reset to nullptr below before the dialog is destroyed.
        question.showOutput = [&dialog](const CQuickBitmap& output) { dialog.SetOutput(output); };
        const bool accepted = exportSettings ? exportSettings(dialog) : dialog.DoModal() == IDOK;
        question.showOutput = nullptr;
        if (!accepted)
            return FALSE;
        question.exportType = dialog.m_nExportType;
        question.showInOut = dialog.m_bShowInOut;
        return TRUE;
    };
    dialogs.showFinalExport = [finalExport = steps.finalExport](CGlowFurnaceDoc& document, const CString& path)
    {
        CFinalExport dialog;
        dialog.m_strPath = path;
        dialog.m_pDoc = &document;
        // The document sees the dialog only while it is shown; the pointer is cleared before the
        // dialog goes out of scope.
        document.m_pFinalExportDlg = &dialog;
        if (finalExport)
            finalExport(dialog);
        else
            dialog.DoModal();
        document.m_pFinalExportDlg = nullptr;
    };
    dialogs.showBatchDialog = [batch = steps.batch](CGlowFurnaceDoc& document)
    {
        CBatchProcessDlg dialog;
        // While set, the document's run notices reach this dialog.
        document.m_pBatchDlg = &dialog;
        dialog.m_pDoc = &document;
        // The list survives only when the keep-files setting read by the constructor is on;
        // otherwise it starts empty.
        if (!dialog.m_bKeepFiles || document.m_arrBatchFiles.GetSize() == 0)
            document.m_arrBatchFiles.RemoveAll();
        // The dialog edits the document's own array, so files added stay with the document after
        // it closes.
        dialog.m_pFileList = &document.m_arrBatchFiles;
        if (batch)
            batch(dialog);
        else
            dialog.DoModal();
        document.m_pBatchDlg = nullptr;
    };
    return dialogs;
}
} // namespace gf::docdialogs
