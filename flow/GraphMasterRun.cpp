// The evaluation of a flow: preparations on the UI thread, the passes of the
// worker thread, stopping, and processing one object at once.
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"

#include "platform/base/ErrorRecord.h"
#include "platform/base/ImageMemory.h"
#include "platform/base/Time.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Wnd.h"

#include <atomic>
#include <memory>
#include <unordered_map>

namespace
{
std::atomic<LongProcessDlgMaker> g_longProcessDlgMaker{nullptr};

constexpr DWORD kStopPatienceMs = 3000;
constexpr int kPreviewWidth = 155, kPreviewHeight = 135;

// The message text of an object whose processing threw, from inside the catch block:
// the exception's text for the user without its full stop ("Out of memory"), "Serious
// Error" for one that has none.
CString FailureReason()
{
    return gf::CurrentExceptionMessage(u"Serious Error").TrimRight(u'.');
}

// An object that throws fails as an object: its status and message say why, and the
// run (or the window's handler that asked for it) goes on.
void MarkFailed(CGraphNode* node)
{
    try
    {
        node->SetFailure(FailureReason());
    }
    catch (...)
    {
        // Not even the text could be made: the status alone tells.
        node->SetFailure(CString());
    }
}

template <class F>
int ProcessGuarded(CGraphNode* node, F&& process)
{
    try
    {
        return process();
    }
    catch (...)
    {
        MarkFailed(node);
        return 0;
    }
}
} // namespace

void SetLongProcessDlgMaker(LongProcessDlgMaker maker)
{
    g_longProcessDlgMaker.store(maker);
}

LongProcessDlgMaker GetLongProcessDlgMaker()
{
    return g_longProcessDlgMaker.load();
}

// --- Preparations (UI thread) ---

int CGraphMaster::ReadyForRun()
{
    const DWORD now = GetTickCount();
    const DWORD previous = m_dwLastRunRequest.exchange(now);
    if (now - previous < kRunDebounceMs)
        return 0;
    if (m_pLongProcessDlg)
    {
        if (m_hThread.load())
        {
            m_bRunPending = 1;
            MessageBeep(MB_OK);
            return 0;
        }
        CloseLongProcessDlg();
    }
    Stop();
    m_bRunPending = 0;
    return 1;
}

void CGraphMaster::RunPreview(CWnd* notify)
{
    if (m_bPaused)
        return;
    Stop();
    m_bFastMode = 0;
    m_bFinal = 0;
    m_bRunPending = 0;
    CGraphNode* main = FindNode(m_nMainImageID);
    if (main && (!main->m_bOutputValid || !main->m_bmpOutput.IsValid()))
        return;
    OpenLongProcessDlg(notify);
    ResetForPreview();
    StartRun(notify);
}

void CGraphMaster::RunFinal(CWnd* notify)
{
    if (m_pLongProcessDlg)
    {
        m_bRunPending = 1;
        return;
    }
    m_bRunPending = 0;
    Stop();
    m_bFinal = 1;
    m_bFastMode = 0;
    CGraphNode* main = FindNode(m_nMainImageID);
    if (main && (!main->m_bOutputValid || !main->m_bmpOutput.IsValid()))
        return;
    ResetForFinal();
    StartRun(notify);
}

