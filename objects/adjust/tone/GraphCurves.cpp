/*
 * Runs the Curves node and its in-place editor. Process copies the one stored 256-entry table into
 * the red, green and blue tables picked by the channel row, leaves the rest as identity, and
 * applies them in one pass. StoreCurve and GetCurve convert between fractional points and the
 * record's percent bytes; ResetParams stores the straight line (0,0) to (1,1) with an identity
 * table. OnDoubleClick opens the host's editor over the box, and UpdateFromEditor reads the edited
 * points and table back through the same host into StoreCurve.
 */
#include "objects/adjust/tone/GraphCurves.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"
#include "platform/ui/Wnd.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_CURVES, CGraphCurves);

namespace
{
constexpr double kEditorTension = 0.1;
constexpr COLORREF kEditorFill = 0x417CAE;
// How far the in-place editor reaches beyond the box on every side.
constexpr int kEditorMargin = 80;

// Moves r into bounds along one axis: back by the excess past the far edge, else
// forward by the shortfall before the near edge.
void FitSpan(LONG& lo, LONG& hi, LONG boundLo, LONG boundHi)
{
    // Only one shift is applied, so a span wider than the bounds is moved until its far edge fits
    // and its near edge may stay outside. Example: lo 50 and hi 300 in bounds 0..250 shift by -50
    // to 0..250; lo -20 and hi 100 shift by +20 to 0..120.
    LONG shift = 0;
    if (hi > boundHi)
        shift = boundHi - hi;
    else if (lo < boundLo)
        shift = boundLo - lo;
    lo += shift;
    hi += shift;
}
} // namespace

namespace
{
constexpr NodeFrame kCurvesFrame{.category = CATEGORY_PROCESSING,
                                 .height = 80,
                                 .flags = NodeFlag::UpdateImmediately | NodeFlag::StoreIcon};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kCurvesRows[] = {
    {u"RGB|R Channel|G Channel|B Channel", TYPE_ONEOFMANY, 0, 0, 3},
    {u"Reset Curve", TYPE_PUSHBUTTON, 0, 0, 1},
    {u"Show in Devices", TYPE_CHECKBOX, 0, 0, 1},
    {u"Double-Click Edit in Workplace", TYPE_CHECKBOX, 1, 0, 1},
};
} // namespace

CGraphCurves::CGraphCurves()
    : CGraphNode(
          u"Curves",
          u"Apply Curves to Image. You can edit the curves in Properties Pane or In-Place by double-clicking "
          u"on the workplace item.",
          u"Curves")
{
    ApplyFrame(*this, kCurvesFrame);
    AddRows(*this, kCurvesRows);
    // Calling the reset here gives every new node the straight identity curve in its curve fields.
    ResetParams();
}

int CGraphCurves::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    // Kept for Draw, which names and colours the box after the last input's colour model.
    m_nLastColorModel = input->m_nColorModel;
    const int channel = AdaptChannelChoice(*this, 0, input);
    tone::ChannelTables t;
    tone::SetIdentity(t.red);
    tone::SetIdentity(t.green);
    tone::SetIdentity(t.blue);
    // Example: channel 2 copies the curve into green only, so red and blue stay identity and pass
    // through unchanged.
    if (channel == 0 || channel == 1)
        std::copy(m_pLut, m_pLut + kLutSize, t.red);
    if (channel == 0 || channel == 2)
        std::copy(m_pLut, m_pLut + kLutSize, t.green);
    if (channel == 0 || channel == 3)
        std::copy(m_pLut, m_pLut + kLutSize, t.blue);
    // The output is begun only after the tables are built; a null output ends the run with 0.
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::ApplyChannelTables(input->GetBits(), out, PixelCount(*input), t);
    return 1;
}

