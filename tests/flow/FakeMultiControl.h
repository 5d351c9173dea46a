/*
 * Stands in for the parameter editor in tests, keeping rows in a fixed array of kMaxRows. SetRow
 * stores a row and passes its value to SetValue, which applies the type rules and may rewrite
 * special or later rows. The getters give zero or empty for an index outside the array, and
 * validity ignores rowCount. setRowCalls and setRowCountCalls count only accepted calls.
 */
#pragma once
// A parameter editor for tests that keeps its rows in memory and follows the
// editor's type rules: 30 rows, equal range ends widened, gamma rows forced to
// 0..10, push buttons held at 0, image-file rows shown as 0..1 with value 0,
// knob positions of types 11, 13 and 14 kept in the special value, and plain
// sliders whose special is 1000 or more passing their value on.

#include "flow/MultiControlInterface.h"

#include <algorithm>
#include <cmath>

class FakeMultiControl : public IMultiControl
{
public:
    struct Row
    {
        CString text;
        double value = 0;
        double min = 0;
        double max = 0;
        double special = 0;
        BYTE type = 0;
        BYTE marked = 0;
        bool enabled = false;
    };

    void SetRowCount(int n) override
    {
        // A count of kMaxRows or more is dropped without being counted; a negative one is still
        // stored.
        if (n >= kMaxRows)
            return;
        ++setRowCountCalls;
        rowCount = n;
    }
    void SetRowMarked(int row, BYTE marked) override
    {
        if (Valid(row))
            rows[row].marked = marked;
    }
    void SetRow(int row, LPCTSTR text, double value, double min, double max, BYTE type,
                double special) override
    {
        if (!Valid(row))
            return;
        ++setRowCalls;
        Row& r = rows[row];
        r.text = text;
        // Widens equal ends so the span is not zero, e.g. 5..5 becomes 4.9..5.
        if (min == max)
            min = max - 0.1;
        r.min = min;
        r.max = max;
        // Type and special are stored before SetValue runs, because SetValue picks its rule by
        // type and reads the follow count from special.
        r.special = special;
        r.type = type;
        r.enabled = true;
        if (type == 13)
        {
            r.min = 0;
            r.max = 10;
        }
        if (type == 5)
        {
            r.min = 0;
            r.max = 1;
            value = 0;
        }
        SetValue(row, value);
    }
    void SetValue(int row, double value) override
    {
        if (!Valid(row))
            return;
        Row& r = rows[row];
        if (r.type == 12)
        {
            r.value = 0;
            return;
        }
        r.value = std::clamp(value, r.min, r.max);
        const double span = r.max - r.min;
        // With range 0..100 and value 25, type 11 sets special to sqrt(0.25) = 0.5 and type 14 to
        // log10(2.575), about 0.41.
        if (r.type == 11)
            r.special = span > 0 ? std::sqrt((r.value - r.min) / span) : 0;
        else if (r.type == 13)
            r.special = std::log10(1.0 / (r.value == 0 ? 1.0 : r.value));
        else if (r.type == 14)
            r.special = span > 0 ? std::log10((r.value - r.min) / span * 9.9 + 0.1) : 0;
        else if (r.type == 0 && r.special >= 1000)
        {
            // The thousands of special give the count, e.g. 2500 follows two rows; a row of
            // another type still uses up one of the count.
            int follow = static_cast<int>(r.special / 1000);
            for (int k = row + 1; k < kMaxRows && follow > 0; ++k, --follow)
            {
                // Written directly, so followers pass nothing on and keep their own special.
                if (rows[k].type == 0)
                    rows[k].value = std::clamp(r.value, rows[k].min, rows[k].max);
            }
        }
    }
    int GetRowCount() const override { return rowCount; }
    double GetValue(int row) const override { return Valid(row) ? rows[row].value : 0.0; }
    BYTE GetRowType(int row) const override { return Valid(row) ? rows[row].type : 0; }
    CString GetRowText(int row) const override { return Valid(row) ? rows[row].text : CString(); }
    double GetRowSpecial(int row) const override { return Valid(row) ? rows[row].special : 0.0; }

    static bool Valid(int row) { return row >= 0 && row < kMaxRows; }

    Row rows[kMaxRows];
    int rowCount = 0;
    int setRowCalls = 0;
    int setRowCountCalls = 0;
};