void CGraphMaster::StartRun(CWnd* notify)
{
    // Until the run fills it, the Output shows the Main Image as a checkerboard.
    m_nPlaceholderBytes = 0;
    if (CGraphNode* output = FindNode(m_nOutputID))
    {
        const CQuickBitmap* main = GetMainImage();
        const int w = main ? main->GetWidth() : 0, h = main ? main->GetHeight() : 0;
        // A final run shows its progress, not the Output, and the run fills the Output at
        // its end; a full-size placeholder would be one more full-size image held through
        // the whole run. Over an opaque image the placeholder is all checkerboard and
        // alpha 255, so it can be drawn later from its size alone, should the run end
        // without filling the Output. The memory figure counts it meanwhile.
        if (m_bFinal && main && main->IsValid() && w / 15 > 0 &&
            AllOpaque(main->GetBits(), static_cast<size_t>(w) * static_cast<size_t>(h)))
        {
            output->m_bmpOutput.Free();
            output->m_bmpOutput.CopyColorTags(main);
            m_nPlaceholderWidth = w;
            m_nPlaceholderHeight = h;
            m_nPlaceholderBytes = static_cast<long long>(w) * h * 4;
        }
        else
        {
            output->Process(GetMainImage());
            CQuickBitmap& image = output->m_bmpOutput;
            image.FillCheckerboard(image.GetWidth() / 15, 0x646464, 0x828282);
        }
    }
    m_pNotifyWnd = notify;
    Notify(m_nProgressMsg, 0, 0);
    Start();
}

void CGraphMaster::DrawDeferredPlaceholder()
{
    if (m_nPlaceholderBytes.load() == 0)
        return;
    if (CGraphNode* output = FindNode(m_nOutputID))
    {
        CQuickBitmap& image = output->m_bmpOutput;
        image.Create(m_nPlaceholderWidth, m_nPlaceholderHeight);
        image.SetAlpha(255);
        image.FillCheckerboard(m_nPlaceholderWidth / 15, 0x646464, 0x828282);
    }
    m_nPlaceholderBytes = 0;
}

void CGraphMaster::SendSizeInfo(int refWidth, int refHeight, double r0, double r1, double r2, double r3,
                                double scale)
{
    CGraphNode* main = m_nMainImageID ? FindNode(m_nMainImageID) : nullptr;
    if (!main)
        return;
    const int w = main->m_bmpOutput.GetWidth(), h = main->m_bmpOutput.GetHeight();
    if (refWidth == 0)
        refWidth = w;
    if (refHeight == 0)
        refHeight = h;
    for (CGraphNode* node : m_Nodes)
    {
        if (node)
            node->OnSizeInfo(refWidth, refHeight, w, h, r0, r1, r2, r3, scale);
    }
}

double CGraphMaster::GetPreviewScale(double scale, int width, int height) const
{
    if (scale == 1.0)
        return 1.0;
    CGraphNode* scaleIf = nullptr;
    for (CGraphNode* node : m_Nodes)
    {
        if (node && node->m_nType == NODE_SCALEIF && node->GetParamValue(5) > 0)
        {
            scaleIf = node;
            break;
        }
    }
    if (!scaleIf)
        return scale;
    int side = std::max(width, height);
    if (static_cast<int>(scaleIf->GetParamValue(1)) > 0)
        side = std::min(width, height);
    int limit = static_cast<int>(scaleIf->GetParamValue(2));
    if (side <= limit)
        return scale;
    // A limit of 0 divides the scaled side by itself, which on a tiny image is
    // 0 by 0: the scale is 1 either way.
    if (limit == 0)
        return 1.0;
    const int scaled = static_cast<int>(side * scale);
    return std::min(1.0, static_cast<double>(scaled) / limit);
}

void CGraphMaster::ResetForPreview()
{
    m_bFastMode = 0;
    for (CGraphNode* node : m_Nodes)
    {
        if (!node)
            continue;
        node->m_nUses = 0;
        node->m_nExpectedUses = 0;
        node->SetInteractive(0);
        if (node->m_nID == m_nMainImageID)
            continue;
        node->m_nStatus = STATUS_OK;
        if (node->m_nInputs > 0 && !node->m_bLongProcess && !node->m_bKeepOutput)
            node->m_bmpOutput.Free();
        node->m_strError.Empty();
        node->ClearFailure();
        node->m_bDirty = 1;
        node->m_bOutputValid = 0;
        node->m_nVisits = 0;
        node->m_nMaskTag = 0;
    }
    for (CGraphGroup* group : m_Groups)
    {
        if (group)
            group->m_nMaskState = 0;
    }
}

