#pragma once
// CGraphRotaryLog, "Knob (log)": the Knob on a logarithmic scale, for parameters
// whose useful values crowd at the low end. Position p maps to the control value
// through 10^(2p - 1), from 0.1 to 10, rounded to two decimals.

#include "objects/compose/controls/GraphRotary.h"

class CGraphRotaryLog : public CGraphRotary
{
public:
    CGraphRotaryLog();
    double GetPosition() const override;
    // Whole numbers from 100, one decimal from 10, else two.
    CString GetValueText() const override;

protected:
    void MoveTo(double p) override;
};
