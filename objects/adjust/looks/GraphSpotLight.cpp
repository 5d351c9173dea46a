/*
 * Lights the input as a flat surface facing the viewer with any number of point and spot lights,
 * held in m_Lights and serialized with the node. One light is edited at a time: the selector row
 * picks it and SyncRowsFromLight loads its values into the rows. SyncLightFromRows writes the rows
 * back on any other row change, before storing and before each run. Adding or removing a light
 * rebuilds the selector's labels and range, then reloads the rows. Process prepares every light
 * for the current view, then adds each light's diffuse and specular terms to an ambient base per
 * pixel.
 */
#include "objects/adjust/looks/GraphSpotLight.h"

#include "flow/ArchiveLimits.h"
#include "objects/adjust/filters/FilterRows.h"
#include "platform/files/Archive.h"

#include <cmath>

GF_REGISTER_NODE(NODE_SPOTLIGHT, CGraphSpotLight)

namespace
{
enum
{
    // Stored in each light's m_nType; any other value is listed as "Light n" and lit like a point
    // light.
    kPointLight = 2,
    kSpotLight = 3,
};

// Bytes of one light's record: type, size, intensity, colour, x, y, cone, focus, a byte.
constexpr ULONGLONG kLightRecordBytes = 33;

// π/180; the next constant is its inverse, 180/π.
constexpr double kDegreesToRadians = 3.141592653589793 * 0.005555555555555556;
constexpr double kRadiansToDegrees = 180 * 0.3183098861837907;
} // namespace

