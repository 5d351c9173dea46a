#pragma once
// CGraphSpotLight, "Light Studio": the input lit as a flat surface by a list of point
// and spot lights, kept as the object's class data; rows 8 to 15 show and edit the
// selected light.

#include "flow/GraphNode.h"
#include "imaging/Light.h"
#include "objects/adjust/looks/LightShading.h"
#include "objects/common/ObjectFrame.h"

#include <memory>
#include <vector>

class CGraphSpotLight : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMaterialCaption,
        kRowAmbient,
        kRowDiffuse,
        kRowSpecular,
        kRowLightsCaption,
        kRowSelected,
        kRowAdd,
        kRowRemove,
        kRowX,
        kRowY,
        kRowSize,
        kRowAngle,
        kRowCone,
        kRowFocus,
        kRowIntensity,
        kRowColor,
    };

    CGraphSpotLight();
    void OnCreate() override;
    void SerializeData(CArchive& ar, int snapshot) override;
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
    GF_FULL_SIZE_INFO_STORE

    // Row 5's list from the lights, its range and a value within it.
    void RebuildLightList();
    // Rows 8 to 15 from the light row 5 selects; nothing when it selects none.
    void SyncRowsFromLight();
    // The rows into light `index`; nothing when there is no such light.
    void SyncLightFromRows(int index);

    int GetLightCount() const { return static_cast<int>(m_Lights.size()); }
    CLight* GetLight(int index) const;

    CSizeInfo m_Size;
    lighting::Material m_Material;
    std::vector<std::unique_ptr<CLight>> m_Lights;

private:
    int SelectedLight() const;
    void AddLight(int type);
};
