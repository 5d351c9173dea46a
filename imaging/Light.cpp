#include "imaging/Light.h"

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"

#include <algorithm>
#include <climits>
#include <cmath>

void CLight::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_nType << m_fSize << m_fIntensity << static_cast<DWORD>(m_crColor) << m_fPosX << m_fPosY
           << m_fConeAngle << m_fFocus << static_cast<BYTE>(0);
    }
    else
    {
        int type = 0;
        float size = 0, intensity = 0, posX = 0, posY = 0, cone = 0, focus = 0;
        DWORD color = 0;
        BYTE reserved = 0;
        ar >> type >> size >> intensity >> color >> posX >> posY >> cone >> focus >> reserved;
        // A damaged record's infinities and not-a-numbers would reach integer pixel
        // positions; the record is refused and the light left as it was.
        for (float v : {size, intensity, posX, posY, cone, focus})
            if (!std::isfinite(v))
                AfxThrowArchiveException(CArchiveException::badSchema);
        m_nType = type;
        m_fSize = size;
        m_fIntensity = intensity;
        m_crColor = color;
        m_fPosX = posX;
        m_fPosY = posY;
        m_fConeAngle = cone;
        m_fFocus = focus;
    }
}

namespace
{
// int() of a value that may lie beyond the int range (a light far outside the image):
// truncated as int() does, and held at the ends of the range.
int TruncToInt(double v)
{
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT_MIN;
    if (!(v < 2147483648.0))
        return INT_MAX;
    return static_cast<int>(v);
}
} // namespace

void CLight::Prepare(int fullWidth, int fullHeight, double cropLeft, double cropTop, double cropRight,
                     double cropBottom, int imageWidth, int imageHeight, double scale)
{
    double c = 0, s = 0;
    if (m_nType == 3)
    {
        c = std::cos(m_fAngle);
        s = std::sin(m_fAngle);
    }
    m_vDirection = CVector3f(static_cast<float>(c), static_cast<float>(s), 1);
    m_vDirection.Normalize();

    const bool fullCrop = cropLeft == 0 && cropTop == 0 && cropRight == 1 && cropBottom == 1;
    const double r = (!fullCrop && cropRight > cropLeft) ? 1 / (cropRight - cropLeft) : 1;
    // Formed in double and only then stored as float.
    const float z = static_cast<float>(static_cast<double>(m_fSize) * std::max(imageWidth, imageHeight) * r);

    const int targetX = TruncToInt(static_cast<float>(fullWidth) * m_fPosX);
    const int targetY = TruncToInt(static_cast<float>(fullHeight) * m_fPosY);
    const int left = TruncToInt(fullWidth * cropLeft);
    const int bottom = TruncToInt((1 - cropBottom) * fullHeight);
    const double x = TruncToInt(targetX * scale - left * scale) + c * z;
    const double y = TruncToInt(targetY * scale - bottom * scale) + s * z;
    m_vPosition = CVector3f(static_cast<float>(x), static_cast<float>(y), z);

    const float inv = 1.0f / 255;
    m_vColor = CVector3f(GetRValue(m_crColor) * inv * m_fIntensity, GetGValue(m_crColor) * inv * m_fIntensity,
                         GetBValue(m_crColor) * inv * m_fIntensity);
    m_fCosCone = std::cos(m_fConeAngle);
}
