/*
 * Clamps, crosses, dots and normalises CVector3f values; all but Dot work in place on x, y and z.
 */
#include "imaging/Vector3f.h"

#include <cmath>
#include <initializer_list>

void CVector3f::Clamp(float low, float high)
{
    for (float* c : {&x, &y, &z})
    {
        if (!(*c >= low))
            *c = low;
        else if (*c > high)
            *c = high;
    }
}

void CVector3f::Cross(const CVector3f& a, const CVector3f& b)
{
    // The products go into locals before any member is written, so a or b may be this vector
    // itself.
    const float cx = a.y * b.z - a.z * b.y;
    const float cy = a.z * b.x - a.x * b.z;
    const float cz = a.x * b.y - a.y * b.x;
    x = cx;
    y = cy;
    z = cz;
}

float CVector3f::Dot(const CVector3f& v) const
{
    return v.y * y + v.x * x + v.z * z;
}

float CVector3f::Normalize()
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0)
        return 0;
    const float inv = 1 / length;
    x *= inv;
    y *= inv;
    z *= inv;
    return length;
}
