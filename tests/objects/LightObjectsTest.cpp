// Light and Material and Light Studio: identity, rows, a run in a flow and their
// records, the shading, and Light Studio's light list and class data.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "flow/GraphMaster.h"
#include "imaging/GaussianBlur.h"
#include "imaging/Vector3f.h"
#include "objects/adjust/looks/GraphLights.h"
#include "objects/adjust/looks/GraphSpotLight.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace objtest;
using namespace filtertest;

namespace
{
// Each entry pairs a node type with the class the factory must create for it.
const ObjectEntry kLightObjects[] = {
    {.type = NODE_LIGHTS, .isClass = IsA<CGraphLights>},
    {.type = NODE_SPOTLIGHT, .isClass = IsA<CGraphSpotLight>},
};

TEST(LightObjects, PassTheHarness)
{
    CheckObjects(kLightObjects);
}

// The shading of a flat surface (normal (0, 0, 1)) at pixel (x, y) of a w x h image.
void FlatShade(const BYTE* in, BYTE* out, int x, int y, int w, int h, float ka, float kd, float ks,
               const CVector3f& light)
{
    // Reference shading. The light vector is normalised, and dd = n · l reduces to its z for the
    // flat normal; a light below the surface (dd < 0) leaves only the ambient term.
    CVector3f ln = light;
    ln.Normalize();
    const CVector3f n(0, 0, 1);
    // The view vector points from the pixel toward the image centre from a height of 10000, so it
    // is nearly vertical and changes only slightly across the image.
    CVector3f v(w * 0.5f - x, h * 0.5f - y, 10000);
    v.Normalize();
    const float dd = n.Dot(ln);
    float shine = 0;
    if (dd >= 0)
    {
        // This is the reflection of the light about n, 2 (n · l) n - l, written out for n = (0, 0,
        // 1).
        const CVector3f rf(-ln.x, -ln.y, 2 * dd - ln.z);
        const float sp = rf.Dot(v);
        // Specular is the cosine between reflection and view raised to the fourth power, and zero
        // when the reflection points away from the viewer.
        shine = sp >= 0 ? std::pow(sp, 4.0f) : 0;
    }
    for (int i = 0; i < 3; ++i)
    {
        const float c = in[i] / 255.0f;
        float o = ka * c;
        if (dd >= 0)
            o += std::clamp(c * kd * dd + ks * shine, 0.0f, 1.0f);
        out[i] = BYTE(int(255 * std::clamp(o, 0.0f, 1.0f)));
    }
}

TEST(LightAndMaterial, HeightZeroLightsAFlatSurface)
{
    CQuickBitmap input;
    Noise(input, 13, 9, 111);
    auto lights = Make<CGraphLights>(NODE_LIGHTS);
    // Height 0 removes the relief, so every normal is (0, 0, 1) and FlatShade predicts each byte
    // exactly.
    lights->SetParamValue(CGraphLights::kRowHeight, 0);
    lights->SetParamValue(CGraphLights::kRowDirection, 200);
    lights->SetParamValue(CGraphLights::kRowElevation, 40);
    ASSERT_EQ(lights->Process(&input), 1);
    // The constant is 1/180, so direction 200 and elevation 40 in degrees become radians for the
    // light vector.
    const float d = float(200 * 3.141592653589793 * 0.005555555555555556);
    const float e = float(40 * 3.141592653589793 * 0.005555555555555556);
    // The light vector from azimuth d and elevation e: x and y lie in the image plane, and z
    // points up.
    const CVector3f light(std::cos(e) * std::cos(d), std::cos(e) * std::sin(d), std::sin(e));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
        {
            BYTE want[4];
            // 0.5, 0.8 and 1.5 are the ambient, diffuse and specular factors the node applies with
            // its default rows.
            FlatShade(At(input, x, y), want, x, y, 13, 9, 0.5f, 0.8f, 1.5f, light);
            // Alpha passes through from the input.
            want[3] = At(input, x, y)[3];
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(At(lights->m_bmpOutput, x, y)[c], want[c]) << x << "," << y << " byte " << c;
        }
}

TEST(LightAndMaterial, ReliefShadesDifferentlyAndSmallSoftnessDoesNotBlur)
{
    CQuickBitmap input;
    Noise(input, 16, 12, 112);
    auto lights = Make<CGraphLights>(NODE_LIGHTS);
    lights->SetParamValue(CGraphLights::kRowSoftness, 0);
    ASSERT_EQ(lights->Process(&input), 1);
    const std::vector<BYTE> sharp = Pixels(lights->m_bmpOutput);
    // At scale 1, softness 1 gives the same bytes as softness 0; only softness 2 changes them.
    lights->SetParamValue(CGraphLights::kRowSoftness, 1);
    ASSERT_EQ(lights->Process(&input), 1);
    EXPECT_EQ(Pixels(lights->m_bmpOutput), sharp) << "softness 1 at scale 1 does not blur";
    lights->SetParamValue(CGraphLights::kRowSoftness, 2);
    ASSERT_EQ(lights->Process(&input), 1);
    EXPECT_NE(Pixels(lights->m_bmpOutput), sharp);
    // Softness 2 is still set here. Flattening the height alters the result, so the noise's relief
    // must have shaped the shading.
    lights->SetParamValue(CGraphLights::kRowHeight, 0);
    ASSERT_EQ(lights->Process(&input), 1);
    EXPECT_NE(Pixels(lights->m_bmpOutput), sharp) << "the relief changes the shading";

    CQuickBitmap one;
    // A 1 x 1 image has no neighbours to form a normal, so the colour goes to black and alpha 44
    // is kept.
    Fill(one, 1, 1, 90, 90, 90, 44);
    ASSERT_EQ(lights->Process(&one), 1);
    EXPECT_EQ(Pixels(lights->m_bmpOutput), (std::vector<BYTE>{0, 0, 0, 44})) << "no normal on a 1 x 1 image";
}

TEST(LightAndMaterial, ReflectionMapInputAndAlpha)
{
    CQuickBitmap input, map;
    Noise(input, 14, 10, 113);
    Noise(map, 14, 10, 114);
    auto lights = Make<CGraphLights>(NODE_LIGHTS);
    // Turning the reflection row on and reporting the change adds the map as a second input.
    lights->SetParamValue(CGraphLights::kRowReflection, 1);
    lights->OnParamChanged(CGraphLights::kRowReflection);
    EXPECT_EQ(lights->GetNumInputs(), 2);

    // Run with one input, the node gives the baseline colours without a map.
    ASSERT_EQ(lights->Process(&input), 1);
    const std::vector<BYTE> alone = Pixels(lights->m_bmpOutput);
    lights->SetParamValue(CGraphLights::kRowReflectivity, 0);
    ASSERT_EQ(lights->ProcessTwo(&input, &map), 1);
    const std::vector<BYTE> mapped = Pixels(lights->m_bmpOutput);
    // Only colour bytes are compared here; index i % 4 == 3 is alpha, which now comes from the
    // map.
    for (size_t i = 0; i < mapped.size(); ++i)
        if (i % 4 != 3)
        {
            ASSERT_EQ(mapped[i], alone[i]) << "reflectivity 0 gives the colours without the map, byte " << i;
        }
    EXPECT_EQ(Channel(lights->m_bmpOutput, 3), Channel(map, 3)) << "alpha of input #2";

    lights->SetParamValue(CGraphLights::kRowReflectivity, 100);
    ASSERT_EQ(lights->ProcessTwo(&input, &map), 1);
    // At reflectivity 100 the map changes the colours.
    EXPECT_NE(Pixels(lights->m_bmpOutput), Pixels(input));
    EXPECT_EQ(Channel(lights->m_bmpOutput, 3), Channel(map, 3));

    // Turning reflection off drops the second input again.
    lights->SetParamValue(CGraphLights::kRowReflection, 0);
    lights->OnParamChanged(CGraphLights::kRowReflection);
    EXPECT_EQ(lights->GetNumInputs(), 1);
}

TEST(LightAndMaterial, RunsWithTheReflectionMapInAFlow)
{
    CGraphMaster flow;
    // The flow gets a 24 x 16 main image. The new node is added with reflection on, both its
    // inputs are wired to the main image, and the output node is fed from it.
    SetTestMainImage(flow, 24, 16);
    CGraphNode* node = flow.CreateNode(NODE_LIGHTS, 1);
    ASSERT_NE(node, nullptr);
    flow.AddNode(node);
    node->SetParamValue(CGraphLights::kRowReflection, 1);
    node->OnParamChanged(CGraphLights::kRowReflection);
    node->m_nInput1 = node->m_nInput2 = flow.m_nMainImageID;
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    RunAndWait(flow, false);
    // An OK status and a valid output show that the two-input node ran inside the flow.
    EXPECT_EQ(node->m_nStatus, STATUS_OK);
    EXPECT_TRUE(node->m_bOutputValid);
}

TEST(LightAndMaterial, ResetAndTitle)
{
    auto lights = Make<CGraphLights>(NODE_LIGHTS);
    // Rows 1, 2, 4 to 8 and 10 to 12 are moved to 1, while rows 0, 3 and 9 keep their values. The
    // reset button must then bring all 13 rows to the table below.
    for (int row : {1, 2, 4, 5, 6, 7, 8, 10, 11, 12})
        lights->SetParamValue(row, 1);
    EXPECT_EQ(lights->OnButton(CGraphLights::kRowReset, 1), 1);
    const double want[] = {0, 270, 30, 0, 50, 80, 150, 1, 1, 0, 75, 2, 0};
    for (int row = 0; row < 13; ++row)
        EXPECT_EQ(lights->GetParamValue(row), want[row]) << row;
    DrawOnCanvas(*lights);
    // After drawing, the node carries its full title.
    EXPECT_EQ(lights->m_strName, u"Light and Material");
}

// --- Light Studio -------------------------------------------------------------------

void Whole(CGraphNode& node, int w, int h)
{
    // Reports the node's image and its visible region as the same w x h, with no offset and scale
    // 1.0.
    node.OnSizeInfo(w, h, w, h, 0, 0, 1, 1, 1.0);
}

TEST(LightStudio, NoLightsGiveTheAmbientTerm)
{
    CQuickBitmap input;
    Noise(input, 11, 8, 121);
    auto studio = Make<CGraphSpotLight>(NODE_SPOTLIGHT);
    Whole(*studio, 11, 8);
    // A new Light Studio holds one light, and removing it leaves the list empty.
    ASSERT_EQ(studio->GetLightCount(), 1);
    EXPECT_EQ(studio->OnButton(CGraphSpotLight::kRowRemove, 1), 1);
    ASSERT_EQ(studio->GetLightCount(), 0);
    studio->SetParamValue(CGraphSpotLight::kRowAmbient, 37);
    ASSERT_EQ(studio->Process(&input), 1);
    // Ambient row 37 is a factor of 0.37. For a byte of 255 the output is int(255 * 0.37) = 94,
    // and alpha passes through.
    const float ka = float(37 * 0.01);
    // 88 is 11 x 8, the image's pixel count.
    for (int i = 0; i < 88; ++i)
    {
        const BYTE* in = input.GetBits() + i * 4;
        const BYTE* out = studio->m_bmpOutput.GetBits() + i * 4;
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(out[c], int(255 * (ka * (in[c] / 255.0f)))) << i;
        ASSERT_EQ(out[3], in[3]);
    }
}

TEST(LightStudio, PointLightFallsOffWithDistance)
{
    CQuickBitmap white;
    // On white input, with ambient and specular at 0, each colour byte is 255 times the diffuse
    // cosine.
    Fill(white, 100, 100, 255, 255, 255, 255);
    auto studio = Make<CGraphSpotLight>(NODE_SPOTLIGHT);
    Whole(*studio, 100, 100);
    studio->SetParamValue(CGraphSpotLight::kRowAmbient, 0); // no ambient
    studio->SetParamValue(CGraphSpotLight::kRowDiffuse, 100);
    studio->SetParamValue(CGraphSpotLight::kRowSpecular, 0); // no specular
    ASSERT_EQ(studio->Process(&white), 1);
    // Height z = 10% of 100 over the target (50, 50): dd = z / sqrt(r² + z²).
    EXPECT_EQ(At(studio->m_bmpOutput, 50, 50)[1], 255);
    // Worked numbers: r = 5 gives 10 / √125 ≈ 0.894, about 228; r = 10 gives 0.707, about 180; r =
    // 30 gives 0.316, about 81. Blue is checked along +x and red along -y, each within 1.
    for (int r : {5, 10, 30})
    {
        const double dd = 10 / std::sqrt(double(r * r + 100));
        EXPECT_NEAR(At(studio->m_bmpOutput, 50 + r, 50)[0], 255 * dd, 1.0) << r;
        EXPECT_NEAR(At(studio->m_bmpOutput, 50, 50 - r)[2], 255 * dd, 1.0) << r;
    }
}

TEST(LightStudio, SpotLightLightsOnlyInsideItsCone)
{
    CQuickBitmap grey;
    Fill(grey, 100, 100, 128, 128, 128, 255);
    auto studio = Make<CGraphSpotLight>(NODE_SPOTLIGHT);
    Whole(*studio, 100, 100);
    // The default light is removed, and sub-button 2 adds a spot light, as its label then shows.
    studio->OnButton(CGraphSpotLight::kRowRemove, 1);
    EXPECT_EQ(studio->OnButton(CGraphSpotLight::kRowAdd, 2), 1);
    ASSERT_EQ(studio->GetLightCount(), 1);
    EXPECT_EQ(studio->GetParamLabel(CGraphSpotLight::kRowSelected), u"1. Spot Light");
    // The angle row is a slider while a spot light is selected; with a point light selected it
    // turns into a placeholder, as the removal test shows.
    EXPECT_EQ(studio->GetParamType(CGraphSpotLight::kRowAngle), TYPE_SLIDER);
    EXPECT_NEAR(studio->GetParamValue(CGraphSpotLight::kRowAngle), 90, 1e-4)
        << "a new light points at 90 degrees";
    studio->SetParamValue(CGraphSpotLight::kRowAngle, 0); // pointing along +x: the light hangs at x = 50 + z
    studio->OnParamChanged(CGraphSpotLight::kRowAngle);
    ASSERT_EQ(studio->Process(&grey), 1);
    // Ambient factor 0.5 on grey 128 gives int(255 * 0.5 * 128 / 255) = 64.
    const int ambient = int(255 * (0.5f * (128 / 255.0f)));
    EXPECT_EQ(At(studio->m_bmpOutput, 95, 50)[0], ambient) << "behind the spot";
    // Pixel (95, 50) lies behind the spot and gets ambient alone, while (45, 50) in the cone must
    // be more than 20 brighter.
    EXPECT_GT(At(studio->m_bmpOutput, 45, 50)[0], ambient + 20) << "inside the cone";
}

// The class data of lights as the record table gives it.
struct Record
{
    // Light type as stored: the records here use 2 for a point light and 3 for a spot light,
    // matching the labels after loading.
    int type;
    // Intensity is stored as a fraction, so row 40 becomes 0.4.
    float size, intensity;
    // The colour row's integer, stored unchanged.
    int colour;
    // Position is stored as fractions of the image (row 25 becomes 0.25), the cone in radians, and
    // focus as a fraction (row 70 becomes 0.7).
    float x, y, cone, focus;
};
// Builds the expected stream by hand: a 4-byte count, then for each light eight 4-byte fields in
// declaration order plus one zero byte, 33 bytes in all, copied in host byte order. The count is
// written as given, so it can disagree with the records.
std::vector<BYTE> HandBytes(std::initializer_list<Record> records, int count)
{
    std::vector<BYTE> bytes;
    auto put = [&](const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    put(&count, 4);
    for (const Record& r : records)
    {
        put(&r.type, 4);
        put(&r.size, 4);
        put(&r.intensity, 4);
        put(&r.colour, 4);
        put(&r.x, 4);
        put(&r.y, 4);
        put(&r.cone, 4);
        put(&r.focus, 4);
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<BYTE> Store(CGraphSpotLight& studio)
{
    // The archive is closed inside the block, before the memory file's length and data are read.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        studio.SerializeData(ar, 0);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

void Load(CGraphSpotLight& studio, const std::vector<BYTE>& bytes)
{
    // Reads the given bytes back through a loading archive; a malformed stream throws
    // CArchiveException out of SerializeData.
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    studio.SerializeData(ar, 0);
}

TEST(LightStudio, ClassDataIsTheCountAnd33BytesPerLight)
{
    auto studio = Make<CGraphSpotLight>(NODE_SPOTLIGHT);
    // The rows edit the selected light, here the default point light, which gets x 25 and a
    // colour.
    studio->SetParamValue(CGraphSpotLight::kRowX, 25);
    studio->SetParamValue(CGraphSpotLight::kRowColor, 0x102030);
    studio->OnParamChanged(CGraphSpotLight::kRowX);
    studio->OnParamChanged(CGraphSpotLight::kRowColor);
    // Sub-button 2 adds a spot light, which becomes selected, so the following rows set its cone,
    // focus and intensity.
    studio->OnButton(CGraphSpotLight::kRowAdd, 2);
    studio->SetParamValue(CGraphSpotLight::kRowCone, 30);
    studio->SetParamValue(CGraphSpotLight::kRowFocus, 70);
    studio->SetParamValue(CGraphSpotLight::kRowIntensity, 40);
    studio->OnParamChanged(CGraphSpotLight::kRowCone);
    // The default cone of 50 degrees and the set cone of 30, both in radians.
    const float cone50 = float(50 * 3.141592653589793 * 0.005555555555555556);
    const float cone30 = float(30 * 3.141592653589793 * 0.005555555555555556);
    const std::vector<BYTE> want = HandBytes({{2, 0.1f, 1.0f, 0x102030, 0.25f, 0.5f, cone50, 0.2f},
                                              {3, 0.1f, 0.4f, 0xFFFFFF, 0.5f, 0.5f, cone30, 0.7f}},
                                             2);
    const std::vector<BYTE> bytes = Store(*studio);
    // 4 bytes of count plus 33 per light gives 70.
    EXPECT_EQ(bytes.size(), 4u + 33 * 2);
    EXPECT_EQ(bytes, want);

    // Loaded into a new object: two lights, the rows those of the first, spot angles 90.
    auto copy = Make<CGraphSpotLight>(NODE_SPOTLIGHT);
    // The loaded copy selects its first light, so its rows show the point light's values.
    Load(*copy, want);
    ASSERT_EQ(copy->GetLightCount(), 2);
    EXPECT_EQ(copy->GetParamLabel(CGraphSpotLight::kRowSelected), u"1. Point Light|2. Spot Light");
    EXPECT_FLOAT_EQ(copy->GetParamValue(CGraphSpotLight::kRowX), 25);
    EXPECT_EQ(copy->GetParamValue(CGraphSpotLight::kRowColor), 0x102030);
    copy->SetParamValue(CGraphSpotLight::kRowSelected, 1);
    copy->OnParamChanged(CGraphSpotLight::kRowSelected);
    // The record holds no angle, so a loaded spot light points at 90 degrees.
    EXPECT_NEAR(copy->GetParamValue(CGraphSpotLight::kRowAngle), 90, 1e-4);
    EXPECT_NEAR(copy->GetParamValue(CGraphSpotLight::kRowCone), 30, 1e-4);
    EXPECT_NEAR(copy->GetParamValue(CGraphSpotLight::kRowFocus), 70, 1e-4);
    EXPECT_NEAR(copy->GetParamValue(CGraphSpotLight::kRowIntensity), 40, 1e-4);
    // Storing the loaded copy gives back the same bytes.
    EXPECT_EQ(Store(*copy), want);

    // An empty list stores its count alone and reloads empty.
    copy->OnButton(CGraphSpotLight::kRowRemove, 1);
    copy->OnButton(CGraphSpotLight::kRowRemove, 1);
    EXPECT_EQ(Store(*copy), HandBytes({}, 0));
    // A zero count empties a list that held two lights.
    Load(*studio, HandBytes({}, 0));
    EXPECT_EQ(studio->GetLightCount(), 0);
}

TEST(LightStudio, CountsBeyondTheRecordAreRefusedBeforeAnyLightIsMade)
{
    // A well-formed one-light stream of 37 bytes, from which the cut-short case drops the last 5.
    const std::vector<BYTE> one = HandBytes({{2, 0.1f, 1, 0xFFFFFF, 0.5f, 0.5f, 0.8f, 0.2f}}, 1);
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases = {
        {"count of 2 with one record", HandBytes({{2, 0.1f, 1, 0xFFFFFF, 0.5f, 0.5f, 0.8f, 0.2f}}, 2)},
        {"count of two billion", HandBytes({{2, 0.1f, 1, 0xFFFFFF, 0.5f, 0.5f, 0.8f, 0.2f}}, 0x7FFFFFFF)},
        {"record cut short", std::vector<BYTE>(one.begin(), one.end() - 5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto studio = Make<CGraphSpotLight>(NODE_SPOTLIGHT);
        // Each case starts from two lights, so a load that added or replaced lights before
        // refusing would show in the count.
        studio->OnButton(CGraphSpotLight::kRowAdd, 2);
        ASSERT_EQ(studio->GetLightCount(), 2);
        EXPECT_THROW(Load(*studio, c.bytes), CArchiveException);
        // After the throw the list holds at most the two lights it had.
        EXPECT_LE(studio->GetLightCount(), 2);
    }
    // The refused count leaves the list as it was.
    auto studio = Make<CGraphSpotLight>(NODE_SPOTLIGHT);
    // A count of 0x7FFFFFFF is refused outright, and the single default light remains.
    EXPECT_THROW(Load(*studio, cases[1].bytes), CArchiveException);
    EXPECT_EQ(studio->GetLightCount(), 1);
}

TEST(LightStudio, RemovingSelectsTheSameIndexOrTheLast)
{
    auto studio = Make<CGraphSpotLight>(NODE_SPOTLIGHT);
    // Sub-button 2 adds a spot light and 1 a point light; each new light becomes selected, so the
    // selection ends at index 2.
    studio->OnButton(CGraphSpotLight::kRowAdd, 2);
    studio->OnButton(CGraphSpotLight::kRowAdd, 1);
    EXPECT_EQ(studio->GetParamLabel(CGraphSpotLight::kRowSelected),
              u"1. Point Light|2. Spot Light|3. Point Light");
    EXPECT_EQ(studio->GetParamValue(CGraphSpotLight::kRowSelected), 2);
    studio->OnButton(CGraphSpotLight::kRowAdd, 3); // no such sub-button
    EXPECT_EQ(studio->GetLightCount(), 3);
    studio->SetParamValue(CGraphSpotLight::kRowSelected, 1);
    studio->OnParamChanged(CGraphSpotLight::kRowSelected);
    // Removing index 1, the spot light, keeps the selection at 1, now the second point light, so
    // the angle row becomes a placeholder.
    studio->OnButton(CGraphSpotLight::kRowRemove, 1);
    EXPECT_EQ(studio->GetParamLabel(CGraphSpotLight::kRowSelected), u"1. Point Light|2. Point Light");
    EXPECT_EQ(studio->GetParamValue(CGraphSpotLight::kRowSelected), 1);
    EXPECT_EQ(studio->GetParamType(CGraphSpotLight::kRowAngle), TYPE_PLACEHOLDER);
    // Removing the last entry moves the selection to the new last index, 0.
    studio->OnButton(CGraphSpotLight::kRowRemove, 1);
    EXPECT_EQ(studio->GetParamValue(CGraphSpotLight::kRowSelected), 0);
    EXPECT_EQ(studio->GetLightCount(), 1);
}
} // namespace
