#pragma once
// The colour-space conversion objects: RGB / HSL, RGB / HSV, RGB / Lab and
// RGB / CMYK, each converting forward (from RGB) or back, with the direction
// sensed from the input's colour-model tag. The byte encodings are shared with
// other objects and stored flows.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"
#include "objects/compose/channels/ConversionSpans.h"

namespace convert
{
// One pixel (B, G, R, A bytes) from src to dst.
void RgbToHsl(const BYTE* src, BYTE* dst);
void HslToRgb(const BYTE* src, BYTE* dst);
void RgbToHsv(const BYTE* src, BYTE* dst);
void HsvToRgb(const BYTE* src, BYTE* dst);
void RgbToLab(const BYTE* src, BYTE* dst);
void LabToRgb(const BYTE* src, BYTE* dst);
void RgbToCmyk(const BYTE* src, BYTE* dst);
void CmykToRgb(const BYTE* src, BYTE* dst);
} // namespace convert

class CGraphConversion : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowAutoSense,
        kRowDirection,
    };

    struct Model
    {
        int colorModel;
        LPCTSTR forwardName, inverseName, label;
        convert::SpanFn forward, inverse;
    };

    CGraphConversion(LPCTSTR name, LPCTSTR description, LPCTSTR keyword, COLORREF box, LPCTSTR directions,
                     const Model& model);
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;

    int m_bFromRGB = 1;

protected:
    bool m_bResetAutoSense = false;

private:
    void DrawConversionBody(CDC* dc, int sx, int sy, COLORREF box, COLORREF rgb, COLORREF text, bool forward,
                            float z);
    const Model& m_Model;
};

class CGraphHSL : public CGraphConversion
{
public:
    CGraphHSL();
};

class CGraphHSV : public CGraphConversion
{
public:
    CGraphHSV();
};

class CGraphXYZ : public CGraphConversion
{
public:
    CGraphXYZ();
};

class CGraphCMYK : public CGraphConversion
{
public:
    CGraphCMYK();
};
