/*
 * Makes the logarithmic knob: it keeps CGraphRotary's dragging and drawing but reads and writes
 * its position through the log-scale control-value helpers. It has its own bluish look and prints
 * values with fewer decimals as they grow. It has no group-link rows.
 */
#include "objects/compose/controls/GraphRotaryLog.h"

GF_REGISTER_NODE(NODE_ROTARYLOG, CGraphRotaryLog)

namespace
{
const CGraphRotary::DialLook kLogLook = {0x202026, 0x505066, 0x5A5A70, 0xBEBEBE};
} // namespace

namespace
{
constexpr NodeFrame kRotaryLogFrame = BindingControlFrame(CATEGORY_UIELEMENT, 90, 108, 0x404055);

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kRotaryLogRows[] = {
    {u"No Link", TYPE_ONEOFMANY, 0, 0, 0},
    {u"Knob (log)", TYPE_EDIT, 0, 0, 0},
    {u"Value (Logarithmic Scale)", TYPE_LOGSLIDER, 0, 0, 100},
    {CGraphRotary::kBindHint, TYPE_TEXT, 0, 0, 4},
};
} // namespace

CGraphRotaryLog::CGraphRotaryLog()
    : CGraphRotary(u"Knob (log)",
                   u"Logarithmic Knob can bind to and control other objects values. Simillar to Knob, but on "
                   u"Logarithmic scale (useful for parameters such as blur)",
                   u"knoblog", kLogLook)
{
    // Row 2 is the value row; -1 means there is no group row.
    InitBindingControl(kRotaryLogFrame, 2, -1);
    AddRows(*this, kRotaryLogRows);
    LetValueRowFollowBinding();
}

double CGraphRotaryLog::GetPosition() const
{
    return GetControlValueLog();
}

void CGraphRotaryLog::MoveTo(double p)
{
    SetControlValueLog(p);
}

CString CGraphRotaryLog::GetValueText() const
{
    double min, max, special;
    GetValueRange(min, max, special);
    const float u = GetBoundNumber(min, max);
    CString text;
    // For example, 0.5 prints as "0.50", 12.34 as "12.3" and 250 as "250".
    text.Format(u >= 100 ? u"%.0f" : (u >= 10 ? u"%.1f" : u"%.2f"), static_cast<double>(u));
    return text;
}