void CGraphMaster::ResetForFinal()
{
    ResetForPreview();
    for (CGraphNode* node : m_Nodes)
    {
        if (node && node->m_nID != m_nMainImageID && node->m_nInputs > 0)
            node->m_bmpOutput.Free();
    }
    CountExpectedUses();
}

// The previous run's counts would free an output too early once a consumer was
// added since; the counts come from the flow as it stands. An output that feeds
// a group mask is used once per visit of each member, so it is never freed.
void CGraphMaster::CountExpectedUses()
{
    std::unordered_map<CGraphNode*, int> uses;
    for (CGraphNode* node : m_Nodes)
    {
        if (!node || SkipInRun(node))
            continue;
        if (node->m_nInputs == 0)
        {
            ++uses[FindNode(m_nMainImageID)];
        }
        else if (node->m_nInputs == 1)
        {
            ++uses[Resolve(node->m_nInput1, false)];
        }
        else if (node->m_nInputs == 2 && node->m_nInput1 && node->m_nInput2)
        {
            CGraphNode* a = Resolve(node->m_nInput1, false);
            CGraphNode* b = Resolve(node->m_nInput2, false);
            if (a && b)
            {
                ++uses[a];
                ++uses[b];
            }
        }
    }
    for (CGraphGroup* group : m_Groups)
    {
        if (group && group->m_bHasMask)
            uses[Resolve(group->m_nMaskSource, false)] = 0;
    }
    for (CGraphNode* node : m_Nodes)
    {
        if (!node)
            continue;
        auto it = uses.find(node);
        node->m_nExpectedUses = it == uses.end() ? 0 : it->second;
    }
}

// --- The run (worker thread) ---

void CGraphMaster::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pNotifyWnd)
        SendMessage(m_pNotifyWnd->GetSafeHwnd(), message, wParam, lParam);
}

// Objects the run never processes. Their dirty flag is cleared by the caller.
bool CGraphMaster::SkipInRun(CGraphNode* node)
{
    return node->m_nID == m_nMainImageID || node->m_bBinding || (node->m_bSkipFinal && m_bFinal) ||
           node->m_bBridgePin || node->m_bPassThrough || node->m_bDummy;
}

void CGraphMaster::RefreshPreview(const CQuickBitmap* image)
{
    if (!image || !image->IsValid())
        return;
    const int w = image->GetWidth(), h = image->GetHeight();
    if (w == kPreviewWidth && h == kPreviewHeight)
    {
        m_bmpPreview.CopyFrom(image);
        return;
    }
    if (!m_bmpPreview.IsValid())
    {
        const double r = static_cast<double>(w) / h;
        int pw = kPreviewWidth, ph = static_cast<int>(kPreviewWidth / r);
        if (ph > kPreviewHeight)
        {
            ph = kPreviewHeight;
            pw = static_cast<int>(r * kPreviewHeight);
        }
        m_bmpPreview.Create(pw, ph);
        if (!m_bmpPreview.IsValid())
            return;
    }
    const int pw = m_bmpPreview.GetWidth(), ph = m_bmpPreview.GetHeight();
    _is5_ResizeImage(image->GetBits(), w, h, w * 4, m_bmpPreview.GetBits(), pw, ph, pw * 4, 4, 16, 0);
    m_bmpPreview.DropCache();
}

