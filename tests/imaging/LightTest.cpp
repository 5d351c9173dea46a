/*
 * Tests a light record. It covers the serialized byte layout, refusal of short or non-finite
 * records, and Prepare. Prepare turns the stored relative position, size, colour, intensity and
 * cone into pixel-space position, direction and colour vectors for a given image, crop, preview
 * size and scale. Store and Load pass a light through an in-memory archive, so the raw bytes can
 * be inspected or changed between them. The small vector type that Prepare uses is checked at the
 * end.
 */
#include "imaging/Light.h"

#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The archive is closed inside its own scope, so every written byte is in the file before it is
// copied out.
std::vector<BYTE> Store(CLight& light)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        light.Serialize(ar);
        ar.Close();
    }
    const BYTE* data = file.GetData();
    return std::vector<BYTE>(data, data + file.GetLength());
}

// Takes the bytes by value so the memory file reads a buffer that lives through the whole load. A
// short or bad record makes Serialize raise CArchiveException.
void Load(CLight& light, std::vector<BYTE> bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    light.Serialize(ar);
}
} // namespace

TEST(Light, RecordLayoutAndRoundTrip)
{
    CLight fresh;
    const auto bytes = Store(fresh);
    // The record is eight four-byte fields and then one byte. Type is at 0, size at 4, intensity
    // at 8, colour at 12, position x and y at 16 and 20, cone at 24, focus at 28, and the final
    // byte at 32.
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 1);
    int type;
    float size;
    DWORD color;
    std::memcpy(&type, &bytes[0], 4);
    std::memcpy(&size, &bytes[4], 4);
    std::memcpy(&color, &bytes[12], 4);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(size, 0.1f);
    EXPECT_EQ(color, 0xFFFFFFu);
    EXPECT_EQ(bytes.back(), 0);

    CLight custom;
    custom.m_nType = 3;
    custom.m_fSize = 0.3f;
    custom.m_fIntensity = 2.5f;
    custom.m_crColor = RGB(10, 20, 30);
    custom.m_fPosX = 0.25f;
    custom.m_fPosY = 0.75f;
    custom.m_fConeAngle = 0.5f;
    custom.m_fFocus = 0.9f;
    custom.m_fAngle = 1.0f;
    CLight loaded;
    Load(loaded, Store(custom));
    EXPECT_EQ(loaded.m_nType, 3);
    EXPECT_EQ(loaded.m_fSize, 0.3f);
    EXPECT_EQ(loaded.m_fIntensity, 2.5f);
    EXPECT_EQ(loaded.m_crColor, RGB(10, 20, 30));
    EXPECT_EQ(loaded.m_fPosX, 0.25f);
    EXPECT_EQ(loaded.m_fPosY, 0.75f);
    EXPECT_EQ(loaded.m_fConeAngle, 0.5f);
    EXPECT_EQ(loaded.m_fFocus, 0.9f);
    EXPECT_FLOAT_EQ(loaded.m_fAngle, 3.14159265f / 2); // the angle is not stored

    // A default record loads back the constructor values of the fields the custom light had
    // changed.
    CLight defaults;
    Load(defaults, Store(fresh));
    EXPECT_EQ(defaults.m_fConeAngle, 0.8727f);
    EXPECT_EQ(defaults.m_fFocus, 0.2f);
    EXPECT_EQ(defaults.m_fIntensity, 1.0f);
}

TEST(Light, TruncatedRecordRaises)
{
    CLight light;
    auto bytes = Store(light);
    // Ten bytes end inside the colour field.
    bytes.resize(10);
    EXPECT_THROW(Load(light, bytes), CArchiveException);
}

TEST(Light, RecordWithNonFiniteValueIsRefusedAndLeavesTheLight)
{
    // Offsets of the six floats: size, intensity, position x and y, cone, focus.
    const size_t floats[] = {4, 8, 16, 20, 24, 28};
    for (size_t at : floats)
        for (float bad : {INFINITY, -INFINITY, NAN})
        {
            CLight source;
            source.m_nType = 2;
            auto bytes = Store(source);
            // Each float slot in turn gets an infinity or a NaN. The load must throw before
            // assigning anything, so the target keeps type 0 rather than the stored 2, and keeps
            // its own x position.
            std::memcpy(bytes.data() + at, &bad, sizeof bad);
            CLight target;
            target.m_fPosX = 0.25f;
            EXPECT_THROW(Load(target, bytes), CArchiveException) << "float at " << at << " = " << bad;
            EXPECT_EQ(target.m_nType, 0) << at;
            EXPECT_EQ(target.m_fPosX, 0.25f) << at;
        }
}

// Relative positions of plus and minus 1e30 give pixel positions far beyond int. The test expects
// them pinned to INT_MAX and INT_MIN.
TEST(Light, PositionFarOutsideTheImageStaysAtTheEndOfTheRange)
{
    CLight light;
    light.m_nType = 2;
    light.m_fPosX = 1.0e30f;
    light.m_fPosY = -1.0e30f;
    light.Prepare(1000, 500, 0, 0, 1, 1, 1000, 500, 1.0);
    EXPECT_EQ(light.m_vPosition.x, float(INT_MAX));
    EXPECT_EQ(light.m_vPosition.y, float(INT_MIN));
}

