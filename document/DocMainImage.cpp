// The main image of the document: a file loaded, resized and quarter-turned as
// the Main Image object asks, turned and cropped as the crop editor left it, or
// an empty canvas.
//
// The flow's worker never sees m_MainImage being rebuilt: every change of it
// stops the evaluation before and again after.

#include "document/GlowFurnaceDoc.h"

#include "flow/GraphConstants.h"
#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "objects/compose/sources/GraphMainImage.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/base/ImageMemory.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Paths.h"
#include "platform/ui/Sound.h"

#include <utility>

namespace
{
// The smooth resampling the main image is resized with.
constexpr int kMainImageResizeMode = 17;

// Quarter turn of a picture by its code (1 clockwise, 2 counter-clockwise); 0 on success.
int QuarterTurn(CISImageEx& picture, int code)
{
    if (code == 1)
        return picture.Rotate(90);
    if (code == 2)
        return picture.Rotate(270);
    return 0;
}

// Reads the file with its alpha channel; a camera RAW file through its JPEG
// cache, whose new file goes to m_TempFiles. 0 when the picture was read, else
// the image library's error code (5 when it gave none).
int ReadPicture(const CString& path, CISImageEx& picture, CStringArray& tempFiles)
{
    CString made;
    const int result = LoadPictureFile(path, picture, &made);
    if (!made.IsEmpty())
        tempFiles.Add(made);
    return result != 0 ? result : picture.IsEmpty() ? 5 : 0;
}

// The image blocks freed are kept for runs at the size they had. When the main image
// now has another size than `oldWidth` x `oldHeight`, the blocks of the old picture and
// of its outputs would wait for runs that will not come: they go back to the system, with
// the C heap's free pages, and the program's memory follows the picture it holds. A
// picture of the same size (the next photo of a camera) keeps them for its own runs.
void ReleaseBlocksOfOldSize(const CQuickBitmap& image, int oldWidth, int oldHeight)
{
    if (image.GetWidth() != oldWidth || image.GetHeight() != oldHeight)
        gf::TrimImageBlocks();
}
} // namespace

BOOL CGlowFurnaceDoc::LoadMainImage(LPCTSTR pathText, int quiet)
{
    const CString path(pathText);
    if (m_pFrame)
        m_pFrame->SetDocument(this);
    if (m_Flow.IsLongProcessBusy())
    {
        MessageBeep(MB_ICONINFORMATION);
        return FALSE;
    }
    ApplyMaskEditing();
    ApplyCropEditing();
    m_Flow.Stop();
    CloseBrowsers();
    gf::WaitCursor wait;
    const int oldWidth = m_MainImage.GetWidth(), oldHeight = m_MainImage.GetHeight();

    // A JPEG taken as it is goes straight from the decoder into the main image's block;
    // a failure there is read again the usual way, which tells the user what went wrong.
    CISImageEx picture;
    m_LastLoadProblem = CheckReadableFile(path);
    if (m_LastLoadProblem != FileProblem::None)
    {
        if (!quiet && !m_bQuietLoad)
            ReportFileProblem(path, m_LastLoadProblem);
        return FALSE;
    }
    CQuickBitmap decoded;
    CGraphNode* mainImage = m_Flow.FindNode(m_Flow.m_nMainImageID);
    const bool asItIs = !CISImageEx::IsRawExtension(path) && m_dCropAngle == 0 && m_dCropLeft == 0 &&
                        m_dCropTop == 0 && m_dCropRight == 1 && m_dCropBottom == 1 &&
                        (!mainImage || (MainImagePercent(*mainImage) == 100 && MainImageQuarterTurn(*mainImage) == 0));
    const bool direct = asItIs && picture.LoadJpegInto(path, decoded) == 0;
    if (!direct)
    {
        if (const int error = ReadPicture(path, picture, m_TempFiles))
        {
            // Said aloud where the user asked for the file; a batch run keeps its own log.
            m_LastLoadProblem = DiagnosePictureFile(path, error);
            if (!quiet && !m_bQuietLoad)
                ReportFileProblem(path, m_LastLoadProblem);
            return FALSE;
        }
    }

    // The file's own resolution: the resized, turned or cropped buffers below carry none.
    const int resolutionUnit = picture.m_nResUnit;
    const double resolutionX = picture.m_dResX, resolutionY = picture.m_dResY;

    // The whole preparation happens on the buffer, so that a failure at any step
    // leaves the document as it was.
    int percent = 100, rotation = 0;
    if (mainImage && !direct)
    {
        percent = MainImagePercent(*mainImage);
        rotation = MainImageQuarterTurn(*mainImage);
        const int w = static_cast<int>(picture.m_nWidth * percent * 0.01);
        const int h = static_cast<int>(picture.m_nHeight * percent * 0.01);
        if (ResizePicture(picture, w, h, kMainImageResizeMode) != 0 || QuarterTurn(picture, rotation) != 0)
            return FALSE;
    }
    if (!direct && m_dCropAngle != 0 && RotatePictureFree(picture, m_dCropAngle) != 0)
        return FALSE;
    if (!direct && (m_dCropLeft != 0 || m_dCropTop != 0 || m_dCropRight != 1 || m_dCropBottom != 1) &&
        picture.CropFraction(m_dCropLeft, m_dCropTop, m_dCropRight, m_dCropBottom) != 0)
        return FALSE;

    // A RAW file's cache carries no resolution of the camera's: the old one stays.
    if (!CISImageEx::IsRawExtension(path))
    {
        m_nResolutionUnit = resolutionUnit;
        m_dResolutionX = resolutionX;
        m_dResolutionY = resolutionY;
    }
    m_bEmptyCanvas = 0;
    m_strMainImagePath = path;
    m_Flow.m_strMainImagePath = path;
    m_strLastExportPath.Empty();
    m_nLoadedResize = percent;
    m_nLoadedRotation = rotation;
    if (direct)
        m_MainImage.SwapPixels(decoded); // the old picture goes with `decoded`
    else
        PictureToBitmap(picture, m_MainImage);
    decoded.Free();
    picture.Clear();
    m_Flow.Stop();
    m_bMainImageLoaded = 1;

    if (!quiet)
    {
        ShowNewMainImage();
    }
    ReleaseBlocksOfOldSize(m_MainImage, oldWidth, oldHeight);
    return TRUE;
}

