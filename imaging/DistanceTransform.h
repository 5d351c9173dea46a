#pragma once
// CDistanceTransform: Euclidean distance from every pixel of an 8-bit plane to the
// nearest site (a pixel on one side of a threshold), found by propagating the nearest
// site's coordinates in two raster passes, and written as grey values into the B, G, R
// bytes of a 32-bit image of the plane's size. Pixels of the outer border are never
// sites and take their inner neighbours' values when written.

#include "platform/base/Types.h"

class CQuickBitmap;
class CQuickBitmap8;

class CDistanceTransform
{
public:
    CDistanceTransform();
    ~CDistanceTransform();
    CDistanceTransform(const CDistanceTransform&) = delete;
    CDistanceTransform& operator=(const CDistanceTransform&) = delete;

    // Keeps the plane (not owned) and allocates the arrays for its size.
    void SetSource(CQuickBitmap8* plane, BYTE threshold);
    // Sites are the interior pixels below the threshold, or at or above it when inverted.
    void Compute(bool invert);
    // Mode 0: distance over 0..255; 1: 128 + distance over 0..127; 2: as 1, but a pixel
    // whose value would be 128 or less keeps its byte 0, others get 255 - value.
    void WriteTo(CQuickBitmap* image, int mode);

    float GetMaxDistance() const { return m_fMaxDistance; }
    int GetSiteCount() const { return m_nSiteCount; }

private:
    BYTE m_nThreshold;
    CQuickBitmap8* m_pSource;
    float m_fMaxDistance;
    int m_nSiteCount;
    int m_nWidth;
    int m_nHeight;
    int m_nNoSite;
    int* m_pNearestSite; // x * 65536 + y, or m_nNoSite
    float* m_pDistance;  // squared distances
};
