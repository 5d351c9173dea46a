// What the flow runs on and what becomes of its results: the preview input cut
// from the visible part of the main image at the view's zoom, preview and
// full-size starts, the worker's notifications, the monitor image and Pause.
//
// The worker reports with synchronous messages that the frame hands to the
// handlers here, so they run on the UI thread while the worker waits; they
// return quickly and open no modal loop.

#include "document/GlowFurnaceDoc.h"

#include "flow/GraphGroup.h"
#include "imaging/ISImageEx.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/base/Parallel.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <cstring>

namespace
{
// The preview resamples with the triangle filter.
constexpr int kPreviewResizeMode = 0;
// A visible region is never narrower or lower than this.
constexpr int kMinimumRegion = 10;
// How the monitor shows an object's output.
constexpr int kMonitorColour = 0, kMonitorAlpha = 2;

// Copies rows of the bottom-up B, G, R, A main image into the top-down R, G, B, A
// region buffer: buffer row y is main-image row top + y from the top, buffer
// column x main-image column left + x; what lies beyond the image stays 0.
void CutRegion(const CQuickBitmap& image, int left, int top, BYTE* region, int width, int height)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    const int columns = std::max(0, std::min(width, w - left));
    const int rows = std::max(0, std::min(height, h - top));
    const BYTE* bits = image.GetBits();
    const size_t regionRow = static_cast<size_t>(width) * 4;
    gf::ParallelFor(rows, gf::BandsFor(rows, 16, double(columns) * rows, 1 << 16), [&](long long y0, long long y1) {
        for (long long y = y0; y < y1; ++y)
        {
            const BYTE* s = bits + (static_cast<size_t>(h - 1 - (top + y)) * w + left) * 4;
            BYTE* d = region + static_cast<size_t>(y) * regionRow;
            for (int x = 0; x < columns; ++x, s += 4, d += 4)
            {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = s[3];
            }
        }
    });
}
} // namespace

void CGlowFurnaceDoc::SetPreviewRegionAndProcess(int left, int top, int right, int bottom, double zoom)
{
    SetPreviewRegion(left, top, right, bottom, zoom);
    ProcessPreview();
}

void CGlowFurnaceDoc::SetPreviewRegion(int left, int top, int right, int bottom, double zoom)
{
    if (!m_MainImage.IsValid())
        return;
    const int w = m_MainImage.GetWidth(), h = m_MainImage.GetHeight();
    left = std::clamp(left, 0, w - 1);
    right = std::clamp(right, 0, w);
    top = std::clamp(top, 0, h - 1);
    bottom = std::clamp(bottom, 0, h);
    const int width = std::max(right - left, kMinimumRegion);
    const int height = std::max(bottom - top, kMinimumRegion);
    m_dVisibleLeft = static_cast<double>(left) / w;
    m_dVisibleRight = static_cast<double>(right) / w;
    m_dVisibleTop = static_cast<double>(top) / h;
    m_dVisibleBottom = static_cast<double>(bottom) / h;
    m_dZoom = zoom;

    const int scaledWidth = static_cast<int>(width * zoom), scaledHeight = static_cast<int>(height * zoom);
    const bool scaled = zoom != 1.0 && scaledWidth >= 1 && scaledHeight >= 1;
    if (width <= w - left && height <= h - top)
    {
        // The region lies inside the image. Flipping the rows and exchanging B
        // and R before a resampling with a symmetric filter, then again after,
        // gives what resampling the stored rows as they are gives: so the
        // stored block is resampled (or copied) straight into the input.
        const size_t rowBytes = static_cast<size_t>(w) * 4;
        const BYTE* block = m_MainImage.GetBits() + static_cast<size_t>(h - top - height) * rowBytes + left * 4;
        if (scaled)
        {
            m_OutputImage.Create(scaledWidth, scaledHeight);
            if (!m_OutputImage.IsValid() ||
                !_is5_ResizeImage(block, width, height, static_cast<UINT>(rowBytes), m_OutputImage.GetBits(),
                                  scaledWidth, scaledHeight, scaledWidth * 4, 4, kPreviewResizeMode, 0))
                return;
        }
        else
        {
            m_OutputImage.Create(width, height);
            if (!m_OutputImage.IsValid())
                return;
            BYTE* out = m_OutputImage.GetBits();
            gf::ParallelFor(height, gf::BandsFor(height, 16, double(width) * height, 1 << 16),
                            [&](long long y0, long long y1) {
                                for (long long y = y0; y < y1; ++y)
                                    std::memcpy(out + static_cast<size_t>(y) * width * 4, block + y * rowBytes,
                                                static_cast<size_t>(width) * 4);
                            });
        }
        m_OutputImage.DropCache();
    }
    else
    {
        CISImageEx region;
        if (region.Create(width, height, 32) != 0)
            return;
        std::memset(region.GetBits(), 0, static_cast<size_t>(region.GetRowBytes()) * height);
        CutRegion(m_MainImage, left, top, region.GetBits(), width, height);
        if (scaled && ResizePicture(region, scaledWidth, scaledHeight, kPreviewResizeMode) != 0)
            return;
        m_OutputImage.SetFromRGBA(region.GetBits(), region.m_nWidth, region.m_nHeight);
    }

    m_nPreviewWidth = m_OutputImage.GetWidth();
    m_nPreviewHeight = m_OutputImage.GetHeight();
    // A run still going reads the Main Image object's output: it is stopped
    // before that changes (the next preview run starts it again).
    m_Flow.Stop();
    m_Flow.SetMainImage(m_OutputImage.GetBits(), m_nPreviewWidth, m_nPreviewHeight);
    m_bPreviewInputValid = 1;
}