void CGraphMaster::Run()
{
    const int count = static_cast<int>(m_Nodes.GetSize());
    m_bmpPreview.Free();
    int progress = 1, order = 0;
    CGraphNode* main = FindNode(m_nMainImageID);
    for (int pass = 0; pass < count * 100; ++pass)
    {
        int clean = 0;
        for (int j = 0; j < count; ++j)
        {
            CGraphNode* node = m_Nodes[j];
            if (!node)
            {
                ++clean;
                continue;
            }
            if (m_bStop)
            {
                DrawDeferredPlaceholder();
                Notify(WM_COMMAND, m_nAbortCmd & 0xFFFF, 0);
                return;
            }
            if (SkipInRun(node))
            {
                node->m_bDirty = 0;
                if (node->m_nID != m_nMainImageID &&
                    (node->m_bBinding || node->m_bBridgePin || node->m_bPassThrough))
                {
                    if (CGraphNode* source = FindNode(node->m_nInput1))
                        node->m_bmpOutput.CopyColorTags(&source->m_bmpOutput);
                    if (!node->m_bBinding)
                        node->OnPassThrough();
                }
            }
            if (!node->m_bDirty)
            {
                ++clean;
                continue;
            }
            if (++node->m_nVisits > 2 * count)
            {
                node->m_bDirty = 0;
                node->SetInheritedError();
                continue;
            }

            // The mask of the object's group, when it has one.
            const CQuickBitmap* mask = nullptr;
            int maskMode = 0;
            CGraphGroup* group = node->m_nGroup ? FindGroup(node->m_nGroup) : nullptr;
            if (group && group->m_bHasMask == 1)
            {
                CGraphNode* source = group->m_nMaskSource ? ResolveNode(group->m_nMaskSource) : nullptr;
                if (!source)
                {
                    group->m_nMaskState = 2;
                }
                else if (!source->IsOutputValid())
                {
                    group->m_nMaskState = 3;
                    continue;
                }
                else
                {
                    group->m_nMaskState = 0;
                    mask = &source->m_bmpOutput;
                    maskMode = group->m_nMaskMode;
                    source->m_nMaskTag = static_cast<BYTE>(maskMode + 1);
                    source->AddOutputUse(FALSE);
                }
            }

            // What the object's own processing throws is caught around it; this catches
            // the run's work for it (the size match, the mask, the preview picture).
            try
            {
                if (node->m_nInputs == 0)
                    ProcessWithoutInputs(node, main, order);
                else if (node->m_nInputs == 1)
                    ProcessOneInput(node, progress, count, order, mask, maskMode);
                else if (node->m_nInputs == 2)
                    ProcessTwoInputs(node, progress, count, order, mask, maskMode);
                else
                {
                    node->m_bDirty = 0;
                    node->m_nStatus = STATUS_ERROR;
                }
            }
            catch (...)
            {
                MarkFailed(node);
            }
        }
        if (clean >= count)
            break;
    }

    for (CGraphGroup* group : m_Groups)
    {
        if (group && group->m_nMaskState == 3)
            group->m_nMaskState = 1;
    }
    DrawDeferredPlaceholder();
    m_bFastMode = 0;
    m_bChanged = 0;
    // A final run works at full size: the blocks its released intermediates left for reuse
    // do not fit the next preview, so they go back to the system now.
    if (m_bFinal)
        gf::TrimImageBlocks();
    if (!m_bRunPending.load())
        m_dwLastRunRequest = GetTickCount();
    Notify(WM_COMMAND, m_nDoneCmd & 0xFFFF, 0);
}

void CGraphMaster::ProcessWithoutInputs(CGraphNode* node, CGraphNode* main, int& order)
{
    CQuickBitmap none;
    CQuickBitmap* image = main ? &main->m_bmpOutput : &none;
    node->m_bmpOutput.CopyColorTags(image);
    if (m_bFinal)
        RefreshPreview(image);
    const DWORD start = GetTickCount();
    const int result = ProcessGuarded(node, [&] { return node->Process(image); });
    node->m_nOrder = order++;
    node->m_nTimeMs = static_cast<int>(GetTickCount() - start);
    if (main)
        main->AddOutputUse(m_bFinal);
    if (result)
    {
        node->SetProcessed();
    }
    else
    {
        node->m_bDirty = 0;
        node->SetError();
    }
}

