// The main image of the document: a file loaded, resized and quarter-turned as
// the Main Image object asks, and cropped as the crop editor left it.

#include "document/GlowFurnaceDoc.h"

#include "flow/GraphConstants.h"
#include "imaging/ISImageEx.h"
#include "platform/base/UserFeedback.h"
#include "platform/ui/Sound.h"

namespace
{
// The resize percent and quick-rotation code the Main Image object asks for.
void RequestedLoad(CGraphNode* mainImage, int& percent, int& rotation)
{
    percent = mainImage->GetParamIsTRUE(0) ? static_cast<int>(mainImage->GetParamValue(1)) : 100;
    rotation = static_cast<int>(mainImage->GetParamValue(9));
}
} // namespace

BOOL CGlowFurnaceDoc::LoadMainImage(LPCTSTR path, int quiet)
{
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

    CISImageEx image;
    image.m_bWantAlpha = 1;
    if (image.Load(path, IMAGEFILE_AUTO, 0) != 0 || image.IsEmpty())
        return FALSE;
    if (image.m_nBpp != 24 && image.m_nBpp != 32 && image.ConvertTo24() != 0)
        return FALSE;
    m_nResolutionUnit = image.m_nResUnit;
    m_dResolutionX = image.m_dResX;
    m_dResolutionY = image.m_dResY;

    m_bEmptyCanvas = 0;
    m_strMainImagePath = path;
    m_strLastExportPath.Empty();
    m_nLoadedRotation = 0;
    m_nLoadedResize = 100;
    if (CGraphNode* mainImage = m_Flow.FindNode(m_Flow.m_nMainImageID))
    {
        int percent = 100, rotation = 0;
        RequestedLoad(mainImage, percent, rotation);
        const SIZE size{static_cast<LONG>(image.m_nWidth * percent * 0.01),
                        static_cast<LONG>(image.m_nHeight * percent * 0.01)};
        if (size.cx > 0 && size.cy > 0)
            image.Resize(&size, 17, 0);
        m_nLoadedResize = percent;
        m_nLoadedRotation = rotation;
        if (rotation == 1)
            image.Rotate(90);
        else if (rotation == 2)
            image.Rotate(270);
    }
    if (m_dCropLeft != 0 || m_dCropTop != 0 || m_dCropRight != 1 || m_dCropBottom != 1)
        image.CropFraction(m_dCropLeft, m_dCropTop, m_dCropRight, m_dCropBottom);
    if (image.m_nBpp == 32)
        m_MainImage.SetFromRGBA(image.GetBits(), image.m_nWidth, image.m_nHeight);
    else
        m_MainImage.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
    m_Flow.Stop();

    if (!quiet)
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
    return TRUE;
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
    int percent = 100, rotation = 0;
    RequestedLoad(mainImage, percent, rotation);
    if (percent != m_nLoadedResize || rotation != m_nLoadedRotation)
        ReloadMainImage();
}

void CGlowFurnaceDoc::ResetMainImageCrop()
{
    CancelCropEditing();
    CancelMaskEditing();
    m_dCropLeft = m_dCropTop = 0;
    m_dCropRight = m_dCropBottom = 1;
    m_dCropAngle = 0;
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

void CGlowFurnaceDoc::ProcessPreview()
{
    CWnd* notify = m_pFrame ? m_pFrame->GetNotifyWindow() : nullptr;
    if (!notify || !m_MainImage.IsValid() || !m_Flow.ReadyForRun())
        return;
    m_Flow.SetMainImage(m_MainImage.GetBits(), m_MainImage.GetWidth(), m_MainImage.GetHeight());
    m_Flow.RunPreview(notify);
}
