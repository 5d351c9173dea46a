#pragma once
// CGraphFractalNoise, "Noise (Fractal)": grey fractal, ridged, domain-warped or
// marble noise over the object's own gradient-noise tables.

#include "flow/GraphNode.h"
#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/PerlinTables.h"

class CGraphFractalNoise : public CGraphNode
{
public:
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
    static float Marble(const CPerlinTables& perlin, float x, float y, float k);
    static float Gain(float t, float k);

    CPerlinTables m_Perlin;
    int m_nOctaves = 4;
    float m_fWeights[5] = {};
    float m_fLacunarity = 2;
    int m_nMode = 0;
    CSizeInfo m_Size;
};
