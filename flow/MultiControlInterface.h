#pragma once
// What the flow engine needs of the parameter editor of the Adjustment pane.
// The editor (subsystem of the workspace and editors) implements it; the flow
// only fills rows and reads them back. Rows are 0..29; anything outside is
// ignored or read as 0 / empty.

#include "platform/base/String.h"

class IMultiControl
{
public:
    static constexpr int kMaxRows = 30;

    virtual ~IMultiControl() = default;

    // Number of rows in use; ignored when n is kMaxRows or more. Re-evaluates
    // which rows the switch rows (types 1, 6, 18) enable.
    virtual void SetRowCount(int n) = 0;
    // A marked row shows that its parameter is published.
    virtual void SetRowMarked(int row, BYTE marked) = 0;
    // Stores text, range (min := max - 0.1 when they are equal), special and type
    // code (disabled rows type + 150, placeholders 100), enables the row and sets
    // its value through SetValue, with the type rules of the editor.
    virtual void SetRow(int row, LPCTSTR text, double value, double min, double max, BYTE type,
                        double special) = 0;
    // Stores the value clamped to the row's range and moves the row's knob.
    virtual void SetValue(int row, double value) = 0;
    virtual int GetRowCount() const = 0;
    virtual double GetValue(int row) const = 0;
    // The type code, including the +150 of disabled rows.
    virtual BYTE GetRowType(int row) const = 0;
    // For text-valued rows the edited value.
    virtual CString GetRowText(int row) const = 0;
    // For types 13 and 14 the knob position, for 15, 20 and 21 the second coordinate.
    virtual double GetRowSpecial(int row) const = 0;
};
