#pragma once
// One point or spot light of the light studio: the user's settings, their project
// record, and the position, direction and colour in pixel space for a render.

#include "imaging/Vector3f.h"
#include "platform/base/Types.h"

class CArchive;

class CLight
{
public:
    CLight() = default;
    virtual ~CLight() = default;

    // Type, size, intensity, colour, position, cone angle, focus and a zero byte.
    // The direction angle is not stored: a loaded light keeps its own.
    void Serialize(CArchive& ar);

    // Computes position, direction, colour and cosine of the cone for an image of
    // imageWidth x imageHeight that shows the crop (fractions of the full image) of
    // a fullWidth x fullHeight image at `scale`.
    void Prepare(int fullWidth, int fullHeight, double cropLeft, double cropTop, double cropRight,
                 double cropBottom, int imageWidth, int imageHeight, double scale);

    int m_nType = 0; // 2 point light, 3 spot light
    CVector3f m_vPosition;
    CVector3f m_vDirection;
    CVector3f m_vColor;
    COLORREF m_crColor = 0xFFFFFF;
    float m_fIntensity = 1.0f;
    float m_fAngle = 3.14159265f / 2;
    float m_fFocus = 0.2f;
    float m_fPosX = 0.5f;
    float m_fPosY = 0.5f;
    float m_fConeAngle = 0.8727f;
    float m_fCosCone = 0;
    float m_fSize = 0.1f;
};
