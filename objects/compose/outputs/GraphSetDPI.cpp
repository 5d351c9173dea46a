/*
 * Registers the Set DPI object and gives it its frame and rows. It passes its input through
 * unchanged and, on every pass-through and every row change, hands the DPI, the copy-DPI switch
 * and the format index to the flow engine it belongs to. Draw and OnSizeInfo both mark the object
 * as bypassed but still drawn.
 */
#include "objects/compose/outputs/GraphSetDPI.h"

#include "flow/GraphMaster.h"

GF_REGISTER_NODE(NODE_SETDPI, CGraphSetDPI)

namespace
{
constexpr NodeFrame kSetDPIFrame{.category = CATEGORY_BUILDINGBLOCK,
                                 .width = 60,
                                 .box = 0x000000,
                                 .text = 0x99FFFF,
                                 .flags = NodeFlag::HelperObject | NodeFlag::PassThrough};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSetDPIRows[] = {
    {u"DPI", TYPE_INTEGER, 300, 0, 4000},
    {u"Copy DPI From Input Image", TYPE_CHECKBOX, 0, 0, 1, -1},
    {u"Set Default Format", TYPE_LABEL, 0, 0, 2},
    {u"JPG|PNG|PNG 32 bit|BMP", TYPE_ONEOFMANY, 0, 0, 3},
    {u"Preselect this format in Export Full Size, Save Dialog", TYPE_TEXT, 0, 0, 2},
};
} // namespace

CGraphSetDPI::CGraphSetDPI() : CGraphNode(u"Set DPI", u"Sets DPI during final writing", u"setdpi")
{
    ApplyFrame(*this, kSetDPIFrame);
    AddRows(*this, kSetDPIRows);
}

void CGraphSetDPI::PushOutputFormat()
{
    if (m_pMaster)
        m_pMaster->SetOutputFormat(static_cast<int>(GetParamValue(kRowDpi)), GetParamIsTRUE(kRowCopyDpi),
                                   static_cast<int>(GetParamValue(kRowFormat)));
}

void CGraphSetDPI::OnPassThrough()
{
    // With no connected input (id 0 or less) the object is marked as an error, but the values are
    // still pushed, so the export settings keep following the rows.
    if (m_nInput1 <= 0)
        m_nStatus = STATUS_ERROR;
    PushOutputFormat();
}

void CGraphSetDPI::ResetParams()
{
    // Only the DPI row goes back to its default of 300; the copy switch and the format index keep
    // their values.
    ResetToDefaults(*this, kSetDPIRows, {kRowDpi});
}

int CGraphSetDPI::Process(CQuickBitmap* input)
{
    return BeginProcess(*this, input);
}

void CGraphSetDPI::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // Every draw sets both flags, so the object always draws itself as a pass-through.
    m_bBypass = 1;
    m_bDrawWhenBypassed = 1;
    DrawStandard(dc, sx, sy, selectedId, z);
}

int CGraphSetDPI::OnParamChanged(int)
{
    // Any row change resends all three values, including rows that are not forwarded.
    PushOutputFormat();
    return 0;
}

int CGraphSetDPI::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                             double r2, double r3, double scale)
{
    m_bBypass = 1;
    m_bDrawWhenBypassed = 1;
    return m_Size.Store(refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale);
}
