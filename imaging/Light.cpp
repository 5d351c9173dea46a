#include "imaging/Light.h"

#include "platform/files/Archive.h"

#include <algorithm>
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
        DWORD color = 0;
        BYTE reserved = 0;
        ar >> m_nType >> m_fSize >> m_fIntensity >> color >> m_fPosX >> m_fPosY >> m_fConeAngle >> m_fFocus >>
            reserved;
        m_crColor = color;
    }
}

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

    const int targetX = static_cast<int>(static_cast<float>(fullWidth) * m_fPosX);
    const int targetY = static_cast<int>(static_cast<float>(fullHeight) * m_fPosY);
    const int left = static_cast<int>(fullWidth * cropLeft);
    const int bottom = static_cast<int>((1 - cropBottom) * fullHeight);
    const double x = static_cast<int>(targetX * scale - left * scale) + c * z;
    const double y = static_cast<int>(targetY * scale - bottom * scale) + s * z;
    m_vPosition = CVector3f(static_cast<float>(x), static_cast<float>(y), z);

    const float inv = 1.0f / 255;
    m_vColor = CVector3f(GetRValue(m_crColor) * inv * m_fIntensity, GetGValue(m_crColor) * inv * m_fIntensity,
                         GetBValue(m_crColor) * inv * m_fIntensity);
    m_fCosCone = std::cos(m_fConeAngle);
}