void CGraphCurves::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_nDrawX = sx;
    m_nDrawY = sy;
    m_clrText = 0x828282;
    const int channel = static_cast<int>(GetParamValue(kRowRGB));
    m_strName = CString(u"Curves ") + GetChannelCaption(m_nLastColorModel, channel);
    // One box colour per channel row value. The clamp keeps an out-of-range value from indexing
    // past the four entries.
    static const COLORREF kChannelColors[4] = {0x483D38, 0x11117B, 0x106210, 0x7B1010};
    m_clrBox = kChannelColors[std::clamp(channel, 0, 3)];
    // For models other than RGB, the colour space's own colour replaces the channel colour and the
    // text is darkened.
    if (m_nLastColorModel != COLORMODEL_RGB)
    {
        m_clrBox = GetColorSpaceColor(m_nLastColorModel, FALSE);
        m_clrText = 0x202020;
    }
    DrawIconFace(*this, dc, sx, sy, selectedId, z);
}

void CGraphCurves::ResetParams()
{
    StoreCurve({{0, 0}, {1, 1}}, nullptr);
}

int CGraphCurves::OnButton(int, int)
{
    return ResetOnAnyButton(*this);
}

int CGraphCurves::OnParamChanged(int)
{
    m_bShowDisplay = GetParamIsTRUE(kRowShowInDevices);
    return 0;
}

int CGraphCurves::OnDoubleClick(CPoint)
{
    // The double-click is declined with 0 when the checkbox is off or when there is no view or
    // editor host.
    if (!GetParamIsTRUE(kRowDoubleClickEditIn))
        return 0;
    CWnd* view = GetViewWnd();
    ICurveEditorHost* host = GetCurveEditorHost();
    if (!view || !host)
        return 0;
    // The box's window position is its own position plus the scroll offsets kept by the last Draw;
    // before any Draw those offsets are 0.
    CRect rect(m_nX + m_nDrawX, m_nY + m_nDrawY, m_nX + m_nDrawX + m_nWidth, m_nY + m_nDrawY + m_nHeight);
    // Example: a box 60 wide becomes 220 wide after the 80-pixel margin is added on each side.
    rect.InflateRect(kEditorMargin, kEditorMargin);
    CRect client;
    view->GetClientRect(&client);
    // Each axis is shifted on its own, so the editor stays inside the view's client area wherever
    // it fits.
    FitSpan(rect.left, rect.right, client.left, client.right);
    FitSpan(rect.top, rect.bottom, client.top, client.bottom);
    return host->OpenInplaceEditor(view, rect, m_nID, m_clrBox, m_strName, kEditorTension, kEditorFill,
                                   GetCurve())
               ? 1
               : 0;
}

int CGraphCurves::UpdateFromEditor(CWnd* editor)
{
    ICurveEditorHost* host = GetCurveEditorHost();
    if (!editor || !host)
        return 0;
    std::vector<CurvePoint> points;
    BYTE table[kLutSize];
    // A failed read returns 0 and leaves the stored curve untouched.
    if (!host->ReadCurve(editor, points, table))
        return 0;
    StoreCurve(points, table);
    return 1;
}

void CGraphCurves::StoreCurve(const std::vector<CurvePoint>& points, const BYTE* table)
{
    // The record holds 10 pairs: the count never claims more.
    const int count = std::min<int>(static_cast<int>(points.size()), kCurvePoints);
    for (int i = 0; i < count; ++i)
    {
        // Each value is truncated toward zero and clamped to 0..100 percent. Example: x 0.257
        // gives 25, y 1.2 gives 120 clamped to 100, and -0.3 clamps to 0.
        const int x = static_cast<int>(points[i].x * 100), y = static_cast<int>(points[i].y * 100);
        SetCurvePoint(i, static_cast<BYTE>(std::clamp(x, 0, 100)), static_cast<BYTE>(std::clamp(y, 0, 100)));
    }
    m_nCurvePoints = count;
    // Without a table the identity table is stored, so the reset curve leaves pixels unchanged.
    if (table)
        SetLut(table);
    else
    {
        BYTE identity[kLutSize];
        tone::SetIdentity(identity);
        SetLut(identity);
    }
}

std::vector<CurvePoint> CGraphCurves::GetCurve() const
{
    const int count = std::clamp(m_nCurvePoints, 0, static_cast<int>(kCurvePoints));
    std::vector<CurvePoint> points(count);
    // Each percent byte is divided by 100, so 25 reads back as 0.25; the truncation done by
    // StoreCurve is not undone.
    for (int i = 0; i < count; ++i)
        points[i] = {m_pCurveX[i] / 100.0, m_pCurveY[i] / 100.0};
    return points;
}
