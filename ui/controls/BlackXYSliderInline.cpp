/*
 * Renders a two-axis value as a 32-bit picture and draws it inside a grey frame. RenderPicture
 * shades either a lit sphere or a flat, checkered pad, with the light direction taken from the
 * value. The ground colour under the light is the base colour or a per-pixel map mixed from the
 * markers. The pixel buffer and the colour map are sized to the render size less 12 and rebuilt
 * only when that size changes. The map is built only along with a new buffer, so markers added
 * afterwards show only after a resize. Draw copies the buffer to the device and, for the pad, adds
 * the cross-hair and knob; Render runs SetBitmapSize, RenderPicture and Draw in that order.
 */
#include "ui/controls/BlackXYSliderInline.h"

#include "platform/base/Exceptions.h"
#include "platform/gdi/Win32Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The value range spans 100 degrees of light direction.
constexpr float kPadLightSpan = 1.745329252f;

// Where v lies in lo..hi as a fraction; an empty range counts as one step.
float PadFraction(int v, int lo, int hi)
{
    // Example: lo 0, hi 255, v 128 gives 0.502; with lo == hi the result is v − lo, which is 0 at
    // v == lo.
    const int span = hi - lo == 0 ? 1 : hi - lo;
    return static_cast<float>(v - lo) / static_cast<float>(span);
}

int PadChannelFromDistance(double distance)
{
    // The distance is truncated first, so the channel is 255 minus whole pixels of distance: 100.7
    // gives 155. Distances of 255 or more give 0 or less, which the next line turns into 0.
    const double v = 255.0 * (1.0 - static_cast<double>(static_cast<int>(distance)) / 255.0);
    return v <= 0 ? 0 : static_cast<int>(v) & 0xFF;
}
} // namespace

CBlackXYSliderInline::CBlackXYSliderInline() = default;

CBlackXYSliderInline::~CBlackXYSliderInline()
{
    FreePicture();
}

void CBlackXYSliderInline::FreePicture()
{
    // Either pointer may be null here; std::free accepts that.
    std::free(m_pPixels);
    std::free(m_pColourMap);
    m_pPixels = nullptr;
    m_pColourMap = nullptr;
    m_nMapWidth = m_nMapHeight = 0;
    // Zeroing the header also zeroes biWidth and biHeight, so the next RenderPicture reallocates.
    m_bmiHeader = BITMAPINFOHEADER{};
}

void CBlackXYSliderInline::AddMarker(int x, int y, COLORREF colour)
{
    // This bound keeps MarkerColour's fixed-size distance array in range.
    if (m_nMarkers >= kMaxMarkers)
        return;
    m_Markers[m_nMarkers++] = Marker{x, y, colour};
}

void CBlackXYSliderInline::SetBitmapSize(int width, int height)
{
    // Only stored; the picture follows at the next RenderPicture.
    m_nRenderWidth = width;
    m_nRenderHeight = height;
}

void CBlackXYSliderInline::SetValue(int x, int y)
{
    // The upper bound is raised to the minimum when the range is inverted, so std::clamp never
    // gets hi below lo. With min 10 and max 5, every value becomes 10.
    m_nX = std::clamp(x, m_nMinX, std::max(m_nMinX, m_nMaxX));
    m_nY = std::clamp(y, m_nMinY, std::max(m_nMinY, m_nMaxY));
    RenderPicture();
}

COLORREF CBlackXYSliderInline::PositionColour(int x, int y)
{
    // Takes raw values on 0..255; points outside that square are clamped onto it.
    x = std::clamp(x, 0, 255);
    y = std::clamp(y, 0, 255);
    const auto distance = [&](int px, int py) { return std::hypot(double(x - px), double(y - py)); };
    // Each channel falls by one per pixel of distance from its own point: red from (0,255), green
    // from (127,0), blue from (255,255). At (0,255) this gives red 255, green 255 − 284 → 0 and
    // blue 255 − 255 = 0.
    return RGB(PadChannelFromDistance(distance(0, 255)), PadChannelFromDistance(distance(127, 0)),
               PadChannelFromDistance(distance(255, 255)));
}

