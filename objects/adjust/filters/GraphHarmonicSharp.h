#pragma once
// CGraphHarmonicSharp, "Harmonics": the detail levels of a Laplacian pyramid scaled
// by gains, the finest level first. Previews map the user's harmonics onto their
// own pyramid levels by the preview scale, and grey the harmonics they cannot show.

#include "flow/GraphNode.h"
#include "imaging/LaplacePyramid.h"
#include "objects/common/ObjectFrame.h"

class CGraphHarmonicSharp : public CGraphNode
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
        kRowResetAll,
        kRowYouHaveToZoom,
    };

    CGraphHarmonicSharp();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                   double r2, double r3, double scale) override;

    CSizeInfo m_Size;
    // Kept between runs so that its storage is reused.
    CLaplacePyramid m_pyramid;
};

// Rows 0 to 7 of the harmonic objects, "1st Harmonic" to "8th Harmonic", as
// sliders of value..100 starting at value.
void AddHarmonicRows(CGraphNode& node, double value, double min);
// Rows 0 to 7 := value.
void SetHarmonicRows(CGraphNode& node, double value);

// The gain of a harmonic row: -100 gives 0 (the band removed), 0 gives 1 and 100
// gives 3, linear on each side of 0.
double HarmonicGain(double row);

// How many of the finest harmonics a preview at scale z lacks: the smallest i of
// 1..9 with trunc(2^i) >= trunc(1 / z); 0 when none is, and for z >= 1.
int HarmonicLevelShift(double z);

// The size broadcast of the harmonic objects: the full store into size, then rows
// 0 to 6 enabled for the harmonics the preview shows (row 7 always). 0 and
// nothing changed when any of the four sizes is 0.
int HarmonicSizeInfo(CGraphNode& node, CSizeInfo& size, int refWidth, int refHeight, int imageWidth,
                     int imageHeight, double r0, double r1, double r2, double r3, double scale);