void CGlowFurnaceDoc::ProcessPreview()
{
    m_nRunDuration = 0;
    if (m_pFinalExportDlg || m_pBatchDlg)
        return;
    UpdateAllViews(nullptr);
    if (!m_bPreviewInputValid)
        return;
    if (m_Flow.IsPaused())
    {
        // Paused: the selected object alone is processed at once, never the
        // Main Image or the Output.
        CGraphNode* node = m_Flow.GetSelectedNode();
        if (node && node->m_nID > 2)
        {
            if (m_Flow.ProcessNodeNow(node->m_nID))
                RefreshMonitor(0);
            else
                UpdateAllViews(nullptr);
        }
        return;
    }
    // While a start is under way (its stop dispatches messages) a request that
    // comes in does nothing now, and neither does one the flow drops as too soon
    // after the last. Either may carry the last change the user made (a file chosen
    // right after a run ended), so it is not lost: while a long run is busy, that
    // run's end starts it; otherwise it is asked again once the quiet time has
    // passed (each drop starts that time anew, and the timer with it).
    if (m_Flow.m_bRunLock || !m_Flow.ReadyForRun())
    {
        if (m_Flow.IsLongProcessBusy())
            m_Flow.m_bRunPending = 1;
        else
        {
            m_bPreviewOwed = TRUE;
            for (IWorkspaceView* view : WorkspaceViews())
                view->StartRefreshTimer(CGraphMaster::kRunDebounceMs);
        }
        return;
    }
    m_bPreviewOwed = FALSE;
    m_Flow.LockRun();
    m_dwRunStart = GetTickCount();
    const int w = m_MainImage.GetWidth(), h = m_MainImage.GetHeight();
    const double scale = m_Flow.GetPreviewScale(m_dZoom, w, h);
    m_Flow.SendSizeInfo(w, h, m_dVisibleLeft, m_dVisibleTop, m_dVisibleRight, m_dVisibleBottom, scale);
    m_Flow.RunPreview(m_pFrame ? m_pFrame->GetNotifyWindow() : nullptr);
    m_Flow.UnlockRun();
}

void CGlowFurnaceDoc::RunFullSize()
{
    if (!m_MainImage.IsValid())
        return;
    const int w = m_MainImage.GetWidth(), h = m_MainImage.GetHeight();
    m_Flow.Stop();
    m_Flow.SetMainImage(m_MainImage.GetBits(), w, h);
    m_Flow.SendSizeInfo(w, h, 0, 0, 1.0, 1.0, 1.0);
    m_Flow.RunFinal(m_pFrame ? m_pFrame->GetNotifyWindow() : nullptr);
}

BOOL CGlowFurnaceDoc::ProcessBatchFile(const CString& path)
{
    const BOOL loaded = LoadMainImage(path, 1);
    m_Flow.RestoreUseCounts();
    if (loaded)
        RunFullSize();
    return loaded;
}

void CGlowFurnaceDoc::OnProcessProgress(int percent, int id)
{
    if (m_Flow.IsFinalRun())
    {
        if (m_pFinalExportDlg)
            m_pFinalExportDlg->OnRunProgress(&m_Flow, percent, id);
        if (m_pBatchDlg)
            m_pBatchDlg->OnRunProgress(&m_Flow, percent, id);
        return;
    }
    for (IPreviewView* view : PreviewViews())
        view->SetProgress(percent);
}

void CGlowFurnaceDoc::OnProcessAborted()
{
    m_Flow.CloseLongProcessDlg();
    if (m_Flow.IsFinalRun())
    {
        if (m_pFinalExportDlg)
            m_pFinalExportDlg->OnRunAborted();
        if (m_pBatchDlg)
            m_pBatchDlg->OnRunAborted();
    }
}

