/*
 * Runs the adjustment pane: it builds the parameter editor, the curve window, the histogram and
 * the two button rows over the dialog's placeholder frames, shows the current object or group, and
 * writes edits back into the document's flow. SetObject and SetGroup keep the shown item only as
 * ids (m_nCurrentId, m_nCurrentGroup), and every handler looks them up again in the flow, so an
 * item that has left the flow is just not found. Edits arrive as WM_HSCROLL from the editor or the
 * curve: scroll code 5 goes on to ChangingObject, code 8 commits through CommitObject or
 * CommitGroup. Document-level actions go through the Commands() callbacks, any of which may be
 * empty. OnInitDialog has to run first, since SetObject and Layout do nothing until the editor
 * window exists.
 */
#include "app/Pane2Dlg.h"

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "objects/common/UserData.h"

#include "platform/files/Paths.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Input.h"

#include <algorithm>
#include <cstring>

namespace
{
// Smallest width and height Layout works with; a smaller client size is laid out as if it were
// 100.
constexpr int kPaneMinimum = 100;
// Height of the toggle row at the pane's bottom; the group button sits directly above it.
constexpr int kButtonRowHeight = 15;
constexpr int kGroupButtonHeight = 20;
// Passed unchanged as the last argument of every SetHistogram call in this pane.
constexpr int kHistogramTop = 255;

// One toggle of the button row: its tooltip and the flag handed to AddButton as its third
// argument.
struct PaneToggle
{
    const char16_t* tooltip;
    BOOL toggle;
};
// The order must match the Toggle enum: OnToggle compares the clicked index with enum values, and
// EnableButton and SetButtonState are given enum values. Ten entries, one for each value below
// kToggleCount.
constexpr PaneToggle kPaneToggles[] = {
    {u"Bypass", TRUE},          {u"Update Immediately", TRUE}, {u"Long Process", TRUE},
    {u"Force Recalc", FALSE},   {u"Pause", TRUE},              {u"Force Stop", FALSE},
    {u"Find First Error", FALSE}, {u"Find This Object", FALSE}, {u"Go to Input Link", FALSE},
    {u"Go to Output Link", FALSE},
};
} // namespace

BEGIN_MESSAGE_MAP(CPane2Dlg, CBlackPaneDlg)
ON_MESSAGE(WM_HSCROLL, OnHScrollMessage)
ON_MESSAGE(WM_MOUSEWHEEL, OnWheelMessage)
ON_MESSAGE(WM_SIZE, OnSizeMessage)
ON_COMMAND(CPane2Dlg::kToggleCommand, OnToggle)
ON_COMMAND(CPane2Dlg::kGroupCommand, OnGroupButton)
ON_COMMAND(CPane2Dlg::kGroupEditCommand, OnGroupEdit)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPane2Dlg::DocumentCommands& CPane2Dlg::Commands()
{
    // Function-local static, so every pane shares one table, built on the first call.
    static DocumentCommands commands;
    return commands;
}

CPane2Dlg::CPane2Dlg(CWnd* parent) : CBlackPaneDlg(IDD, parent) {}

CPane2Dlg::~CPane2Dlg()
{
    // The placeholders only wrap the dialog's own item windows, so they are detached, not
    // destroyed. OnDestroy does the same, and the m_hWnd test keeps the second pass from detaching
    // twice.
    for (CWnd& place : m_wndPlace)
        if (place.m_hWnd)
            place.Detach();
}

CWnd* CPane2Dlg::Placeholder(int id)
{
    // The position of an id in this array selects its m_wndPlace slot, which is attached on first
    // request.
    const int ids[4] = {kCaptionId, kCurveId, kEditorId, kButtonsId};
    for (int i = 0; i < 4; ++i)
        if (ids[i] == id)
        {
            if (!m_wndPlace[i].m_hWnd)
            {
                const HWND item = GetDlgItemHandle(id);
                // A missing item leaves its slot empty, so a later call tries again.
                if (!item)
                    return nullptr;
                m_wndPlace[i].Attach(item);
            }
            return &m_wndPlace[i];
        }
    // Any id other than the four placeholder ids gets null.
    return nullptr;
}

