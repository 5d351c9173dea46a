#pragma once
// CGraphLights, "Light and Material": the input's brightness taken as a height field,
// lit by one directional light with ambient, diffuse and specular terms; with the
// reflection map on, a second input mapped onto the surface as a spherical
// environment.

#include "flow/GraphNode.h"
#include "imaging/Vector3f.h"
#include "objects/adjust/looks/LightShading.h"
#include "objects/common/ObjectFrame.h"

class CGraphLights : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowLightCaption,
        kRowDirection,
        kRowElevation,
        kRowMaterialCaption,
        kRowAmbient,
        kRowDiffuse,
        kRowSpecular,
        kRowReflection,
        kRowReflectivity,
        kRowTextureCaption,
        kRowHeight,
        kRowSoftness,
        kRowShaping,
        kRowReset,
    };

    CGraphLights();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
    lighting::Material m_Material;
    CVector3f m_vLight;
    CVector3f m_vLightColor;

private:
    // Lights input into the output; map (or null) is mixed in by the reflectivity.
    int Render(const CQuickBitmap* input, const CQuickBitmap* map);
};
