#pragma once
// A two-axis value drawn inside a row of the parameter editor, without a
// window of its own: a lit sphere whose highlight follows the value (a light
// direction) or a flat pad with a cross-hair and a knob at the value. The
// editor makes one on the stack while it paints the row, configures it and
// calls Render (or SetBitmapSize, SetValue and Draw).

#include "platform/base/Types.h"
#include "platform/gdi/DC.h"

class CBlackXYSliderInline
{
public:
    static constexpr int kMaxMarkers = 10;

    struct Marker
    {
        int x;
        int y;
        COLORREF colour;
    };

    CBlackXYSliderInline();
    virtual ~CBlackXYSliderInline();
    CBlackXYSliderInline(const CBlackXYSliderInline&) = delete;
    CBlackXYSliderInline& operator=(const CBlackXYSliderInline&) = delete;

    // A source of the ground colours; ignored once there are ten.
    void AddMarker(int x, int y, COLORREF colour);
    void SetBitmapSize(int width, int height);
    // Clamps to the ranges, stores and renders at the render size.
    void SetValue(int x, int y);
    // The frame and the picture (12 pixels smaller) inside x, y, width, height.
    void Draw(CDC* dc, int x, int y, int width, int height);
    // The row's whole job: render at the rectangle's size and draw there.
    void Render(CDC* dc, const RECT& rect);

    // The ground colour at (x, y) on 0..255 scales, mixed from the markers by
    // distance; the base colour without markers.
    COLORREF MarkerColour(int x, int y) const;
    // The colour the value takes with colour-from-position: red near the
    // bottom-left, green near the top middle, blue near the bottom-right.
    static COLORREF PositionColour(int x, int y);

    int m_bSphere = 1;
    int m_bShowPicture = 1;
    int m_bCrossHair = 1;
    COLORREF m_crDiffuse = RGB(151, 70, 70);
    COLORREF m_crSpecular = RGB(255, 255, 255);
    COLORREF m_crBase = RGB(16, 17, 20);
    Marker m_Markers[kMaxMarkers]{};
    int m_nMarkers = 0;
    int m_bColorFromPosition = 0;
    int m_nMinX = 0;
    int m_nMaxX = 255;
    int m_nMinY = 0;
    int m_nMaxY = 255;
    int m_nX = 128;
    int m_nY = 128;
    double m_dDiffuse = 0.6;
    double m_dSpecular = 0.7;
    BITMAPINFOHEADER m_bmiHeader{};
    BYTE* m_pPixels = nullptr; // B, G, R, 0; rows bottom-up
    BYTE* m_pColourMap = nullptr; // R, G, B; rows top-down
    int m_nMapWidth = 0;
    int m_nMapHeight = 0;
    int m_nRenderWidth = 100;
    int m_nRenderHeight = 100;
    RECT m_rcLast{};

private:
    void RenderPicture();
    void FreePicture();
    // One shaded colour for the surface normal (nx, ny, nz) on a ground colour.
    void Shade(float nx, float ny, float nz, const BYTE ground[3], BYTE out[3]) const;
};