namespace
{
constexpr NodeFrame kSpotLightFrame{.category = CATEGORY_PROCESSING,
                                    .tags = u"spot point spotlight",
                                    .width = 80,
                                    .box = 0x000000,
                                    .text = 0xFFFFFF,
                                    .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSpotLightRows[] = {
    {u"Material", TYPE_LABEL, 0, 0, 1},
    {u"Ambient Light", TYPE_SLIDER, 50, 0, 100, 10},
    {u"Diffuse Reflectivity", TYPE_SLIDER, 80, 0, 200, 10},
    {u"Specular Reflectivity", TYPE_SLIDER, 150, 0, 200, 10},
    {u"Lights", TYPE_LABEL, 0, 0, 1},
    {u"1. Point Light", TYPE_ONEOFMANY, 0, 0, 0, 10},
    {u"Add Point L.|Add Spot L.", TYPE_PUSHBUTTON, 0, 0, 2},
    {u"Remove Selected Light*", TYPE_PUSHBUTTON, 0, 0, 1},
    {u"Position X", TYPE_SLIDER, 50, 0, 100},
    {u"Position Y", TYPE_SLIDER, 50, 0, 100},
    {u"Light Source Size", TYPE_LOGSLIDER, 10, 1, 100},
    {u"Angle", TYPE_SLIDER, 90, 0, 360, 10},
    {u"Cone Angle", TYPE_SLIDER, 50, 0, 90, 10},
    {u"Focus", TYPE_SLIDER, 20, 0, 100, 10},
    {u"Light Intensity", TYPE_SLIDER, 100, 0, 100},
    {u"Light Color", TYPE_COLOR, 0xFFFFFF, 0, 16777215, 16777215},
};
} // namespace

CGraphSpotLight::CGraphSpotLight()
    : CGraphNode(u"Light Studio", u"Add Multiple Lights to the image", u"lightstudio")
{
    ApplyFrame(*this, kSpotLightFrame);
    AddRows(*this, kSpotLightRows);
    // Angle, Cone and Focus stay hidden until a spot light is selected; the first light is a point
    // light.
    for (int row : {kRowAngle, kRowCone, kRowFocus})
        m_Params.SetType(row, TYPE_PLACEHOLDER);
}

void CGraphSpotLight::OnCreate()
{
    // The selector's declared label, "1. Point Light", already matches this first light, and the
    // rows' defaults fill it.
    m_Lights.push_back(std::make_unique<CLight>());
    m_Lights.back()->m_nType = kPointLight;
    SyncLightFromRows(0);
}

CLight* CGraphSpotLight::GetLight(int index) const
{
    // An out-of-range index gives null, which callers treat as "no light".
    return index >= 0 && index < GetLightCount() ? m_Lights[static_cast<size_t>(index)].get() : nullptr;
}

int CGraphSpotLight::SelectedLight() const
{
    return static_cast<int>(GetParamValue(kRowSelected));
}

void CGraphSpotLight::RebuildLightList()
{
    CString label;
    const int n = GetLightCount();
    for (int i = 0; i < n; ++i)
    {
        CString item;
        const int type = m_Lights[static_cast<size_t>(i)]->m_nType;
        // Items are joined by "|", e.g. "1. Point Light|2. Spot Light".
        if (type == kPointLight)
            item.Format(u"%d. Point Light", i + 1);
        else if (type == kSpotLight)
            item.Format(u"%d. Spot Light", i + 1);
        else
            item.Format(u"Light %d", i + 1);
        if (i > 0)
            label += u"|";
        label += item;
    }
    m_Params.SetLabel(kRowSelected, label);
    const int current = SelectedLight();
    // With no lights the range becomes 0 to −1 and the value clamps to 0, which GetLight then
    // rejects.
    m_Params.SetRange(kRowSelected, 0, n - 1);
    // Removing the third of three lights while it is selected clamps the selection from 2 to 1.
    SetParamValue(kRowSelected, std::max(0, std::min(n - 1, current)));
}

void CGraphSpotLight::SyncRowsFromLight()
{
    const CLight* light = GetLight(SelectedLight());
    if (!light)
        return;
    // Fractions are shown as percents: size 0.1 becomes 10.
    SetParamValue(kRowSize, light->m_fSize * 100);
    SetParamValue(kRowIntensity, light->m_fIntensity * 100);
    SetParamValue(kRowColor, static_cast<double>(light->m_crColor));
    SetParamValue(kRowX, light->m_fPosX * 100);
    SetParamValue(kRowY, light->m_fPosY * 100);
    const bool spot = light->m_nType == kSpotLight;
    for (int row : {kRowAngle, kRowCone, kRowFocus})
        m_Params.SetType(row, spot ? TYPE_SLIDER : TYPE_PLACEHOLDER);
    // For a point light the spot rows keep their old values, and SyncLightFromRows still copies
    // them into that light.
    if (spot)
    {
        SetParamValue(kRowAngle, light->m_fAngle * kRadiansToDegrees);
        SetParamValue(kRowCone, light->m_fConeAngle * kRadiansToDegrees);
        SetParamValue(kRowFocus, light->m_fFocus * 100);
    }
}

void CGraphSpotLight::SyncLightFromRows(int index)
{
    CLight* light = GetLight(index);
    if (!light)
        return;
    light->m_fSize = static_cast<float>(GetParamValue(kRowSize) * 0.01);
    light->m_fIntensity = static_cast<float>(GetParamValue(kRowIntensity) * 0.01);
    // Goes through int because the row holds a double.
    light->m_crColor = static_cast<COLORREF>(static_cast<int>(GetParamValue(kRowColor)));
    light->m_fPosX = static_cast<float>(GetParamValue(kRowX) * 0.01);
    light->m_fPosY = static_cast<float>(GetParamValue(kRowY) * 0.01);
    // Angle 90 becomes π/2.
    light->m_fAngle = static_cast<float>(GetParamValue(kRowAngle) * kDegreesToRadians);
    light->m_fConeAngle = static_cast<float>(GetParamValue(kRowCone) * kDegreesToRadians);
    light->m_fFocus = static_cast<float>(GetParamValue(kRowFocus) * 0.01);
}

void CGraphSpotLight::AddLight(int type)
{
    // The new light holds CLight's own defaults; SyncRowsFromLight then shows those in the rows.
    m_Lights.push_back(std::make_unique<CLight>());
    m_Lights.back()->m_nType = type;
    RebuildLightList();
    // The rebuild first clamps the old selection; the new last light is selected afterwards.
    SetParamValue(kRowSelected, GetLightCount() - 1);
    SyncRowsFromLight();
}

int CGraphSpotLight::OnButton(int param, int subButton)
{
    // Sub-buttons 1 and 2 come from "Add Point L.|Add Spot L."; any other sub-button is ignored.
    if (param == kRowAdd && (subButton == 1 || subButton == 2))
        AddLight(subButton == 1 ? kPointLight : kSpotLight);
    else if (param == kRowRemove)
    {
        const int index = SelectedLight();
        // With no light selected nothing is erased, but the list and rows are still refreshed.
        if (GetLight(index))
            m_Lights.erase(m_Lights.begin() + index);
        RebuildLightList();
        SyncRowsFromLight();
    }
    return 1;
}

int CGraphSpotLight::OnParamChanged(int param)
{
    // Any other row change, material rows included, rewrites every field of the selected light
    // from the rows.
    if (param == kRowSelected)
        SyncRowsFromLight();
    else
        SyncLightFromRows(SelectedLight());
    return 0;
}

void CGraphSpotLight::SerializeData(CArchive& ar, int)
{
    if (ar.IsStoring())
    {
        // The rows are what the selected light holds; store them even before a run.
        SyncLightFromRows(SelectedLight());
        // The count precedes the records, and loading reads them in that order.
        ar << GetLightCount();
        for (const auto& light : m_Lights)
            light->Serialize(ar);
        return;
    }
    int n = 0;
    ar >> n;
    // A count the record cannot hold is refused before any light is made.
    if (n > 0)
        gf::CheckArchiveCount(ar, n, kLightRecordBytes);
    // With the same count the existing lights are reused and overwritten by Serialize; a count of
    // zero or less clears the list.
    if (n != GetLightCount())
    {
        m_Lights.clear();
        for (int i = 0; i < n; ++i)
            m_Lights.push_back(std::make_unique<CLight>());
    }
    for (const auto& light : m_Lights)
        light->Serialize(ar);
    // The list is rebuilt before the rows are loaded, so the selection is clamped first.
    RebuildLightList();
    SyncRowsFromLight();
}

int CGraphSpotLight::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    m_Material = {static_cast<float>(GetParamValue(kRowAmbient) * 0.01),
                  static_cast<float>(GetParamValue(kRowDiffuse) * 0.01),
                  static_cast<float>(GetParamValue(kRowSpecular) * 0.01)};
    // Slider edits reach the selected light before shading.
    SyncLightFromRows(SelectedLight());
    for (const auto& light : m_Lights)
        light->Prepare(m_Size.m_nFullWidth, m_Size.m_nFullHeight, m_Size.m_dLeft, m_Size.m_dTop,
                       m_Size.m_dRight, m_Size.m_dBottom, w, h, m_Size.m_dScale);