COLORREF CBlackXYSliderInline::MarkerColour(int x, int y) const
{
    if (m_nMarkers == 0)
        return m_crBase;
    int distances[kMaxMarkers];
    int largest = 0;
    int sum = 0;
    for (int i = 0; i < m_nMarkers; ++i)
    {
        const double dx = x - m_Markers[i].x;
        const double dy = y - m_Markers[i].y;
        distances[i] = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        largest = std::max(largest, distances[i]);
        sum += distances[i];
    }
    int r = GetRValue(m_crBase);
    int g = GetGValue(m_crBase);
    int b = GetBValue(m_crBase);
    // Every marker on the point itself: nothing to weigh, the ground stays.
    if (sum > 0)
        for (int i = 0; i < m_nMarkers; ++i)
        {
            // The weight is how much nearer this marker is than the farthest one, so the farthest
            // adds nothing, and each share is divided by the sum of distances. Example: distances
            // 10 and 30 give weights 20 and 0 with sum 40, so the first marker adds half of each
            // of its channels to the base.
            const int weight = largest - distances[i];
            r += GetRValue(m_Markers[i].colour) * weight / sum;
            g += GetGValue(m_Markers[i].colour) * weight / sum;
            b += GetBValue(m_Markers[i].colour) * weight / sum;
        }
    // The base plus the shares can pass 255, so each channel is capped.
    return RGB(std::min(r, 255), std::min(g, 255), std::min(b, 255));
}

void CBlackXYSliderInline::Shade(float nx, float ny, float nz, const BYTE ground[3], BYTE out[3]) const
{
    // The x fraction is centred and scaled, so 0..1 becomes about ±0.87 radians (±50°). For y the
    // fraction is flipped and the sign of ly negated, so a larger y moves the light down the
    // picture, the way the cross-hair moves.
    const float a = (PadFraction(m_nX, m_nMinX, m_nMaxX) - 0.5f) * kPadLightSpan;
    const float b = (1 - PadFraction(m_nY, m_nMinY, m_nMaxY) - 0.5f) * kPadLightSpan;
    const float lx = std::sin(a) * std::cos(b);
    const float ly = -std::sin(b);
    // (lx, ly, lz) is a unit vector; at fraction 0.5 on both axes it is (0, 0, 1), straight at the
    // viewer.
    const float lz = std::cos(a) * std::cos(b);
    float rx = nx, ry = ny, rz = nz;
    if (m_bSphere)
    {
        // A flatter normal for the reflection widens the highlight.
        rx = 2.0f / 3 * nx;
        ry = 2.0f / 3 * ny;
        rz = std::sqrt(std::max(0.0f, 1 - rx * rx - ry * ry));
    }
    // Lambert diffuse term: the cosine between the normal and the light, with negative values
    // (facing away) clipped to 0.
    const float d = std::max(0.0f, lx * nx + ly * ny + lz * nz);
    // The z part of the light reflected about r, 2(r·l)·rz − lz: the highlight peaks where that
    // reflection points at the viewer.
    const float s0 = std::max(0.0f, 2 * (rx * lx + ry * ly + rz * lz) * rz - lz);
    float s = s0;
    // Raises s0 up to its sixth power and drops it to 0 once it falls below 0.01. For example, s0
    // 0.9 goes 0.81, 0.729 and so on down to 0.531.
    for (int i = 0; i < 5; ++i)
    {
        s *= s0;
        if (s < 0.01f)
        {
            s = 0;
            break;
        }
    }
    s = std::min(s, 2.0f);
    // Fixed point in 1/256ths: d 1.0 with m_dDiffuse 0.6 gives 153.
    const int diffuse = static_cast<int>(static_cast<double>(d) * m_dDiffuse * 256);
    const int specular = static_cast<int>(static_cast<double>(s) * m_dSpecular * 256);
    const int dc[3] = {GetRValue(m_crDiffuse), GetGValue(m_crDiffuse), GetBValue(m_crDiffuse)};
    const int sc[3] = {GetRValue(m_crSpecular), GetGValue(m_crSpecular), GetBValue(m_crSpecular)};
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<BYTE>(std::min(255, (diffuse * dc[k] + specular * sc[k] + ground[k] * 256) / 256));
}