void CGraphMaster::ReportProgress(CGraphNode* node, const CQuickBitmap* input, int& progress, int count)
{
    if (m_bFinal)
        RefreshPreview(input);
    ++progress;
    Notify(m_nProgressMsg, static_cast<WPARAM>(static_cast<int>(static_cast<double>(progress) / count * 100)),
           node->m_nID);
}

bool CGraphMaster::MayHandOn(const CGraphNode* node, const CGraphNode* source, const CQuickBitmap* mask) const
{
    // A mask blends the output with the input afterwards, a bypass copies the input: both
    // need the input as it was. The source's block is freed right after this object's
    // use only when that use is the last one counted for it.
    return m_bFinal && node->m_bWritesOverInput && !node->m_bBypass && !mask && source != node &&
           source->m_nExpectedUses > 0 && source->m_nUses + 1 == source->m_nExpectedUses &&
           source->m_bmpOutput.IsValid();
}

int CGraphMaster::ProcessReady(CGraphNode* node, int& progress, int count, int& order, CQuickBitmap* input1,
                               CQuickBitmap* use1, CQuickBitmap* use2, CQuickBitmap* handOn)
{
    ReportProgress(node, input1, progress, count);
    node->m_bmpOutput.CopyColorTags(input1);
    // The input's block becomes the output's: a full-size run then holds one image less.
    if (handOn)
    {
        node->m_bmpOutput.SwapPixels(*handOn);
        use1 = &node->m_bmpOutput;
    }
    const DWORD start = GetTickCount();
    const int result = ProcessGuarded(node,
                                      [&]
                                      {
                                          if (!node->m_bBypass)
                                              return use2 ? node->ProcessTwo(use1, use2) : node->Process(use1);
                                          node->m_bmpOutput.CopyFrom(input1);
                                          node->OnBypass();
                                          return 1;
                                      });
    // A failed object is tried again on its input: the block goes back untouched.
    if (handOn && !result)
        node->m_bmpOutput.SwapPixels(*handOn);
    // The Output has its image: a placeholder left for later is no longer wanted.
    if (node->m_nID == m_nOutputID && node->m_bmpOutput.IsValid())
        m_nPlaceholderBytes = 0;
    node->m_nOrder = order++;
    node->m_nTimeMs = static_cast<int>(GetTickCount() - start);
    return result;
}

void CGraphMaster::FinishProcessing(CGraphNode* node, int result, const CQuickBitmap* input,
                                    const CQuickBitmap* mask, int maskMode)
{
    if (!result)
        return; // stays dirty: tried again until its visit limit
    node->SetProcessed();
    if (!mask)
        return;
    const int masked = ApplyGroupMask(input, &node->m_bmpOutput, mask, maskMode);
    if (masked == 0)
        node->SetError();
    else if (masked == 3)
        node->SetWarning();
}

void CGraphMaster::ProcessOneInput(CGraphNode* node, int& progress, int count, int& order,
                                   const CQuickBitmap* mask, int maskMode)
{
    CGraphNode* source = node->m_nInput1 ? ResolveNode(node->m_nInput1) : nullptr;
    if (!source)
    {
        node->m_bDirty = 0;
        node->SetError();
        return;
    }
    if (!source->IsOutputValid())
        return;
    CQuickBitmap* input = &source->m_bmpOutput;
    CQuickBitmap* handOn = MayHandOn(node, source, mask) ? input : nullptr;
    const int result = ProcessReady(node, progress, count, order, input, input, nullptr, handOn);
    FinishProcessing(node, result, input, mask, maskMode);
    if (result)
        source->AddOutputUse(m_bFinal);
}

