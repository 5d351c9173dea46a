/*
 * Lights the input as a height field. Render turns its brightness into a gray plane, blurs it by
 * the softness, scales it by the height and averages up to four triangle normals per pixel. It
 * then shades each pixel with ambient, diffuse and specular terms from one directional light whose
 * direction and material Render rewrites into the members on every call. ProcessTwo copies the
 * second input into the output and passes it as a reflection map, which is sampled along the
 * reflected eye ray and blended into the input colour by the reflectivity. Rows are rendered in
 * parallel bands, each with its own rolling three-row buffer.
 */
#include "objects/adjust/looks/GraphLights.h"

#include "imaging/GaussianBlur.h"
#include "imaging/QuickBitmap8.h"
#include "objects/adjust/filters/FilterRows.h"

#include <algorithm>
#include <cmath>
#include <vector>

GF_REGISTER_NODE(NODE_LIGHTS, CGraphLights)

namespace
{
// The term a x b of two surface edges, unit length, turned to face up.
inline CVector3f FacingUp(const CVector3f& a, const CVector3f& b)
{
    CVector3f n;
    n.Cross(a, b);
    n.Normalize();
    // Only z changes sign, so x and y keep theirs and the length stays one; the callers' edge
    // pairs come in both cross orders, so some triangles would otherwise face down.
    if (n.z < 0)
        n.z = -n.z;
    return n;
}

// Bilinear read of R, G, B (fractions of 255 not taken) from a B, G, R, A map at
// (tx, ty), clamped into w x h.
inline void ReadMap(const CQuickBitmap& map, float tx, float ty, float rgb[3])
{
    const int w = map.GetWidth(), h = map.GetHeight();
    // Truncating tx gives the lower corner; the min keeps it on the last column or row when tx
    // reaches w - 1.
    const int x0 = std::min(static_cast<int>(tx), w - 1), y0 = std::min(static_cast<int>(ty), h - 1);
    // On the last column or row the second sample repeats the first, so its weight changes
    // nothing.
    const int x1 = x0 + 1 < w ? x0 + 1 : x0, y1 = y0 + 1 < h ? y0 + 1 : y0;
    // Fractions in [0, 1): tx = 3.25 gives x0 = 3, x1 = 4, fx = 0.25.
    const float fx = tx - x0, fy = ty - y0;
    const BYTE* bits = map.GetBits();
    const BYTE* m00 = bits + (static_cast<size_t>(y0) * w + x0) * 4;
    const BYTE* m10 = bits + (static_cast<size_t>(y0) * w + x1) * 4;
    const BYTE* m01 = bits + (static_cast<size_t>(y1) * w + x0) * 4;
    const BYTE* m11 = bits + (static_cast<size_t>(y1) * w + x1) * 4;
    for (int i = 0; i < 3; ++i)
    {
        // In B, G, R, A order byte 2 is red, so i = 0 reads red, i = 1 green and i = 2 blue.
        const int c = 2 - i;
        // The int cast truncates, so each result is a whole number from 0 to 255.
        rgb[i] = static_cast<float>(static_cast<int>((m00[c] * (1 - fx) + m10[c] * fx) * (1 - fy) +
                                                     (m01[c] * (1 - fx) + m11[c] * fx) * fy));
    }
}
} // namespace

namespace
{
constexpr NodeFrame kLightsFrame{.category = CATEGORY_PROCESSING,
                                 .tags = u"emboss",
                                 .width = 70,
                                 .box = 0xB85F48,
                                 .text = 0x202020,
                                 .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kLightsRows[] = {
    {u"Light", TYPE_LABEL, 0, 0, 1},
    {u"Direction", TYPE_SLIDER, 270, 0, 360},
    {u"Elevation", TYPE_SLIDER, 30, 0, 90},
    {u"Material", TYPE_LABEL, 0, 0, 1},
    {u"Ambient Intensity", TYPE_SLIDER, 50, 0, 100, 10},
    {u"Diffuse Reflectivity", TYPE_SLIDER, 80, 0, 200, 10},
    {u"Specular Reflectivity", TYPE_SLIDER, 150, 0, 200, 10},
    {u"Add Reflection Map", TYPE_CHECKBOX, 0, 0, 1, 9},
    {u"Reflectivity", TYPE_SLIDER, 50, 0, 100},
    {u"Texture", TYPE_LABEL, 0, 0, 1},
    {u"Height", TYPE_SLIDER, 75, 0, 100},
    {u"Softness", TYPE_SLIDER, 2, 0, 10},
    {u"Up and Down|Up only|Down Only|Smooth", TYPE_COMBO, 0, 0, 3},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

// Rows are added in kLightsRows order, so the header's row enum must keep that same order.
CGraphLights::CGraphLights()
    : CGraphNode(u"Light and Material",
                 u"Simulates Light and reflective properties of the material. Could be used as more advanced "
                 u"emboss. Adding Reflection map will simulate metallic textures.",
                 u"lights")
{
    ApplyFrame(*this, kLightsFrame);
    AddRows(*this, kLightsRows);
}

void CGraphLights::ResetParams()
{
    // Rows not listed (the three labels, the reflection checkbox, Reflectivity and Reset) keep
    // their current values.
    ResetToDefaults(*this, kLightsRows,
                    {kRowDirection, kRowElevation, kRowDiffuse, kRowSpecular, kRowAmbient, kRowHeight,
                     kRowSoftness, kRowShaping});
}

void CGraphLights::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"L && M", u"Light and Material", dc, sx, sy, selectedId, z);
}

int CGraphLights::OnButton(int param, int)
{
    // Any other button is ignored; 1 is returned either way.
    if (param == kRowReset)
        ResetParams();
    return 1;
}

int CGraphLights::OnParamChanged(int)
{
    // Any row change re-counts the inputs; only with the checkbox on does the node take the second
    // input used as the reflection map.
    SetNumInputs(GetParamIsTRUE(kRowReflection) ? 2 : 1);
    return 0;
}

int CGraphLights::Process(CQuickBitmap* input)
{
    // No map is passed, so the reflection branch in Render stays off.
    if (!BeginProcess(*this, input))
        return 0;
    return Render(input, nullptr);
}

int CGraphLights::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    // The output's alpha and tags come from the reflection map.
    if (!CheckInputs(*this, input1, input2))
        return 0;
    // Render indexes the output with input1's width and height, so both inputs must agree in size
    // for rows to line up.
    m_bmpOutput.CopyFrom(input2);
    return Render(input1, input2);
}

