#pragma once
// CGraphPyramidBlend, "Harmonic Blend": input #1 ("A") and input #2 ("B") mixed
// band by band in Laplacian pyramids, following a Gaussian pyramid of input #1's
// alpha where input #1 has transparency.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphPyramidBlend : public CGraphNode
{
public:
    // The rows, in stored order: the eight harmonics, the finest first, then the
    // rows of the table.
    enum
    {
        kRowHarmonic1,
        kRowHarmonic2,
        kRowHarmonic3,
        kRowHarmonic4,
        kRowHarmonic5,
        kRowHarmonic6,
        kRowHarmonic7,
        kRowHarmonic8,
        kRowReset,
        kRowPresets,
        kRowYouHaveToZoom,
    };

    CGraphPyramidBlend();
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                   double r2, double r3, double scale) override;

    CSizeInfo m_Size;
};
