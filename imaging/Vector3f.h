#pragma once
// A three-float vector for light positions, directions and colours.

class CVector3f
{
public:
    CVector3f() = default;
    CVector3f(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    virtual ~CVector3f() = default;
    CVector3f(const CVector3f&) = default;
    CVector3f& operator=(const CVector3f&) = default;

    // Components below low (or NaN) become low, above high become high.
    void Clamp(float low, float high);
    // this = a x b.
    void Cross(const CVector3f& a, const CVector3f& b);
    float Dot(const CVector3f& v) const;
    // Scales to unit length and returns the old length; a zero vector stays as it is.
    float Normalize();

    float x = 0;
    float y = 0;
    float z = 0;
};
