#pragma once
// What the B, G and R bytes of a CQuickBitmap hold (its m_nColorModel tag).

enum
{
    COLORMODEL_RGB = 0,
    COLORMODEL_HSL = 1,
    COLORMODEL_HSV = 2,
    COLORMODEL_LAB = 3,
    COLORMODEL_CMYK = 4
};