int CGraphLights::Render(const CQuickBitmap* input, const CQuickBitmap* map)
{
    const int w = input->GetWidth(), h = input->GetHeight();
    // Softness and height are multiplied by this scale, so they follow the image's full-size
    // pixels.
    const double s = m_Size.m_dScale;
    // Sliders are percents: ambient 50 gives 0.5 and specular 150 gives 1.5.
    m_Material = {static_cast<float>(GetParamValue(kRowAmbient) * 0.01),
                  static_cast<float>(GetParamValue(kRowDiffuse) * 0.01),
                  static_cast<float>(GetParamValue(kRowSpecular) * 0.01)};
    // 0.00555… is 1/180, so this is degrees to radians: 270 gives 3π/2.
    const float d =
        static_cast<float>(GetParamValue(kRowDirection) * 3.141592653589793 * 0.005555555555555556);
    const float e =
        static_cast<float>(GetParamValue(kRowElevation) * 3.141592653589793 * 0.005555555555555556);
    // A unit vector toward the light: direction 270 and elevation 30 give (0, -0.866, 0.5).
    m_vLight = CVector3f(std::cos(e) * std::cos(d), std::cos(e) * std::sin(d), std::sin(e));
    m_vLightColor = CVector3f(1, 1, 1);
    // The eye sits above the image centre; ToEye uses it for every pixel's view vector.
    const float eyeX = w * 0.5f, eyeY = h * 0.5f;
    const float reflectivity = static_cast<float>(GetParamValue(kRowReflectivity) * 0.01);
    // With a zero reflectivity or an invalid map, input colours are used even when ProcessTwo
    // passed a map.
    const bool reflect = map && reflectivity != 0 && map->IsValid();

    CQuickBitmap8 plane;
    plane.SetGrayFromBGRA(input->GetBits(), w, h);
    // Softness 2 at scale 0.5 gives radius 1, which skips the blur.
    const float radius = static_cast<float>(GetParamValue(kRowSoftness) * s);
    // The blur is meant to leave radii of 1 and less alone.
    if (radius > 1 && !GaussianBlurBuffer(plane.GetData(), w, h, radius, radius, 1))
        return KernelRefused(*this);
    // Height 75 at scale 1 gives 75 × 0.1 × 6 = 45 per unit of plane value.
    const float k = std::fabs(static_cast<float>(GetParamValue(kRowHeight) * s * 0.1)) * 6;
    // The combo index, 0 to 3 in label order, picks how GetShapedValue shapes each height.
    const int shaping = static_cast<int>(GetParamValue(kRowShaping));

    CVector3f ln = m_vLight;
    ln.Normalize();
    // Local copies keep the band lambdas off the members while they run in parallel.
    const lighting::Material material = m_Material;
    const CVector3f lightColor = m_vLightColor;
    const BYTE* src = input->GetBits();
    BYTE* dst = m_bmpOutput.GetBits();
    gf::objects::ForEachRowBand(
        h, 150.0 * w,
        [&](int y0, int y1)
        {
            // Heights of rows y - 1, y and y + 1, rolled from row to row.
            std::vector<float> rows(static_cast<size_t>(w) * 3);
            float* below = rows.data();
            float* row = below + w;
            float* above = row + w;
            auto fill = [&](float* r, int y)
            {
                for (int x = 0; x < w; ++x)
                    r[x] = k * plane.GetShapedValue(shaping, x, y);
            };
            // A band starting at row 0 has no row below; hd is then forced to 0, so that buffer is
            // never read.
            if (y0 > 0)
                fill(below, y0 - 1);
            fill(row, y0);
            for (int y = y0; y < y1; ++y)
            {
                // On the last row the above buffer is left stale; hu is then forced to 0 and it is
                // not read.
                if (y + 1 < h)
                    fill(above, y + 1);
                const BYTE* in = src + static_cast<size_t>(y) * w * 4;
                BYTE* out = dst + static_cast<size_t>(y) * w * 4;
                for (int x = 0; x < w; ++x)
                {
                    const float hc = row[x];
                    // Height differences to the four neighbours, each 0 beyond the edge.
                    const float hl = x > 0 ? row[x - 1] - hc : 0;
                    const float hr = x < w - 1 ? row[x + 1] - hc : 0;
                    const float hd = y > 0 ? below[x] - hc : 0;
                    const float hu = y < h - 1 ? above[x] - hc : 0;
                    CVector3f sum;
                    int count = 0;
                    auto add = [&](const CVector3f& a, const CVector3f& b)
                    {
                        const CVector3f t = FacingUp(a, b);
                        sum = CVector3f(sum.x + t.x, sum.y + t.y, sum.z + t.z);
                        ++count;
                    };
                    // Each quadrant triangle needs both of its neighbours, so a corner pixel gets
                    // one, an edge pixel two and an interior pixel four.
                    if (x > 0 && y < h - 1)
                        add(CVector3f(-1, 0, hl), CVector3f(0, 1, hu));
                    if (x > 0 && y > 0)
                        add(CVector3f(-1, 0, hl), CVector3f(0, -1, hd));
                    if (y > 0 && x < w - 1)
                        add(CVector3f(0, -1, hd), CVector3f(1, 0, hr));
                    if (x < w - 1 && y < h - 1)
                        add(CVector3f(1, 0, hr), CVector3f(0, 1, hu));
                    BYTE* p = out + x * 4;
                    const BYTE* pin = in + x * 4;
                    // count is zero only when the image is one pixel wide or one pixel tall; those
                    // pixels turn black.
                    if (count == 0)
                    {
                        p[0] = p[1] = p[2] = 0;
                        continue;
                    }
                    // The average of unit normals is not renormalised here, so its length can be
                    // below one.
                    const float inv = 1.0f / count;
                    const CVector3f n(sum.x * inv, sum.y * inv, sum.z * inv);
                    if (n.z < 0)
                    {
                        p[0] = p[1] = p[2] = 0;
                        continue;
                    }
                    float c[3];
                    const float px = static_cast<float>(x), py = static_cast<float>(y);
                    const CVector3f v = lighting::ToEye(eyeX, eyeY, px, py);
                    if (reflect)
                    {
                        // The input's own colour as 0 to 255 values, in R, G, B order.
                        const float rgb[3] = {pin[2] * 1.0f, pin[1] * 1.0f, pin[0] * 1.0f};
                        CVector3f nn = n;
                        nn.Normalize();
                        // rm = 2(n·v)n − v is the view vector mirrored about the normal.
                        const float nv2 = 2 * nn.Dot(v);
                        CVector3f rm(nn.x * nv2 - v.x, nn.y * nv2 - v.y, nn.z * nv2 - v.z);
                        rm.Normalize();
                        // theta is the angle from the −y axis, 0 to π; times 1/π it gives mv from
                        // 0 to 1.
                        const float theta = std::acos(-rm.y);
                        const float mv = theta * 0.31830987f;
                        float mu = 0;
                        // At mv of 0 or 1, sin(theta) is zero, so the division is skipped and mu
                        // stays 0.
                        if (mv != 0 && mv != 1)
                            mu = std::acos(std::clamp(rm.x / std::sin(theta), -1.0f, 1.0f)) * 0.31830987f;
                        // Coordinates are scaled about the map's centre by 1/s: s = 0.5 and mu =
                        // 0.75 give 1.0 × w, clamped to w − 1.
                        const float tx = std::clamp(static_cast<float>((mu - 0.5) * (1 / s) + 0.5) * w, 0.0f,
                                                    static_cast<float>(w - 1));
                        const float ty = std::clamp(static_cast<float>((mv - 0.5) * (1 / s) + 0.5) * h, 0.0f,
                                                    static_cast<float>(h - 1));
                        float mapped[3];
                        ReadMap(*map, tx, ty, mapped);
                        // Reflectivity 0.5 with map 200 and input 100 gives 150, then 150 / 255.
                        for (int i = 0; i < 3; ++i)
                            c[i] = static_cast<float>(static_cast<int>(mapped[i] * reflectivity +
                                                                       rgb[i] * (1 - reflectivity))) /
                                   255.0f;
                    }
                    else
                        lighting::LoadRGB(pin, c);
                    float result[3] = {material.ka * c[0], material.ka * c[1], material.ka * c[2]};
                    // A surface facing away from the light keeps only the ambient term.
                    const float dd = n.Dot(ln);
                    if (dd >= 0)
                        lighting::AddLight(result, c, material, dd, lighting::Specular(n, dd, ln, v),
                                           lightColor);
                    lighting::StoreBGR(p, result);
                }
                // The old row becomes below and the old above becomes row, while the old below's
                // storage is refilled as the next above.
                std::swap(below, row);
                std::swap(row, above);
            }
        });
    return 1;
}