void CPane2Dlg::OnDestroy()
{
    for (CWnd& place : m_wndPlace)
        if (place.m_hWnd)
            place.Detach();
    CBlackPaneDlg::OnDestroy();
}

BOOL CPane2Dlg::OnInitDialog()
{
    // The base runs first so the dialog items exist before their placeholders are looked up.
    CBlackPaneDlg::OnInitDialog();
    // The placeholder's rectangle in this dialog's client coordinates; all zero when the
    // placeholder is missing.
    const auto rectOf = [this](int id)
    {
        RECT r{};
        if (CWnd* place = Placeholder(id))
        {
            place->GetWindowRect(&r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        }
        return r;
    };

    // The rectangle is taken before the placeholder is hidden, and the editor is then created over
    // it.
    const RECT editor = rectOf(kEditorId);
    if (CWnd* place = Placeholder(kEditorId))
        place->ShowWindow(SW_HIDE);
    m_wndEditor.SetRowCount(0);
    m_wndEditor.m_nGroupButton = 1;
    m_wndEditor.CreateChild(editor, this);

    m_wndCurve.m_dTension = 0.1;
    m_wndCurve.m_crCurve = RGB(174, 124, 65);
    if (CWnd* place = Placeholder(kCurveId))
        m_wndCurve.CreateAtPlaceholder(this, place);
    m_wndCurve.SetRenderOptions(0, 0, 0, 0);

    if (CWnd* place = Placeholder(kButtonsId))
    {
        m_wndToggles.CreateAtPlaceholder(this, place);
        m_wndGroupButton.m_nCommand = kGroupCommand;
        m_wndGroupButton.m_nSecondCommand = kGroupEditCommand;
        m_wndGroupButton.SetSecondZone(FALSE);
        m_wndGroupButton.CreateAtPlaceholder(this, place);
    }

    // Clears the four 256-entry count tables, skipping null ones, so the first histogram shown is
    // empty.
    for (int* table : {m_Counter.m_pRed, m_Counter.m_pGreen, m_Counter.m_pBlue, m_Counter.m_pFourth})
        if (table)
            std::memset(table, 0, 256 * sizeof(int));
    // The histogram takes the curve placeholder's rectangle; it and the curve share that place,
    // and ShowHistogramWindow or SetObject picks which of them shows.
    m_wndHisto.Create(rectOf(kCurveId), this);
    m_wndHisto.SetHistogram(reinterpret_cast<unsigned*>(m_Counter.m_pRed),
                            reinterpret_cast<unsigned*>(m_Counter.m_pGreen),
                            reinterpret_cast<unsigned*>(m_Counter.m_pBlue), m_Counter.m_pFourth, kHistogramTop);
    // The placeholder and the curve start hidden, which leaves the histogram in that place.
    if (CWnd* place = Placeholder(kCurveId))
        place->ShowWindow(SW_HIDE);
    if (m_wndCurve.m_hWnd)
        m_wndCurve.ShowWindow(SW_HIDE);

    m_wndEditor.m_strImageFolder = gf::GetProgramFolder() + u"/textures";
    m_wndEditor.m_strThumbFolder = CUserData(CString(u"GlowFurnace"), 0).GetFolder(CString(u"Thumbnails"));

    m_wndToggles.LoadImages(kTogglePictures, 16);
    for (const PaneToggle& t : kPaneToggles)
        m_wndToggles.AddButton(t.tooltip, kToggleCommand, t.toggle);
    // Starts disabled; UpdateMiniButtons enables it once the flow counts a node in error.
    m_wndToggles.EnableButton(kFindFirstError, FALSE);

    RECT client;
    GetClientRect(&client);
    // First layout with the current client size; later sizes come through OnSizeMessage.
    Layout(client.right - client.left, client.bottom - client.top);
    return TRUE;
}

CGraphMaster* CPane2Dlg::Flow() const
{
    return m_pDocument ? &m_pDocument->m_Flow : nullptr;
}

CGraphNode* CPane2Dlg::CurrentNode() const
{
    CGraphMaster* flow = Flow();
    // Id 0 means nothing is shown, and no lookup is made.
    return flow && m_nCurrentId ? flow->FindNode(m_nCurrentId) : nullptr;
}

CGraphGroup* CPane2Dlg::CurrentGroup() const
{
    CGraphMaster* flow = Flow();
    return flow && m_nCurrentGroup ? flow->FindGroup(m_nCurrentGroup) : nullptr;
}

void CPane2Dlg::CopyCurveIcon(CGraphNode* node)
{
    // A node, pixels and a positive size are all required, else the icon is left as it was.
    if (!node || !m_wndCurve.m_pPixels || m_wndCurve.m_nWidth <= 0 || m_wndCurve.m_nHeight <= 0)
        return;
    CQuickBitmap picture;
    picture.SetFromBGRA(m_wndCurve.m_pPixels, m_wndCurve.m_nWidth, m_wndCurve.m_nHeight);
    node->SetIconPicture(&picture);
}

void CPane2Dlg::ShowHistogramWindow()
{
    if (m_wndCurve.m_hWnd)
        m_wndCurve.ShowWindow(SW_HIDE);
    // Already visible: nothing is shown or repainted again.
    if (!m_wndHisto.m_hWnd || m_wndHisto.IsWindowVisible())
        return;
    m_wndHisto.ShowWindow(SW_SHOW);
    // Showing it left the pane's paint of its place due, and the pane does not clip its
    // children: that paint goes first, or it would cover the histogram drawn before it.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CPane2Dlg::SetObject(CGraphNode* node, int force)
{
    if (!m_wndEditor.m_hWnd)
        return;
    if (!node)
    {
        // No object: a group still in the flow stays shown. Otherwise no rows of an
        // object or group that may have left the flow: the template's caption and an
        // empty histogram.
        m_nCurrentId = 0;
        // A group still found in the flow keeps the editor, caption and histogram as they are;
        // only the object id has been cleared.
        if (CurrentGroup())
            return;
        m_nCurrentGroup = 0;
        m_wndEditor.SetRowCount(0);
        m_wndEditor.Redraw();
        ShowHistogramWindow();
        for (int* table : {m_Counter.m_pRed, m_Counter.m_pGreen, m_Counter.m_pBlue, m_Counter.m_pFourth})
            if (table)
                std::memset(table, 0, 256 * sizeof(int));
        if (m_wndHisto.m_hWnd)
        {
            m_wndHisto.SetHistogram(reinterpret_cast<unsigned*>(m_Counter.m_pRed),
                                    reinterpret_cast<unsigned*>(m_Counter.m_pGreen),
                                    reinterpret_cast<unsigned*>(m_Counter.m_pBlue), m_Counter.m_pFourth,
                                    kHistogramTop);
            m_wndHisto.Invalidate(FALSE);
        }
        SetItemText(kCaptionId, u"Properties");
        if (CWnd* caption = Placeholder(kCaptionId))
            caption->Invalidate();
        UpdateMiniButtons();
        return;
    }
    m_nCurrentGroup = 0;
    // The same id without force redraws nothing; the group id has already been cleared.
    if (!force && node->m_nID == m_nCurrentId)
        return;
    m_nCurrentId = node->m_nID;
    node->m_Params.FillPanel(m_wndEditor);
    // A node with no curve points shows its histogram. Otherwise its points are stored as
    // percentages and become curve coordinates: point (50, 100) becomes (0.5, 1.0).
    if (node->m_nCurvePoints == 0)
    {
        ShowHistogramWindow();
        RefreshHistogram(node->m_nID);
    }
    else
    {
        m_wndCurve.RemoveAllPoints();
        for (int i = 0; i < node->m_nCurvePoints; ++i)
        {
            const CPoint p = node->GetCurvePoint(i);
            m_wndCurve.AddPoint(p.x * 0.01, p.y * 0.01);
        }
        // The curve reports while it is dragged only for an object marked Update Immediately.
        m_wndCurve.m_bLiveNotify = node->IsUpdateImmediately() ? 1 : 0;
        m_wndCurve.Recalculate();
        if (m_wndCurve.m_hWnd)
            m_wndCurve.ShowWindow(SW_SHOW);
        if (m_wndHisto.m_hWnd)
            m_wndHisto.ShowWindow(SW_HIDE);
        // Taken after Recalculate, so the node's icon shows the curve just loaded.
        CopyCurveIcon(node);
        if (m_wndCurve.m_hWnd)
            m_wndCurve.Invalidate(FALSE);
    }
    m_wndEditor.Redraw();
    SetItemText(kCaptionId, node->m_strName);
    if (CWnd* caption = Placeholder(kCaptionId))
        caption->Invalidate();
    UpdateMiniButtons();
}

void CPane2Dlg::SetGroup(CGraphGroup* group)
{
    if (!group)
    {
        // A null group only clears the group id; the editor and caption keep what they show.
        m_nCurrentGroup = 0;
        return;
    }
    m_nCurrentId = 0;
    m_nCurrentGroup = group->m_nID;
    group->m_Params.FillPanel(m_wndEditor);
    ShowHistogramWindow();
    m_wndEditor.Redraw();
    SetItemText(kCaptionId, group->GetName());
    if (CWnd* caption = Placeholder(kCaptionId))
        caption->Invalidate();
    UpdateMiniButtons();
}

void CPane2Dlg::RefreshHistogram(int id)
{
    CGraphMaster* flow = Flow();
    // Counts are made only while the histogram is visible; while the curve shows, this does
    // nothing.
    if (!flow || !m_wndHisto.m_hWnd || !m_wndHisto.IsWindowVisible())
        return;
    CGraphNode* node = flow->FindNode(id);
    if (!node)
        return;
    // Levels always come from the shown node, even when another node is measured.
    const int low = node->m_nLevelLow, high = node->m_nLevelHigh, mid = node->m_nLevelMid;
    CGraphNode* measured = node;
    // Helpers and nodes flagged to show their input measure the node feeding input 1; with no
    // source, or one that is not found, the node itself is measured.
    if (node->m_bHelper || node->m_bHistogramOfInput)
    {
        const int source = flow->GetInputSourceId(node, 1);
        if (CGraphNode* feeding = source ? flow->FindNode(source) : nullptr)
            measured = feeding;
    }
    CQuickBitmap* output = measured->GetOutput();
    if (output && output->IsValid())
        m_Counter.HistogramSampled4(output->GetBits(), output->GetWidth(), output->GetHeight());
    else
    {
        // Not processed (yet): an empty histogram, not the last object's.
        for (int* table : {m_Counter.m_pRed, m_Counter.m_pGreen, m_Counter.m_pBlue, m_Counter.m_pFourth})
            if (table)
                std::memset(table, 0, 256 * sizeof(int));
    }
    // Channel and hue mode also come from the shown node.
    m_wndHisto.m_nDisplayMode = node->m_nHistoChannel;
    m_wndHisto.m_bHueMode = node->m_bHueHistogram;
    m_wndHisto.SetLevels(low, high, mid);
    m_wndHisto.SetHistogram(reinterpret_cast<unsigned*>(m_Counter.m_pRed),
                            reinterpret_cast<unsigned*>(m_Counter.m_pGreen),
                            reinterpret_cast<unsigned*>(m_Counter.m_pBlue), m_Counter.m_pFourth, kHistogramTop);
    ::RedrawWindow(m_wndHisto.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CPane2Dlg::UpdateMiniButtons()
{
    CGraphMaster* flow = Flow();
    if (!flow)
        return;
    // The Parameters Group is a node found by id; its name and icon go onto the group button, with
    // the icon locked while it is taken.
    const int groupId = flow->FindParamsGroup();
    if (CGraphNode* group = groupId ? flow->FindNode(groupId) : nullptr)
    {
        m_wndGroupButton.m_strCaption = group->m_strName;
        auto lock = group->LockIcon();
        m_wndGroupButton.SetIcon(&group->m_bmpIcon);
    }
    // The button's second zone exists only while a Parameters Group is in the flow.
    m_wndGroupButton.SetSecondZone(groupId != 0);
    if (m_wndGroupButton.m_hWnd)
        m_wndGroupButton.Invalidate(FALSE);

    m_wndToggles.SetButtonState(kPause, flow->IsPaused() ? 1 : 0);
    m_wndToggles.EnableButton(kFindFirstError, flow->CountNodesInError() > 0);
    // Ids 0, 1 and 2 are not looked up. Id 2 enables Go to Input and disables Go to Output; id 1
    // enables Go to Output; id 0 changes neither. All three disable Bypass, Update Immediately and
    // Long Process.
    if (m_nCurrentId <= 2)
    {
        if (m_nCurrentId == 2)
        {
            m_wndToggles.EnableButton(kGoToInput, TRUE);
            m_wndToggles.EnableButton(kGoToOutput, FALSE);
        }
        else if (m_nCurrentId == 1)
            m_wndToggles.EnableButton(kGoToOutput, TRUE);
        for (int t : {kBypass, kUpdateImmediately, kLongProcess})
            m_wndToggles.EnableButton(t, FALSE);
        if (m_wndToggles.m_hWnd)
            m_wndToggles.Invalidate(FALSE);
        return;
    }
    // A node that is not found leaves the object toggles and go-to buttons as they were.
    CGraphNode* node = flow->FindNode(m_nCurrentId);
    if (!node)
        return;
    if (node->m_bDummy || node->m_bHelper)
    {
        for (int t : {kBypass, kUpdateImmediately, kLongProcess})
            m_wndToggles.EnableButton(t, FALSE);
    }
    else
    {
        // For a long-process node Update Immediately is disabled, while Long Process is enabled
        // and pressed; for any other node it is the reverse.
        const BOOL longProcess = node->m_bLongProcess != 0;
        m_wndToggles.EnableButton(kUpdateImmediately, !longProcess);
        m_wndToggles.SetButtonState(kUpdateImmediately, node->m_bUpdateImmediately ? 1 : 0);
        m_wndToggles.EnableButton(kLongProcess, longProcess);
        m_wndToggles.SetButtonState(kLongProcess, longProcess ? 1 : 0);
        m_wndToggles.EnableButton(kBypass, TRUE);
        m_wndToggles.SetButtonState(kBypass, node->m_bBypass ? 1 : 0);
    }
    if (m_wndToggles.m_hWnd)
        m_wndToggles.Invalidate(FALSE);
    // Go to Input needs a first input link, Go to Output at least one output.
    m_wndToggles.EnableButton(kGoToInput, node->m_nInput1 != 0);
    m_wndToggles.EnableButton(kGoToOutput, node->m_nOutputs > 0);
}

// ---------------------------------------------------------------------------
// The edit protocol

LRESULT CPane2Dlg::OnHScrollMessage(WPARAM wParam, LPARAM lParam)
{
    // Every path except the row handed to the Parameters Group ends in default processing.
    const auto fallback = [&] { return DefWindowProc(WM_HSCROLL, wParam, lParam); };
    CGraphMaster* flow = Flow();
    if (!flow)
        return fallback();
    const int code = LOWORD(wParam);
    const HWND sender = reinterpret_cast<HWND>(lParam);
    CGraphNode* node = CurrentNode();
    // The group is used only when no object is shown.
    CGraphGroup* group = node ? nullptr : CurrentGroup();

    if (m_wndCurve.m_hWnd && sender == m_wndCurve.m_hWnd)
    {
        // The curve is written back at codes 5 and 8 only, and only for a node that shows a curve.
        // Coordinates are scaled to 0..100 and truncated: 0.567 becomes 56. Then the node's table
        // is set from the curve's.
        if ((code == 5 || code == 8) && node && node->m_nCurvePoints > 0 && m_wndCurve.GetPointCount() > 0)
        {
            SetFocus();
            const int n = m_wndCurve.GetPointCount();
            node->SetCurvePointCount(n);
            for (int i = 0; i < n; ++i)
                node->SetCurvePoint(i, static_cast<BYTE>(static_cast<int>(m_wndCurve.GetPointX(i) * 100)),
                                    static_cast<BYTE>(static_cast<int>(m_wndCurve.GetPointY(i) * 100)));
            node->SetLut(m_wndCurve.m_Table);
        }
    }
    else if (m_wndEditor.m_hWnd && sender == m_wndEditor.m_hWnd)
    {
        if (node)
        {
            if (code == 8)
                m_pDocument->SetModifiedFlag();
            // A row reported by TakeChangedRow goes to addParameterToGroup instead of being read
            // as a value. It is marked when a Parameters Group exists, and returning 0 skips the
            // read, the commit and default processing.
            const int row = m_wndEditor.TakeChangedRow();
            if (row >= 0)
            {
                if (flow->FindParamsGroup())
                {
                    m_wndEditor.SetRowMarked(row, 1);
                    m_wndEditor.Redraw();
                }
                if (Commands().addParameterToGroup)
                    Commands().addParameterToGroup(m_pDocument, node->m_nID, row);
                return 0;
            }
            // Otherwise every value is read back. A mask object marked Update Immediately is told
            // the current row at once.
            node->m_Params.ReadFromPanel(m_wndEditor);
            if (node->m_nType == kMaskType && node->IsUpdateImmediately())
                node->OnParamChanged(m_wndEditor.m_nCurrentRow);
        }
        else if (group)
            group->m_Params.ReadFromPanel(m_wndEditor);
    }

    // Code 8 commits and refreshes the views; when CommitObject returns FALSE, the views are not
    // updated.
    if (code == 8)
    {
        if (node)
        {
            if (!CommitObject(node))
                return fallback();
        }
        else if (group)
            CommitGroup(group);
        m_pDocument->UpdateAllViews(nullptr);
    }
    else if (code == 5 && node)
        ChangingObject(node);
    return fallback();
}

BOOL CPane2Dlg::CommitObject(CGraphNode* node)
{
    CGraphMaster* flow = Flow();
    const int id = node->m_nID;
    // The flow is told which row changed, then the node is looked up again; when it has been
    // removed, TRUE lets the views update.
    flow->NotifyParamChanged(node, m_wndEditor.m_nCurrentRow);
    // The change may have removed the object.
    node = flow->FindNode(id);
    if (!node)
        return TRUE;
    // A main image object reapplies its parameters; if that loaded the image again, the handler
    // ends without UpdateAllViews, and mask objects always end there.
    if (node->m_nType == kMainImageType)
    {
        m_pDocument->m_bMainImageLoaded = 0;
        m_pDocument->ApplyMainImageParameters();
        if (m_pDocument->m_bMainImageLoaded)
            return FALSE;
    }
    if (node->m_nType == kMaskType)
        return FALSE;
    if (node->m_nCurvePoints > 0 && node->m_bStoreIcon)
        CopyCurveIcon(node);
    // Bridge pins, dummies and objects with a pending request skip the preview, unless their type
    // is the Parameters Group.
    const bool quiet = node->m_bBridgePin || node->m_bDummy || node->m_bPendingRequest;
    if (!quiet || node->m_nType == kParametersGroupType)
        m_pDocument->ProcessPreview();
    // The preview may change the flow, so the node is found again before its pending request is
    // cleared.
    node = flow->FindNode(id);
    if (node)
        node->m_bPendingRequest = 0;
    return TRUE;
}

void CPane2Dlg::CommitGroup(CGraphGroup* group)
{
    CGraphMaster* flow = Flow();
    group->ApplyParams();
    // Only a change in editor row 11 re-runs the preview.
    if (m_wndEditor.m_nCurrentRow == 11)
        m_pDocument->ProcessPreview();
    // Parameters 1 and 2 act only on the values 1 and 0; any other value leaves the black box and
    // device box alone.
    const int blackBox = static_cast<int>(group->m_Params.GetValue(1));
    if (blackBox == 1)
        flow->MinimizeToBlackBox();
    else if (blackBox == 0)
        flow->ExpandBlackBox();
    const int device = static_cast<int>(group->m_Params.GetValue(2));
    if (device == 1)
        flow->MakeDeviceBox(1);
    else if (device == 0)
        flow->OpenDeviceBox();
}

void CPane2Dlg::ChangingObject(CGraphNode* node)
{
    CGraphMaster* flow = Flow();
    const int id = node->m_nID;
    // A binding control whose value parameter is the row being changed takes that parameter,
    // normalized, as its control value, and the views are refreshed.
    if (node->IsBindingControl() && node->m_nValueParam > 0 && node->m_nValueParam == m_wndEditor.m_nCurrentRow)
    {
        node->SetControlValue(node->GetParamNormalized(node->m_nValueParam));
        m_pDocument->UpdateAllViews(nullptr);
    }
    // What SyncControls returns decides the refresh when the node is not processed at once; the
    // node is then looked up again because the sync may have removed it.
    const int synced = flow->SyncControls(id);
    node = flow->FindNode(id);
    if (!node)
        return;
    if (node->IsUpdateImmediately())
    {
        if (node->m_nCurvePoints == 0)
            RefreshHistogram(id);
        // The node is interactive only while ProcessNodeNow runs. A TRUE result refreshes the
        // monitor, else the views; either way the flag is cleared afterwards.
        node->SetInteractive(1);
        if (flow->ProcessNodeNow(id))
        {
            node->SetInteractive(0);
            m_pDocument->RefreshMonitor(1);
        }
        else
            m_pDocument->UpdateAllViews(nullptr);
        node->SetInteractive(0);
    }
    else if (synced)
        m_pDocument->UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Wheel, layout and the buttons

LRESULT CPane2Dlg::OnWheelMessage(WPARAM wParam, LPARAM lParam)
{
    // The wheel goes to the editor with its key state, delta and pointer position, then to default
    // processing.
    m_wndEditor.HandleMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam),
                                 POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

LRESULT CPane2Dlg::OnSizeMessage(WPARAM wParam, LPARAM lParam)
{
    // The base's own sizing runs first, then this pane's layout at the new size.
    CBlackDlg::OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    Layout(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

void CPane2Dlg::Layout(int width, int height)
{
    if (!m_wndEditor.m_hWnd)
        return;
    const int W = std::max(width, kPaneMinimum), H = std::max(height, kPaneMinimum);
    const auto placeOf = [this](HWND wnd)
    {
        RECT r;
        ::GetWindowRect(wnd, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    HWND caption = GetItem(kCaptionId);
    // The histogram, the curve and the caption keep their left, top and height, and widen to equal
    // side margins: left 4 and W 200 give a width of 192.
    for (HWND wnd : {m_wndHisto.m_hWnd, m_wndCurve.m_hWnd, caption})
    {
        if (!wnd)
            continue;
        const RECT r = placeOf(wnd);
        ::MoveWindow(wnd, r.left, r.top, W - 2 * r.left, r.bottom - r.top, TRUE);
    }
    const RECT e = placeOf(m_wndEditor.m_hWnd);
    // The editor reaches the right edge and leaves the button rows plus 25 pixels below it: H 300
    // and top 60 give a height of 200.
    m_wndEditor.MoveWindow(e.left, e.top, W - e.left, H - e.top - kButtonRowHeight - 25);
    // With H 300 the toggle row starts at 285 and the group button at 265.
    if (m_wndToggles.m_hWnd)
        m_wndToggles.MoveWindow(0, H - kButtonRowHeight, W, kButtonRowHeight);
    if (m_wndGroupButton.m_hWnd)
        m_wndGroupButton.MoveWindow(0, H - kButtonRowHeight - kGroupButtonHeight, W, kGroupButtonHeight);
}

void CPane2Dlg::OnToggle()
{
    // The click is taken before the flow check, so it is consumed even with no document.
    const int index = m_wndToggles.TakeClickedButton();
    CGraphMaster* flow = Flow();
    if (!flow)
        return;
    CGraphNode* node = CurrentNode();
    // Object toggles act only on a found object with no group shown and an id above 2, the same
    // ids UpdateMiniButtons treats as special.
    const bool objectShown = node && !m_nCurrentGroup && node->m_nID > 2;
    switch (index)
    {
    case kBypass:
        if (objectShown)
        {
            node->m_bBypass = m_wndToggles.GetButtonState(kBypass);
            m_pDocument->ProcessPreview();
        }
        break;
    case kUpdateImmediately:
        if (objectShown)
            node->m_bUpdateImmediately = m_wndToggles.GetButtonState(kUpdateImmediately);
        break;
    case kLongProcess:
        // The button cannot change Long Process; it is set back to the object's state.
        if (objectShown)
            m_wndToggles.SetButtonState(kLongProcess, node->m_bLongProcess ? 1 : 0);
        break;
    case kForceRecalc:
        // Frees the shown object's output, ends any pause and re-runs the preview, even with no
        // object shown.
        if (objectShown)
            node->m_bmpOutput.Free();
        if (flow->IsPaused())
            flow->SetPaused(0);
        m_wndToggles.SetButtonState(kPause, flow->IsPaused() ? 1 : 0);
        m_pDocument->ProcessPreview();
        break;
    case kPause:
        // Flips the pause; leaving it re-runs the preview.
        flow->SetPaused(flow->IsPaused() ? 0 : 1);
        m_wndToggles.SetButtonState(kPause, flow->IsPaused() ? 1 : 0);
        if (!flow->IsPaused())
            m_pDocument->ProcessPreview();
        break;
    case kForceStop:
        flow->Abort();
        break;
    case kFindFirstError:
        m_pDocument->FindFirstError();
        break;
    case kFindThisObject:
        if (Commands().goToSelectedObject)
            Commands().goToSelectedObject(m_pDocument, 1);
        break;
    case kGoToInput:
        if (Commands().goToInputLink)
            Commands().goToInputLink(m_pDocument, 1);
        break;
    case kGoToOutput:
        if (Commands().goToOutputLink)
            Commands().goToOutputLink(m_pDocument, 1);
        break;
    default:
        break;
    }
    // Any click that reached the switch refreshes the views and repaints the toggle row.
    m_pDocument->UpdateAllViews(nullptr);
    if (m_wndToggles.m_hWnd)
        m_wndToggles.Invalidate(FALSE);
}

void CPane2Dlg::OnGroupButton()
{
    CGraphMaster* flow = Flow();
    if (!flow)
        return;
    // With no Parameters Group the button adds one; with one, it selects it.
    if (!flow->FindParamsGroup())
    {
        if (Commands().addParametersGroupObject)
            Commands().addParametersGroupObject(m_pDocument);
    }
    else if (Commands().selectParametersGroup)
        Commands().selectParametersGroup(m_pDocument);
}

void CPane2Dlg::OnGroupEdit()
{
    CGraphMaster* flow = Flow();
    if (!flow || !flow->FindParamsGroup())
        return;
    // Editing happens only when selecting the group succeeded.
    if (Commands().selectParametersGroup && Commands().selectParametersGroup(m_pDocument) &&
        Commands().editParametersGroup)
        Commands().editParametersGroup(m_pDocument);
}