CString CGlowFurnaceDoc::GetMainImagePath(const CGraphMaster* flow)
{
    return flow == &m_Flow ? m_Flow.m_strMainImagePath : CString();
}

CString CGlowFurnaceDoc::GetExportPath(const CGraphMaster* flow)
{
    return flow == &m_Flow ? m_strExportTarget : CString();
}

BOOL CGlowFurnaceDoc::ReloadMainImage()
{
    if (m_strMainImagePath.IsEmpty())
        return FALSE;
    gf::WaitCursor wait;
    return LoadMainImage(m_strMainImagePath, 0);
}

void CGlowFurnaceDoc::ReloadMainImageIfChanged()
{
    CGraphNode* mainImage = m_Flow.FindNode(m_Flow.m_nMainImageID);
    if (!mainImage || !m_MainImage.IsValid())
        return;
    if (MainImagePercent(*mainImage) != m_nLoadedResize || MainImageQuarterTurn(*mainImage) != m_nLoadedRotation)
        ReloadMainImage();
}

void CGlowFurnaceDoc::ApplyMainImageParameters()
{
    CGraphNode* mainImage = m_Flow.FindNode(m_Flow.m_nMainImageID);
    if (!mainImage)
        return;
    using M = CGraphMainImage;
    if (mainImage->GetParamIsTRUE(M::kRowEmptyCanvas))
    {
        const int width = static_cast<int>(mainImage->GetParamValue(M::kRowWidth));
        const int height = static_cast<int>(mainImage->GetParamValue(M::kRowHeight));
        const int colour = static_cast<int>(mainImage->GetParamValue(M::kRowBackground));
        const int transparent = static_cast<int>(mainImage->GetParamValue(M::kRowTransparent));
        const int rotation = MainImageQuarterTurn(*mainImage);
        // The size compared is the current image's, so a turned canvas is made
        // again at every change: it costs a fill, nothing else.
        if (!m_bEmptyCanvas || width != m_MainImage.GetWidth() || height != m_MainImage.GetHeight() ||
            colour != m_nCanvasColor || transparent != m_bCanvasTransparent || rotation != m_nCanvasRotation)
            CreateEmptyCanvas(width, height, static_cast<COLORREF>(colour), transparent, rotation);
        return;
    }
    if (m_bEmptyCanvas)
    {
        if (!ReloadMainImage())
        {
            m_Flow.Stop();
            m_MainImage.Free();
            m_Flow.Stop();
            m_Flow.ResetForPreview();
            UpdateAllViews(nullptr);
            m_bEmptyCanvas = 0;
        }
        return;
    }
    ReloadMainImageIfChanged();
}

