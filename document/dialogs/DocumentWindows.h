#pragma once
// The document's windows as the document calls them (DocumentDialogs of
// document/DocumentSeams.h): each entry makes its window, gives it the document's
// data and runs it modally. The program registers the table at start-up; tests
// that drive the windows through the document register the same table.

#include "document/DocumentSeams.h"
#include "platform/base/Types.h"

#include <functional>

class CAddToLibraryDlg;
class CBatchProcessDlg;
class CExportSettings;
class CFinalExport;
class CEmbeddedImageDlg;
class CVirtualDeviceDlg;
class CVerboseAdd;

namespace gf::docdialogs
{
// The modal step of the windows whose tests answer them in place of the user; an
// empty one runs the window modally.
struct WindowSteps
{
    // TRUE when the dialog, set up from the question, is accepted.
    std::function<BOOL(CAddToLibraryDlg& dialog)> addToLibrary{};
    // The end value of "Object Crumbs", given the document.
    std::function<INT_PTR(CVerboseAdd& dialog)> objectCrumbs{};
    // The end value of the virtual-effect editor, set up for the document.
    std::function<INT_PTR(CVirtualDeviceDlg& dialog)> virtualEffectEditor{};
    // The end value of the image-files question, set up with the files and the choice.
    std::function<INT_PTR(CEmbeddedImageDlg& dialog)> textureChoice{};
    // TRUE when the export settings, set up from the question, are accepted.
    std::function<BOOL(CExportSettings& dialog)> exportSettings{};
    // "Save Final Image", set up for the document and its target.
    std::function<void(CFinalExport& dialog)> finalExport{};
    // "Batch Process", set up over the document's batch list.
    std::function<void(CBatchProcessDlg& dialog)> batch{};
};

DocumentDialogs MakeDocumentWindows(const WindowSteps& steps = {});
} // namespace gf::docdialogs
