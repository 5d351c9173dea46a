#pragma once
// The shading both lighting objects share: colours as fractions, an ambient term
// plus per-light diffuse and specular terms each clamped to [0, 1], shininess 4,
// the eye over the image centre at height 10000, results truncated to bytes.

#include "imaging/Vector3f.h"
#include "platform/base/Types.h"

#include <algorithm>
#include <cmath>

namespace lighting
{
inline constexpr float kShininess = 4.0f;
inline constexpr float kEyeHeight = 10000.0f;

// The material: ambient, diffuse and specular factors.
struct Material
{
    float ka = 0, kd = 0, ks = 0;
};

// Not-a-number (a light on the surface itself) counts as 0.
inline float Clamp01(float v)
{
    return !(v > 0) ? 0 : (v > 1 ? 1 : v);
}

// out += per channel clamp(c x kd x dd x colour + ks x shine x colour) (the specular
// colour is white). With a white light this is c x kd x dd + ks x shine.
inline void AddLight(float out[3], const float c[3], const Material& m, float dd, float shine,
                     const CVector3f& colour)
{
    const float col[3] = {colour.x, colour.y, colour.z};
    for (int i = 0; i < 3; ++i)
        out[i] += Clamp01(c[i] * m.kd * dd * col[i] + m.ks * shine * col[i]);
}

// The specular power of the reflection Rf = N x 2 dd - L seen along V.
inline float Specular(const CVector3f& n, float dd, const CVector3f& l, const CVector3f& v)
{
    const CVector3f rf(n.x * (2 * dd) - l.x, n.y * (2 * dd) - l.y, n.z * (2 * dd) - l.z);
    const float sp = rf.Dot(v);
    return sp >= 0 ? std::pow(sp, kShininess) : 0.0f;
}

// The unit vector from P = (x, y, 0) to the eye.
inline CVector3f ToEye(float eyeX, float eyeY, float x, float y)
{
    CVector3f v(eyeX - x, eyeY - y, kEyeHeight);
    v.Normalize();
    return v;
}

// B, G, R bytes of out (R, G, B fractions) clamped to [0, 1].
inline void StoreBGR(BYTE* p, const float out[3])
{
    p[2] = static_cast<BYTE>(static_cast<int>(255 * Clamp01(out[0])));
    p[1] = static_cast<BYTE>(static_cast<int>(255 * Clamp01(out[1])));
    p[0] = static_cast<BYTE>(static_cast<int>(255 * Clamp01(out[2])));
}

// R, G, B fractions of a B, G, R pixel.
inline void LoadRGB(const BYTE* p, float c[3])
{
    c[0] = p[2] / 255.0f;
    c[1] = p[1] / 255.0f;
    c[2] = p[0] / 255.0f;
}
} // namespace lighting