void CGlowFurnaceDoc::CreateEmptyCanvas(int width, int height, COLORREF colour, int transparent, int rotation)
{
    if (rotation > 0)
        std::swap(width, height);
    m_Flow.Stop();
    const int oldWidth = m_MainImage.GetWidth(), oldHeight = m_MainImage.GetHeight();
    m_MainImage.Create(width, height);
    m_MainImage.Fill(colour, transparent ? 0 : 255);
    m_Flow.Stop();
    m_bEmptyCanvas = 1;
    m_bCanvasTransparent = transparent;
    m_nCanvasColor = static_cast<int>(colour);
    m_nCanvasRotation = rotation;

    ShowNewMainImage();
    ReleaseBlocksOfOldSize(m_MainImage, oldWidth, oldHeight);
}

// A new main image is in place: the flow forgets its old outputs, and the panes,
// the previews' zoom and the views show the new picture.
void CGlowFurnaceDoc::ShowNewMainImage()
{
    m_Flow.ResetForPreview();
    if (m_pFrame)
    {
        m_pFrame->SelectMainImageName(m_strMainImagePath);
        m_pFrame->RefreshMainImagePreview();
    }
    ZoomFitPreviews();
    UpdateAllViews(nullptr);
    UpdatePanels(1);
}

void CGlowFurnaceDoc::ResetMainImageCrop()
{
    CancelCropEditing();
    CancelMaskEditing();
    m_dCropLeft = m_dCropTop = 0;
    m_dCropRight = m_dCropBottom = 1;
    m_dCropAngle = 0;
}

void CGlowFurnaceDoc::LoadOriginalMainImage(CQuickBitmap* bitmap)
{
    if (!bitmap)
        return;
    CGraphNode* mainImage = m_Flow.FindNode(m_Flow.m_nMainImageID);
    if (mainImage && mainImage->GetParamIsTRUE(CGraphMainImage::kRowEmptyCanvas))
        return;
    if (!m_strMainImagePath.IsEmpty())
    {
        gf::WaitCursor wait;
        CISImageEx picture;
        if (ReadPicture(m_strMainImagePath, picture, m_TempFiles) == 0)
        {
            const int rotation = mainImage ? MainImageQuarterTurn(*mainImage) : 0;
            if (QuarterTurn(picture, rotation) == 0)
            {
                m_nLoadedRotation = rotation;
                PictureToBitmap(picture, *bitmap);
                return;
            }
        }
    }
    if (m_MainImage.IsValid())
        bitmap->CopyFrom(&m_MainImage);
}

void CGlowFurnaceDoc::CancelCropEditing()
{
    if (!m_pCropEditor)
        return;
    for (IWorkspaceView* view : WorkspaceViews())
        view->EndCropEditing(TRUE);
}

void CGlowFurnaceDoc::ApplyCropEditing()
{
    if (!m_pCropEditor)
        return;
    for (IWorkspaceView* view : WorkspaceViews())
        view->EndCropEditing(FALSE);
}

void CGlowFurnaceDoc::CancelMaskEditing()
{
    if (!m_pMaskEditor)
        return;
    for (IWorkspaceView* view : WorkspaceViews())
        view->EndMaskEditing(TRUE);
}

void CGlowFurnaceDoc::ApplyMaskEditing()
{
    if (!m_pMaskEditor)
        return;
    for (IWorkspaceView* view : WorkspaceViews())
        view->EndMaskEditing(FALSE);
}

void CGlowFurnaceDoc::LoadDefaultMainImage()
{
    const CString path = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), u"tutorial"), u"defaultimg.jpg");
    CISImageEx picture;
    picture.Load(path, IMAGEFILE_AUTO, 0);
    m_Flow.Stop();
    m_bEmptyCanvas = 0;
    m_strMainImagePath = path;
    m_Flow.m_strMainImagePath = path;
    m_strLastExportPath.Empty();
    m_nLoadedRotation = 0;
    m_nLoadedResize = 100;
    m_dCropLeft = m_dCropTop = 0;
    m_dCropRight = m_dCropBottom = 1;
    if (!picture.IsEmpty() && (picture.m_nBpp == 24 || picture.ConvertTo24() == 0))
        PictureToBitmap(picture, m_MainImage);
    m_Flow.Stop();
    m_Flow.ResetForPreview();
}

void CGlowFurnaceDoc::OpenExample(const CString& name)
{
    // The example replaces the flow: unsaved work is offered for saving first.
    if (!SaveModified())
        return;
    CancelMaskEditing();
    CancelCropEditing();
    const CString folder = gf::GetProgramFolder();
    if (!m_MainImage.IsValid())
        LoadDefaultMainImage();
    // The link names a file of the examples folder: a name that tries to leave
    // the folder keeps only its file name.
    OpenFileByType(gf::PathJoin(gf::PathJoin(folder, u"Examples"), gf::PathFileName(name)));
    SetTitle(u"Untitled");
    m_strPathName.Empty();
}