TEST(Light, PreparePointAndSpot)
{
    CLight point;
    point.m_nType = 2;
    point.m_crColor = RGB(255, 0, 51);
    point.m_fIntensity = 2;
    // The default position is the centre, (500, 250). Height z is size 0.1 times the larger side
    // 1000, which gives 100. Colour is intensity times each byte over 255, so the byte 51 gives 2
    // * 51 / 255 = 0.4.
    point.Prepare(1000, 500, 0, 0, 1, 1, 1000, 500, 1.0);
    EXPECT_EQ(point.m_vPosition.x, 500);
    EXPECT_EQ(point.m_vPosition.y, 250);
    EXPECT_FLOAT_EQ(point.m_vPosition.z, 100);
    EXPECT_EQ(point.m_vDirection.x, 0);
    EXPECT_EQ(point.m_vDirection.y, 0);
    EXPECT_EQ(point.m_vDirection.z, 1);
    EXPECT_FLOAT_EQ(point.m_vColor.x, 2);
    EXPECT_FLOAT_EQ(point.m_vColor.y, 0);
    EXPECT_FLOAT_EQ(point.m_vColor.z, 0.4f);
    EXPECT_FLOAT_EQ(point.m_fCosCone, std::cos(0.8727f));

    CLight spot;
    spot.m_nType = 3;
    spot.m_fAngle = 0;
    // With angle 0, the spot is expected to move 100 along x (its height) to 600, and to aim with
    // equal x and z parts.
    spot.Prepare(1000, 500, 0, 0, 1, 1, 1000, 500, 1.0);
    EXPECT_FLOAT_EQ(spot.m_vPosition.x, 600);
    EXPECT_FLOAT_EQ(spot.m_vPosition.y, 250);
    EXPECT_NEAR(spot.m_vDirection.x, 0.7071f, 1e-4);
    EXPECT_EQ(spot.m_vDirection.y, 0);
    EXPECT_NEAR(spot.m_vDirection.z, 0.7071f, 1e-4);
}

TEST(Light, PrepareWithCropAndScale)
{
    // Crop to the right half and the top half (bottom edge 0.5 from the first row),
    // preview at half scale of a 1000 x 800 image.
    CLight light;
    light.m_fPosX = 0.75f;
    light.m_fPosY = 0.25f;
    light.Prepare(1000, 800, 0.5, 0, 1, 0.5, 250, 200, 0.5);
    // r = 1 / 0.5 = 2; z = 0.1 * 250 * 2.
    EXPECT_FLOAT_EQ(light.m_vPosition.z, 50);
    EXPECT_EQ(light.m_vPosition.x, 125);  // (750 - 500) * 0.5
    EXPECT_EQ(light.m_vPosition.y, -100); // (200 - 400) * 0.5
}

TEST(Light, HeightIsFormedInDouble)
{
    // size * larger side * zoom in double, stored as float once: forming the first
    // product in single precision would give 1.42857146 here instead of 1.42857134.
    CLight light;
    light.m_fSize = 0.01f;
    const double cropLeft = 0.2, cropRight = 0.9;
    light.Prepare(100, 80, cropLeft, 0, cropRight, 1, 100, 80, 1.0);
    const float expected =
        static_cast<float>(static_cast<double>(0.01f) * 100 * (1 / (cropRight - cropLeft)));
    EXPECT_EQ(light.m_vPosition.z, expected);
    EXPECT_NE(light.m_vPosition.z, static_cast<float>(0.01f * 100 * (1 / (cropRight - cropLeft))));
}

TEST(Vector3f, Operations)
{
    CVector3f v(-1, 0.5f, 2);
    // Clamp pins each component into the range, and a NaN component ends at the lower bound.
    v.Clamp(0, 1);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0.5f);
    EXPECT_EQ(v.z, 1);
    CVector3f n(std::nanf(""), 0, 0);
    n.Clamp(0, 1);
    EXPECT_EQ(n.x, 0);

    CVector3f c;
    c.Cross(CVector3f(1, 0, 0), CVector3f(0, 1, 0));
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, 1);
    // 4 + 10 + 18 = 32.
    EXPECT_EQ(CVector3f(1, 2, 3).Dot(CVector3f(4, 5, 6)), 32);

    CVector3f u(3, 0, 4);
    // Normalize returns the former length, 5 for (3, 0, 4). A zero vector returns 0 and stays
    // zero.
    EXPECT_EQ(u.Normalize(), 5);
    EXPECT_FLOAT_EQ(u.x, 0.6f);
    EXPECT_FLOAT_EQ(u.z, 0.8f);
    CVector3f zero;
    EXPECT_EQ(zero.Normalize(), 0);
    EXPECT_EQ(zero.x, 0);
}
