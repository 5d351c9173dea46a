/*
 * A knob on a logarithmic scale. The dial position goes through the log accessors of CGraphRotary,
 * and the shown value is the bound number, with fewer decimals as it grows.
 */
#include "objects/compose/GraphRotaryLog.h"

GF_REGISTER_NODE(NODE_ROTARYLOG, CGraphRotaryLog)

namespace
{
const CGraphRotary::DialLook kLogLook = {0x202026, 0x505066, 0x5A5A70, 0xBEBEBE};
} // namespace

CGraphRotaryLog::CGraphRotaryLog()
    : CGraphRotary(u"Knob (log)",
                   u"Logarithmic Knob can bind to and control other objects values. Simillar to Knob, but on "
                   u"Logarithmic scale (useful for parameters such as blur)",
                   u"knoblog", kLogLook)
{
    InitBindingControl(CATEGORY_UIELEMENT, 90, 108, 0x404055, 2, -1);
    AddParameter(u"No Link", 0, 0, 0, TYPE_ONEOFMANY, 0);
    AddParameter(u"Knob (log)", 0, 0, 0, TYPE_EDIT, 0);
    AddParameter(u"Value (Logarithmic Scale)", 0, 0, 100, TYPE_LOGSLIDER, 0);
    AddParameter(kBindHint, 0, 0, 4, TYPE_TEXT, 0);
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
    // For example, 150 shows as 150, 12.34 as 12.3 and 3.456 as 3.46.
    text.Format(u >= 100 ? u"%.0f" : (u >= 10 ? u"%.1f" : u"%.2f"), static_cast<double>(u));
    return text;
}
