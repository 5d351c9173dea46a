#pragma once
// "Curves": the channels through one 256-entry table drawn as a tone curve. The curve
// lives in the object's curve fields (up to 10 points in percent, their count and the
// table), which the object record stores; it is edited in the Adjustment pane or in an
// in-place editor over the workspace.

#include "flow/GraphNode.h"
#include "objects/adjust/tone/CurveEditorHost.h"

#include <vector>

class CGraphCurves : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRGB,
        kRowResetCurve,
        kRowShowInDevices,
        kRowDoubleClickEditIn,
    };

    CGraphCurves();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
    int OnDoubleClick(CPoint point) override;
    int UpdateFromEditor(CWnd* editor) override;

    // Keeps an edited curve: at most the first 10 points, as trunc(value x 100), with
    // a count that agrees, and the table.
    void StoreCurve(const std::vector<CurvePoint>& points, const BYTE* table);
    // The stored points as fractions; a count outside 0..10 reads as its nearest bound.
    std::vector<CurvePoint> GetCurve() const;

    int m_nLastColorModel = 0;
    // The scroll offsets of the last drawing: where the box is in the workspace window.
    int m_nDrawX = 0, m_nDrawY = 0;
};
