#include "document/dialogs/DocumentWindows.h"

#include "document/dialogs/AddToLibraryDlg.h"
#include "document/dialogs/FurnacePlayer.h"
#include "document/dialogs/VerboseAdd.h"

namespace gf::docdialogs
{
DocumentDialogs MakeDocumentWindows(const WindowSteps& steps)
{
    DocumentDialogs dialogs;
    dialogs.askObjectCrumbs = [objectCrumbs = steps.objectCrumbs](CGlowFurnaceDoc& document, CString& addText) -> BOOL
    {
        CVerboseAdd dialog;
        dialog.m_pDoc = &document;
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
        if (question.output.IsValid())
            dialog.m_bmpOutput.CopyFrom(&question.output);
        if (!(addToLibrary ? addToLibrary(dialog) : dialog.DoModal() == IDOK))
            return FALSE;
        question.name = dialog.m_strName;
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
    return dialogs;
}
} // namespace gf::docdialogs
