#pragma once
// Local contrast stretch: a lower and an upper envelope of the image are computed, every
// pixel is mapped linearly from its local window [lower, upper] to 0..1, and shadows
// and highlights can then be lifted or held back with a per-pixel gamma. An optional
// halo map slows the envelopes down across edges. Input and output are bottom-up
// B,G,R,A buffers; alpha is never written.

#include "imaging/PlanarBitmap.h"
#include "platform/base/Types.h"

#include <functional>

class CLocalContrast
{
public:
    // Envelope sources.
    enum
    {
        ModeIntensity = 0,  // both envelopes from the luminance
        ModeChannels = 1,   // lower from the smallest channel, upper from the largest
        ModeRamp = 2,       // vertical ramps between the top and bottom bands of rows
        ModeHaloMap = 3     // no stretch: the result is the halo map
    };

    CLocalContrast();
    virtual ~CLocalContrast() = default;
    CLocalContrast(const CLocalContrast&) = delete;
    CLocalContrast& operator=(const CLocalContrast&) = delete;

    // The image to process; drops every work plane.
    void SetInput(const BYTE* bgra, int w, int h);

    // Each setter does nothing when the value is unchanged (a NaN counts as unchanged).
    void SetMode(int mode);
    void SetPreSmoothing(float radius);
    void SetRadius(float radius);
    void SetStrength(float strength);
    void SetHaloReduction(float amount);
    void SetRecovery(float shadows, float highlights);

    // Stretches the input plane in place; a second run without new input works on the
    // previous result and rebuilds only the planes whose settings changed.
    void Process();
    // Writes B, G, R (grey for a one-channel result) into a buffer of the input size.
    void GetResult(BYTE* bgra, int w, int h) const;
    // Drops the work planes; the input plane stays.
    void FreeWork();

    // Progress (0..1) is stored into `cell` and `redraw` called, when both are set.
    void SetProgress(double* cell, std::function<void()> redraw);

    int GetMode() const { return m_nMode; }
    float GetShadowRecovery() const { return m_fShadowRecovery; }
    float GetHighlightRecovery() const { return m_fHighlightRecovery; }
    // Work planes, for callers that look at the intermediate results.
    const CPlanarBitmap& GetLowerEnvelope() const { return m_lower; }
    const CPlanarBitmap& GetUpperEnvelope() const { return m_upper; }
    const CPlanarBitmap& GetRecoveryPlane() const { return m_recovery; }
    const CPlanarBitmap& GetHaloMap() const { return m_halo; }

private:
    void Progress(double fraction);
    void MakeLuminance();
    void MakeHaloMap();
    void MakeEnvelopes();
    void MakeChannelPlane(CPlanarBitmap& plane, bool maximum);
    void MakeChannelPlanes(CPlanarBitmap& lower, CPlanarBitmap& upper);
    void MakeLuminanceEnvelopes();
    void MakeRamp(CPlanarBitmap& envelope, bool upper);
    // The lower envelope filter on m_lower and the upper one on m_upper.
    void EnvelopeFilters(float r);
    void ApplyStrength();
    // The stretch without recovery; applies the strength first when `withStrength`.
    void PlainStretch(bool withStrength);
    void StretchWithRecovery();

    CPlanarBitmap m_luminance;
    CPlanarBitmap m_minChannel;
    CPlanarBitmap m_maxChannel;
    CPlanarBitmap m_lower;
    CPlanarBitmap m_upper;
    CPlanarBitmap m_recovery;
    CPlanarBitmap m_halo;
    BYTE m_bEnvelopesDirty = 1;
    BYTE m_bRecoveryDirty = 1;
    BYTE m_bHaloDirty = 1;
    double m_dLnHalf;
    CPlanarBitmap m_input;
    int m_nMode = ModeChannels;
    float m_fPreSmoothing = 20.0f;
    float m_fRadius = 10.0f;
    float m_fStrength = 0.6f;
    float m_fHaloReduction = 0.0f;
    float m_fShadowRecovery = 0.0f;
    float m_fHighlightRecovery = 0.0f;
    std::function<void()> m_progressRedraw;
    double* m_pProgressCell = nullptr;
};
