#pragma once
// CGraphFractalNoise, "Noise (Fractal)": grey fractal, ridged, domain-warped or
// marble noise over the object's own gradient-noise tables.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"
#include "objects/common/PerlinTables.h"

#include <vector>

class CGraphFractalNoise : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMode,
        kRowScale,
        kRowBrightness,
        kRowContrast,
        kRowGray,
        kRowSharpness,
        kRowVariant,
        kRowReset,
    };

    CGraphFractalNoise();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnButton(int param, int subButton) override;
    GF_FULL_SIZE_INFO_STORE

    // Builds new tables from the thread's generator (done once by the constructor).
    void InitPerlinTables() { m_Perlin.Init(); }

    // The raw value at (x, y) in noise units for the current mode and weights.
    float Fbm(float x, float y) const;
    // The columns' lattice axes per octave: fractions and fades, and the runs of
    // columns that share a lattice cell.
    struct NoiseColumns
    {
        struct Run
        {
            int begin, end, b0, b1;
        };
        std::vector<double> r0[4], r1[4], s[4];
        std::vector<Run> runs[4];
        // From the axes of every column's octaves (octaves per column, in order).
        void Build(const std::vector<CPerlinTables::Axis>& axes, int w, int octaves);
    };
    // The octave sum of one row in modes 0 and 1 from the columns' and the row's axes.
    void NoiseRow(const NoiseColumns& columns, const CPerlinTables::Axis* rows, float* out) const;
    static float Marble(const CPerlinTables& perlin, float x, float y, float k);
    static float Gain(float t, float k);

    CPerlinTables m_Perlin;
    int m_nOctaves = 4;
    float m_fWeights[5] = {};
    float m_fLacunarity = 2;
    int m_nMode = 0;
    CSizeInfo m_Size;
};