    const lighting::Material material = m_Material;
    const float eyeX = w * 0.5f, eyeY = h * 0.5f;
    const CVector3f normal(0, 0, 1);
    const std::vector<std::unique_ptr<CLight>>& lights = m_Lights;
    BYTE* bits = m_bmpOutput.GetBits();
    gf::objects::ForEachRowBand(
        h, (10.0 + 60.0 * lights.size()) * w,
        [&](int y0, int y1)
        {
            for (int y = y0; y < y1; ++y)
            {
                BYTE* p = bits + static_cast<size_t>(y) * w * 4;
                for (int x = 0; x < w; ++x, p += 4)
                {
                    const float px = static_cast<float>(x), py = static_cast<float>(y);
                    float c[3];
                    lighting::LoadRGB(p, c);
                    float out[3] = {material.ka * c[0], material.ka * c[1], material.ka * c[2]};
                    for (const auto& light : lights)
                    {
                        // From the pixel toward the light; z is the light's height above the flat
                        // surface.
                        CVector3f lv(light->m_vPosition.x - px, light->m_vPosition.y - py,
                                     light->m_vPosition.z);
                        lv.Normalize();
                        float dd = normal.Dot(lv);
                        // With the normal (0, 0, 1), dd is lv.z, negative only for a light below
                        // the surface.
                        if (dd < 0)
                            continue;
                        const CVector3f v = lighting::ToEye(eyeX, eyeY, px, py);
                        float f = 1;
                        const bool spot = light->m_nType == kSpotLight;
                        if (spot)
                        {
                            const float k = light->m_vDirection.Dot(lv);
                            if (k < light->m_fCosCone)
                                continue;
                            // q is at most 1 inside the cone: q = 0.5 with focus 0.2 gives 0.5² ×
                            // (1 − 0.5⁸) ≈ 0.249, and q = 1 at the cone's edge gives 0.
                            const float q = light->m_fCosCone / k;
                            const float q2 = q * q, q4 = q2 * q2;
                            f = std::pow(q, light->m_fFocus * 10) * (1 - q4 * q4);
                        }
                        // The specular term is computed from the unscaled dd; only after that are
                        // both scaled by the spot factor.
                        float shine = lighting::Specular(normal, dd, lv, v);
                        if (spot)
                        {
                            shine *= f;
                            dd *= f;
                        }
                        lighting::AddLight(out, c, material, dd, shine, light->m_vColor);
                    }
                    lighting::StoreBGR(p, out);
                }
            }
        });
    return 1;
}