void CGraphMaster::ProcessTwoInputs(CGraphNode* node, int& progress, int count, int& order,
                                    const CQuickBitmap* mask, int maskMode)
{
    CGraphNode* first = node->m_nInput1 ? ResolveNode(node->m_nInput1) : nullptr;
    CGraphNode* second = node->m_nInput2 ? ResolveNode(node->m_nInput2) : nullptr;
    if (!first || !second)
    {
        node->m_bDirty = 0;
        node->SetError();
        return;
    }
    CQuickBitmap* input1 = &first->m_bmpOutput;
    CQuickBitmap* input2 = &second->m_bmpOutput;
    const bool valid1 = first->IsOutputValid() != 0, valid2 = second->IsOutputValid() != 0;
    std::unique_ptr<CQuickBitmap> resized;
    CQuickBitmap* use1 = input1;
    CQuickBitmap* use2 = input2;
    if (valid1 && valid2 && !node->m_bBypass && !node->m_bNoSizeMatch &&
        (input1->GetWidth() != input2->GetWidth() || input1->GetHeight() != input2->GetHeight()))
    {
        node->SetWarning();
        resized = std::make_unique<CQuickBitmap>();
        if (input1->GetWidth() >= input2->GetWidth())
        {
            resized->ResizeFrom(input1, input2->GetWidth(), input2->GetHeight());
            use1 = resized.get();
        }
        else
        {
            resized->ResizeFrom(input2, input1->GetWidth(), input1->GetHeight());
            use2 = resized.get();
        }
    }
    if (!valid1 || !valid2)
        return;
    // Input #1's block is handed on only when it is not also input #2 and both are of one
    // size as they are (the object may size its output after input #2).
    const bool sameSize = input1->GetWidth() == input2->GetWidth() && input1->GetHeight() == input2->GetHeight();
    CQuickBitmap* handOn = first != second && !resized && sameSize && MayHandOn(node, first, mask) ? input1 : nullptr;
    const int result = ProcessReady(node, progress, count, order, input1, use1, use2, handOn);
    resized.reset();
    FinishProcessing(node, result, input1, mask, maskMode);
    if (result)
    {
        first->AddOutputUse(m_bFinal);
        second->AddOutputUse(m_bFinal);
    }
}

// --- Stopping (UI thread) ---

bool CGraphMaster::Stop()
{
    bool inTime = true;
    if (m_hThread.load())
    {
        // The flag goes up before the objects hear the abort: an object that
        // returns early must not let the run go on to the next one.
        m_bStop = 1;
        NotifyAbort();
        inTime = CThread::Stop();
        // An abandoned worker no longer holds the handle, so this ends.
        while (m_hThread.load())
            WaitForThreadEnd(&m_hThread, 100);
    }
    CloseLongProcessDlg();
    return inTime;
}

void CGraphMaster::Abort()
{
    m_bRunPending = 0;
    if (m_hThread.load())
        m_bStop = 1;
    NotifyAbort();
    StopQuick();
    CloseLongProcessDlg();
    m_bChanged = 0;
}

void CGraphMaster::NotifyAbort()
{
    for (CGraphNode* node : m_Nodes)
    {
        if (node)
            node->OnAbort();
    }
}

void CGraphMaster::SetNotifyIds(UINT doneCmd, UINT abortCmd, UINT progressMsg)
{
    m_nDoneCmd = doneCmd;
    m_nAbortCmd = abortCmd;
    m_nProgressMsg = progressMsg;
}