void CGlowFurnaceDoc::OnProcessFinished()
{
    m_Flow.CloseLongProcessDlg();
    if (m_Flow.IsFinalRun())
    {
        if (m_pFinalExportDlg)
            m_pFinalExportDlg->OnRunFinished();
        if (m_pBatchDlg)
            m_pBatchDlg->OnRunFinished();
        return;
    }
    UpdateStatusCounts();

    int w = 0, h = 0;
    if (const BYTE* bits = m_Flow.GetOutputBits(w, h))
    {
        if (m_bShowTransparency)
            m_OutputImage.SetFromBGRAOnCheckerboard(bits, w, h);
        else
            m_OutputImage.SetFromBGRA(bits, w, h);
        const CQuickBitmap* input = m_Flow.GetMainImage();
        if (m_bSplitView && input && input->IsValid() && m_OutputImage.IsValid())
        {
            // The left half shows the preview input, a black line of two columns
            // at its edge; both images are bottom-up, so rows match as stored.
            const int half = w / 2;
            const int iw = input->GetWidth(), ih = input->GetHeight();
            const int columns = std::min(half, iw);
            BYTE* out = m_OutputImage.GetBits();
            for (int y = 0; y < std::min(h, ih); ++y)
                std::memcpy(out + static_cast<size_t>(y) * w * 4, input->GetBits() + static_cast<size_t>(y) * iw * 4,
                            static_cast<size_t>(columns) * 4);
            for (int y = 0; y < h; ++y)
            {
                for (int x = std::max(0, half - 2); x < half; ++x)
                {
                    BYTE* p = out + (static_cast<size_t>(y) * w + x) * 4;
                    p[0] = p[1] = p[2] = 0;
                }
            }
            m_OutputImage.DropCache();
        }
    }
    m_nRunDuration = static_cast<int>(GetTickCount() - m_dwRunStart);
    if (m_pExportQuestion && m_pExportQuestion->showOutput)
        if (const CQuickBitmap* output = m_Flow.GetOutputImage(); output && output->IsValid())
            m_pExportQuestion->showOutput(*output);

    if (m_pFrame)
    {
        if (CGraphNode* node = m_Flow.GetSelectedNode())
        {
            UpdateMonitorImage();
            m_pFrame->RefreshObjectHistogram(node->m_nID);
        }
    }
    UpdateAllViews(nullptr);
    UpdatePanels(1);

    for (IPreviewView* view : PreviewViews())
        view->HideProgress();
    if (m_Flow.m_bRunPending.load())
    {
        // A request made during a slow run: the workspace runs it shortly.
        m_Flow.SetChanged();
        for (IWorkspaceView* view : WorkspaceViews())
            view->StartRefreshTimer();
    }
    if (m_bCheckImagesPending)
        CheckExternalImages(0);
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::UpdateMonitorImage()
{
    // A locked object that is gone (deleted, or undone) has no picture to show:
    // the monitor lets go of it and follows the selection again.
    if (m_nMonitorLockId && !m_Flow.FindNode(m_nMonitorLockId))
    {
        m_nMonitorLockId = 0;
        m_MonitorImage.Free();
        return;
    }
    int id = m_nMonitorLockId ? m_nMonitorLockId : m_Flow.m_nSelectedID;
    CGraphNode* node = id ? m_Flow.FindNode(id) : nullptr;
    if (!node)
    {
        // Nothing to show: no picture of an object that may be gone stays behind.
        CGraphGroup* group = m_Flow.GetCurrentGroup();
        node = group ? m_Flow.FindNode(m_Flow.GetGroupOutputId(group->m_nID)) : nullptr;
        if (!node)
        {
            m_MonitorImage.Free();
            return;
        }
    }
    if (node->m_bDummy)
        node = m_Flow.FindNode(m_Flow.m_nMainImageID);
    else if (node->m_bHelper)
    {
        if (CGraphNode* source = node->m_nInput1 ? m_Flow.ResolveNode(node->m_nInput1) : nullptr)
            node = source;
    }
    int w = 0, h = 0;
    const BYTE* bits = node ? node->GetOutputBits(w, h) : nullptr;
    if (!bits)
    {
        m_MonitorImage.Free();
        return;
    }
    switch (node->m_nMonitorMode)
    {
    case kMonitorColour:
        if (m_bShowTransparency)
            m_MonitorImage.SetFromBGRAOnCheckerboard(bits, w, h);
        else
            m_MonitorImage.SetFromBGRA(bits, w, h);
        break;
    case kMonitorAlpha:
        m_MonitorImage.SetGrayFromAlpha(bits, w, h);
        break;
    default:
        m_MonitorImage.SetGrayFromBGRA(bits, w, h, FALSE);
        break;
    }
}

void CGlowFurnaceDoc::OnPause()
{
    const int wasPaused = m_Flow.IsPaused();
    m_Flow.SetPaused(!wasPaused);
    UpdateAllViews(nullptr);
    if (wasPaused)
        ProcessPreview();
}