void CBlackXYSliderInline::RenderPicture()
{
    // With the picture off, nothing is rendered and any earlier buffer stays as it was.
    if (!m_bShowPicture)
        return;
    if (m_bColorFromPosition)
        m_crDiffuse = PositionColour(m_nX, m_nY);
    // A 6-pixel margin on each side; Draw places the picture at x+6, y+6.
    const int w = m_nRenderWidth - 12;
    const int h = m_nRenderHeight - 12;
    if (w <= 0 || h <= 0)
    {
        // Too small for a picture: nothing is rendered or drawn.
        FreePicture();
        return;
    }
    // At an unchanged size the buffer is reused, and every pixel is overwritten below.
    if (!m_pPixels || m_bmiHeader.biWidth != w || m_bmiHeader.biHeight != h)
    {
        FreePicture();
        m_pPixels = static_cast<BYTE*>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 1));
        if (!m_pPixels)
            AfxThrowMemoryException();
        m_bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        m_bmiHeader.biWidth = w;
        m_bmiHeader.biHeight = h;
        m_bmiHeader.biPlanes = 1;
        m_bmiHeader.biBitCount = 32;
        m_bmiHeader.biCompression = BI_RGB;
        if (m_nMarkers > 0)
        {
            // Built once for each new buffer and reused by every later render at this size.
            m_pColourMap = static_cast<BYTE*>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 3));
            if (!m_pColourMap)
                AfxThrowMemoryException();
            m_nMapWidth = w;
            m_nMapHeight = h;
            for (int r = 0; r < h; ++r)
                for (int k = 0; k < w; ++k)
                {
                    // Pixel positions are scaled onto the markers' 0..255 scale: column 50 of a
                    // width of 100 maps to x 127.
                    const COLORREF c = MarkerColour(static_cast<int>(static_cast<double>(k) / w * 255),
                                                    static_cast<int>(static_cast<double>(r) / h * 255));
                    BYTE* p = m_pColourMap + (static_cast<size_t>(r) * w + k) * 3;
                    p[0] = GetRValue(c);
                    p[1] = GetGValue(c);
                    p[2] = GetBValue(c);
                }
        }
    }
    const bool sphere = m_bSphere != 0;
    // Integer halves: a width of 88 puts the centre at 44.
    const float cx = static_cast<float>(w / 2);
    const float cy = static_cast<float>(h / 2);
    // A sphere too small for its margin keeps a radius of one pixel.
    const float radiusX = sphere ? static_cast<float>(std::max(1, w / 2 - 10)) : static_cast<float>(w);
    // For the pad the radius is the full width or height, so nx and ny stay within about ±0.5 and
    // the shading changes gently across it.
    const float radiusY = sphere ? static_cast<float>(std::max(1, h / 2 - 10)) : static_cast<float>(h);
    // The map is used only when it was built for exactly this size; otherwise every pixel takes
    // the base colour.
    const bool mapped = m_pColourMap && m_nMapWidth == w && m_nMapHeight == h;
    const BYTE base[3] = {GetRValue(m_crBase), GetGValue(m_crBase), GetBValue(m_crBase)};
    // Shades every second pixel of every second row and copies each result into its 2×2 block. The
    // bounds checks below clip the block at an odd right or bottom edge.
    for (int r = 0; r < h; r += 2)
    {
        for (int k = 0; k < w; k += 2)
        {
            const float nx = (static_cast<float>(k) - cx) / radiusX;
            const float ny = (static_cast<float>(r) - cy) / radiusY;
            const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
            const BYTE* ground = mapped ? m_pColourMap + (static_cast<size_t>(r) * w + k) * 3 : base;
            BYTE rgb[3];
            Shade(nx, ny, nz, ground, rgb);
            // Outside the sphere (nz 0) and everywhere on the pad, a checkerboard of 10-pixel
            // squares darkens or brightens by 5%.
            if (nz == 0 || !sphere)
            {
                const double f = ((r / 10) + (k / 10)) % 2 == 0 ? 0.95 : 1.05;
                for (BYTE& c : rgb)
                    c = static_cast<BYTE>(std::min(255.0, c * f));
            }
            for (int dy = 0; dy < 2 && r + dy < h; ++dy)
            {
                // Rows are counted from the top here; the picture is stored bottom-up.
                BYTE* row = m_pPixels + static_cast<size_t>(h - 1 - (r + dy)) * w * 4;
                for (int dx = 0; dx < 2 && k + dx < w; ++dx)
                {
                    BYTE* p = row + static_cast<size_t>(k + dx) * 4;
                    // Stored as B, G, R, 0, the byte order of a 32-bit BI_RGB DIB.
                    p[0] = rgb[2];
                    p[1] = rgb[1];
                    p[2] = rgb[0];
                    p[3] = 0;
                }
            }
        }
    }
}