int CGraphMaster::ProcessNodeNow(int id)
{
    CGraphNode* node = FindNode(id);
    if (!node || node->m_bLongProcess)
        return 0;
    // Waits as long as Stop would, never for ever: a worker stuck in an object
    // leaves this object unprocessed.
    const DWORD start = GetTickCount();
    while (m_hThread.load())
    {
        if (GetTickCount() - start >= kStopPatienceMs)
            return 0;
        WaitForThreadEnd(&m_hThread, 100);
    }
    // A failure caught before is over once the object has processed again.
    auto ran = [node](int result)
    {
        if (result && node->HasFailure())
        {
            node->ClearFailure();
            node->m_nStatus = STATUS_OK;
            node->m_strError.Empty();
        }
        return result;
    };
    if (node->m_nInputs == 0)
    {
        CQuickBitmap* image = GetMainImage();
        node->m_bmpOutput.CopyColorTags(image);
        return ran(ProcessGuarded(node, [&] { return node->Process(image); }));
    }
    if (node->m_nInputs == 1)
    {
        CGraphNode* source = ResolveNode(node->m_nInput1);
        if (!source || !source->IsOutputValid())
            return 0;
        node->m_bmpOutput.CopyColorTags(&source->m_bmpOutput);
        return ran(ProcessGuarded(node, [&] { return node->Process(&source->m_bmpOutput); }));
    }
    if (node->m_nInputs == 2)
    {
        if (!node->m_nInput1 || !node->m_nInput2)
            return 0;
        CGraphNode* first = ResolveNode(node->m_nInput1);
        CGraphNode* second = ResolveNode(node->m_nInput2);
        if (!first || !second || !first->IsOutputValid() || !second->IsOutputValid())
            return 0;
        CQuickBitmap* a = &first->m_bmpOutput;
        CQuickBitmap* b = &second->m_bmpOutput;
        if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        {
            node->m_bDirty = 0;
            node->SetWarningInvalid();
            return 0;
        }
        node->m_bmpOutput.CopyColorTags(a);
        return ran(ProcessGuarded(node, [&] { return node->ProcessTwo(a, b); }));
    }
    return 0;
}

// --- The long-process window ---

int CGraphMaster::OpenLongProcessDlg(CWnd* parent)
{
    if (m_pLongProcessDlg)
        return 0;
    LongProcessDlgMaker make = g_longProcessDlgMaker.load();
    if (!make)
        return 0;
    bool slow = false;
    for (CGraphNode* node : m_Nodes)
    {
        if (node && node->m_bLongProcess && !node->m_bBypass)
        {
            slow = true;
            break;
        }
    }
    if (!slow)
        return 0;
    m_pLongProcessDlg = make();
    if (!m_pLongProcessDlg)
        return 0;
    m_pLongProcessDlg->Show(parent);
    return 1;
}

void CGraphMaster::CloseLongProcessDlg()
{
    if (!m_pLongProcessDlg)
        return;
    ILongProcessDlg* dlg = m_pLongProcessDlg;
    m_pLongProcessDlg = nullptr;
    dlg->DestroyWindow();
    delete dlg;
}

bool CGraphMaster::IsLongProcessBusy()
{
    if (!m_pLongProcessDlg)
        return false;
    if (m_hThread.load())
        return true;
    CloseLongProcessDlg();
    return false;
}

// --- Group mask ---

int CGraphMaster::ApplyGroupMask(const CQuickBitmap* input, CQuickBitmap* output, const CQuickBitmap* mask,
                                 int mode)
{
    if (!input || !output || !mask || !input->IsValid() || !output->IsValid() || !mask->IsValid())
        return 0;
    const int w = output->GetWidth(), h = output->GetHeight();
    if (input->GetWidth() != w || input->GetHeight() != h)
        return 1;
    int result = 1;
    CQuickBitmap resized;
    if (mask->GetWidth() != w || mask->GetHeight() != h)
    {
        resized.ResizeFrom(mask, w, h);
        mask = &resized;
        result = 3;
    }
    if (mode != 0 && mode != 1)
        return result;
    const BYTE* in = input->GetBits();
    const BYTE* m = mask->GetBits();
    BYTE* out = output->GetBits();
    const size_t pixels = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < pixels; ++i, in += 4, m += 4, out += 4)
    {
        const int k = mode == 0 ? (m[0] + m[1] + m[2]) / 3 : m[3];
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<BYTE>((in[c] * (255 - k) + out[c] * k) >> 8);
    }
    output->DropCache();
    return result;
}