void CBlackXYSliderInline::Draw(CDC* dc, int x, int y, int width, int height)
{
    const RECT outer{x, y, x + width, y + height};
    dc->FillSolidRect(&outer, RGB(132, 137, 150));
    CBrush black;
    black.Attach(::CreateSolidBrush(RGB(0, 0, 0)));
    dc->FrameRect(&outer, &black);
    const RECT area{outer.left + 3, outer.top + 3, outer.right - 3, outer.bottom - 3};
    // The frame is drawn on every call; the picture only once one has been rendered.
    if (!m_bShowPicture || !m_pPixels)
        return;
    BITMAPINFO info{};
    info.bmiHeader = m_bmiHeader;
    ::SetDIBitsToDevice(dc->m_hDC, x + 6, y + 6, static_cast<DWORD>(m_bmiHeader.biWidth),
                        static_cast<DWORD>(m_bmiHeader.biHeight), 0, 0, 0, static_cast<UINT>(m_bmiHeader.biHeight),
                        m_pPixels, &info, DIB_RGB_COLORS);
    // Records the inner area only when the picture was drawn.
    m_rcLast = area;
    // The cross-hair and knob belong to the pad only.
    if (m_bSphere || !m_bCrossHair)
        return;
    const int areaW = area.right - area.left;
    const int areaH = area.bottom - area.top;
    // Positioned over the 3-pixel-inset area, which is larger than the picture. Example: value 128
    // of 0..255 in an area 94 wide lands 47 pixels in.
    const int cx = static_cast<int>(PadFraction(m_nX, m_nMinX, m_nMaxX) * areaW + area.left);
    const int cy = static_cast<int>(PadFraction(m_nY, m_nMinY, m_nMaxY) * areaH + area.top);
    const COLORREF line = RGB(136, 35, 35);
    dc->FillSolidRect(cx, area.top, 1, areaH, line);
    dc->FillSolidRect(area.left, cy, areaW, 1, line);
    // A 9×9 knob centred on the crossing.
    const RECT knob{cx - 4, cy - 4, cx + 5, cy + 5};
    dc->FillSolidRect(&knob, RGB(214, 112, 112));
    dc->FrameRect(&knob, &black);
}

void CBlackXYSliderInline::Render(CDC* dc, const RECT& rect)
{
    // The size comes first, so RenderPicture works at this rectangle's size.
    SetBitmapSize(rect.right - rect.left, rect.bottom - rect.top);
    RenderPicture();
    Draw(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}
