/*
 * Maps an equirectangular panorama onto a stereographic disc. Process copies the rows into
 * members. If blending is on, it first blends the seam in a copy so the input stays untouched.
 * Project then walks each output pixel back to longitude and latitude and samples the source
 * there. Interactive runs use the nearest pixel and final runs use a 4 × 4 cubic kernel. Row bands
 * run in parallel; each band writes only its own rows of out.
 */
#include "objects/compose/geometry/GraphLittlePlanet.h"

#include "objects/common/BitmapResize.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_LITTLEPLANET, CGraphLittlePlanet)

namespace
{
// v clamped to 0 .. hi; not-a-number gives 0.
inline double ClampCoord(double v, double hi)
{
    // The negated test also catches not-a-number: NaN gives 0, as do −3 and 0.
    if (!(v > 0))
        return 0;
    return v > hi ? hi : v;
}
} // namespace

namespace
{
constexpr NodeFrame kLittlePlanetFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kLittlePlanetRows[] = {
    {u"Little Planet|Inverse", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Zoom", TYPE_SLIDER, 10, 10, 100},
    {u"Compress Horizon", TYPE_SLIDER, 0, 0, 1},
    {u"Blend Edges", TYPE_SLIDER, 30, 0, 100},
    {u"Mirror Edges|Overlap Edges", TYPE_ONEOFMANY, 1, 0, 1},
    {u"Rotation", TYPE_SLIDER, 0, 0, 360},
    {u"The effect correctly displays only if the Zoom is in Fit to Screen mode", TYPE_TEXT, 0, 0, 100},
};
} // namespace

CGraphLittlePlanet::CGraphLittlePlanet()
    : CGraphNode(u"Little Planet",
                 u"The Little Planet effect. Please set the preview zoom to Fit to Screen. If Zoomed In the "
                 u"image will "
                 u"not correspond to the actual effect that will be exported",
                 u"planet")
{
    ApplyFrame(*this, kLittlePlanetFrame);
    AddRows(*this, kLittlePlanetRows);
}

void CGraphLittlePlanet::ResetParams()
{
    ResetToDefaults(*this, kLittlePlanetRows,
                    {kRowProjection, kRowZoom, kRowCompress, kRowBlend, kRowEdges, kRowRotation});
}

void CGraphLittlePlanet::BlendSeam(CQuickBitmap& image, int percent, int edgeMode)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    // The width of the seam band: at 30 percent of a 900-wide image, 30 × 300 × 0.01 gives 90
    // columns, never more than w.
    const int n = std::min(w, static_cast<int>(percent * (w / 3) * 0.01));
    if (n <= 0)
        return;
    BYTE* bits = image.GetBits();
    if (edgeMode == 0)
    {
        for (int y = 0; y < h; ++y)
        {
            BYTE* row = bits + static_cast<size_t>(y) * w * 4;
            for (int j = w - n; j < w; ++j)
            {
                // In mirror mode, column w − 1 gets f = 0 and becomes a copy of column 0. Moving
                // inward, the own pixel's weight rises towards (n − 1)/n, so the seam fades into
                // the image.
                const double f = static_cast<double>(w - 1 - j) / n;
                const BYTE* mirror = row + static_cast<size_t>(w - 1 - j) * 4;
                BYTE* own = row + static_cast<size_t>(j) * 4;
                for (int c = 0; c < 4; ++c)
                    own[c] = static_cast<BYTE>(static_cast<int>(mirror[c] * (1 - f) + own[c] * f));
            }
        }
        return;
    }
    for (int y = 0; y < h; ++y)
    {
        BYTE* row = bits + static_cast<size_t>(y) * w * 4;
        for (int j = 0; j < n; ++j)
        {
            const BYTE* s = row + static_cast<size_t>(w - n + j) * 4;
            BYTE* d = row + static_cast<size_t>(j) * 4;
            // In overlap mode, the right-edge pixel is laid over the left one with an opacity of 1
            // − j/n times its own alpha: full at column 0 and falling off towards column n.
            const double sa = (1 - static_cast<double>(j) / n) * s[3] / 255;
            const double da = d[3] / 255.0;
            // Standard over-compositing, o = sa + da(1 − sa); when o is 0 the pixel is left as it
            // was.
            const double o = (1 - sa) * da + sa;
            if (o > 0)
            {
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<BYTE>(static_cast<int>((s[c] * sa + d[c] * da * (1 - sa)) / o));
                d[3] = static_cast<BYTE>(static_cast<int>(std::min(o * 255, 255.0)));
            }
        }
    }
    CQuickBitmap left;
    // The w − n wide part from column 0 is stretched back to full width, which drops the right
    // columns now merged into the left edge.
    left.CropFrom(&image, w - n, h, 0, 0);
    CopyBitmapResized(&image, &left, w, h);
}

void CGraphLittlePlanet::Project(const CQuickBitmap& source, CQuickBitmap& out, bool nearest) const
{
    const int w = source.GetWidth(), h = source.GetHeight();
    // A size mismatch writes nothing, so out must already match source.
    if (out.GetWidth() != w || out.GetHeight() != h)
        return;
    const double cx = (w - 1) * 0.5, cy = (h - 1) * 0.5;
    // The zoom row runs from 10 to 100. Zoom 10 gives z = 90 and g = 1/9. Zoom 100 would give z =
    // 0, which is replaced by 1 to avoid dividing by zero.
    double z = 100 - m_dZoom;
    if (z == 0)
        z = 1;
    // u sets the disc's scale: with h = 481, cy = 240, so zoom 10 gives u ≈ 53.3. Higher zoom
    // means a larger u and a larger planet.
    const double g = 10 / z, u = cy * 2 * g;
    // The centre latitude is −π/2 for the planet and +π/2 for the inverse tunnel.
    const double phi = m_bInverse ? 1.570796326794897 : -1.570796326794897;
    const double sp = std::sin(phi), cp = std::cos(phi);
    // Degrees to radians: 0.00555… is 1/180.
    const double rot = m_dRotation * 0.005555555555555556 * 3.141592653589793;
    const double compress = m_dCompress * 10;
    const BYTE* src = source.GetBits();
    BYTE* dst = out.GetBits();
    gf::ParallelFor(
        h, gf::BandsFor(h, 8, double(w) * h, 1e4),
        [&](int y0, int y1)
        {
            for (int y = y0; y < y1; ++y)
            {
                BYTE* p = dst + static_cast<size_t>(y) * w * 4;
                const double dy = y - cy;
                for (int x = 0; x < w; ++x, p += 4)
                {
                    const double dx = x - cx;
                    const double rho = std::sqrt(dx * dx + dy * dy);
                    // c is the angular distance from the centre of the projection: 0 at the centre
                    // and approaching π far out.
                    const double c = 2 * std::atan2(rho, u);
                    const double sc = std::sin(c), cc = std::cos(c);
                    const double lam = std::atan2(sc * dx, rho * cp * cc - dy * sp * sc);
                    // Longitude becomes a column through cx/π. The sum is wrapped with fmod over w
                    // − 1, so rotation carries round the seam.
                    const double fx = std::fmod((lam + rot) * cx * 0.3183098861837907 + cx, w - 1);
                    // Latitude becomes a row offset through 2/π, so ±π/2 reaches ±cy. At the exact
                    // centre rho is 0, the quotient is not a number, and ClampCoord later turns
                    // that row into 0.
                    double yv = std::asin(sc * dy * cp / rho + cc * sp) * cy * 0.6366197723675814;
                    if (m_dCompress > 0)
                    {
                        // q is positive only for rows below h/2, which are stretched by q² + 1.
                        // With compress 1, a point at 0.75h gives q = 2.5 and is scaled by 7.25,
                        // then clamped.
                        double q = ((yv + cy) / h - 0.5) * compress;
                        if (q < 0)
                            q = 0;
                        yv = yv * (q * q + 1);
                    }
                    const double fy = yv + cy;
                    if (nearest)
                    {
                        // Only the three colour bytes are written; the output's alpha is left as
                        // it was.
                        const int ix = static_cast<int>(ClampCoord(fx, w - 1));
                        const int iy = static_cast<int>(ClampCoord(fy, h - 1));
                        const BYTE* s = src + (static_cast<size_t>(iy) * w + ix) * 4;
                        p[0] = s[0];
                        p[1] = s[1];
                        p[2] = s[2];
                        continue;
                    }
                    const double X = ClampCoord(fx, w - 1), Y = ClampCoord(fy, h - 1);
                    const int tx = static_cast<int>(X), ty = static_cast<int>(Y);
                    int xs[4], ys[4];
                    // The 4 × 4 neighbourhood is clamped at the borders: X = 0.5 gives columns 0,
                    // 0, 1, 2.
                    xs[0] = X >= 1 ? tx - 1 : 0;
                    xs[1] = X < w - 1 ? tx : w - 1;
                    xs[2] = X < w - 2 ? tx + 1 : xs[1];
                    xs[3] = X < w - 3 ? tx + 2 : xs[2];
                    ys[0] = Y >= 1 ? ty - 1 : 0;
                    ys[1] = Y < h - 1 ? ty : h - 1;
                    ys[2] = Y < h - 2 ? ty + 1 : ys[1];
                    ys[3] = Y < h - 3 ? ty + 2 : ys[2];
                    const double e = X - std::floor(X), f = Y - std::floor(Y);
                    // These cubic weights sum to 1, and e = 0 gives 0, 1, 0, 0, so whole
                    // coordinates copy the source pixel exactly.
                    const double wx[4] = {-e * (1 - e) * (1 - e), 1 - 2 * e * e + e * e * e,
                                          e + e * e - e * e * e, -e * e * (1 - e)};
                    const double wy[4] = {-f * (1 - f) * (1 - f), 1 - 2 * f * f + f * f * f,
                                          f + f * f - f * f * f, -f * f * (1 - f)};
                    double sum[3] = {0, 0, 0};
                    for (int r = 0; r < 4; ++r)
                    {
                        const BYTE* row = src + static_cast<size_t>(ys[r]) * w * 4;
                        for (int k = 0; k < 4; ++k)
                        {
                            const BYTE* s = row + static_cast<size_t>(xs[k]) * 4;
                            const double wgt = wy[r] * wx[k];
                            sum[0] += s[0] * wgt;
                            sum[1] += s[1] * wgt;
                            sum[2] += s[2] * wgt;
                        }
                    }
                    for (int ch = 0; ch < 3; ++ch)
                        p[ch] = static_cast<BYTE>(std::clamp(static_cast<int>(sum[ch] + 0.5), 0, 255));
                }
            }
        });
}

int CGraphLittlePlanet::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    m_nMode = static_cast<int>(GetParamValue(kRowProjection));
    m_dZoom = GetParamValue(kRowZoom);
    m_dCompress = GetParamValue(kRowCompress);
    m_dBlend = GetParamValue(kRowBlend);
    m_nEdgeMode = static_cast<int>(GetParamValue(kRowEdges));
    m_dRotation = GetParamValue(kRowRotation);
    m_bInverse = m_nMode == 1;
    // Nearest sampling is used while the user is interacting, and bicubic otherwise.
    const bool nearest = IsInteractive() != 0;
    if (m_dBlend > 0)
    {
        CQuickBitmap work;
        work.CopyFrom(input);
        BlendSeam(work, static_cast<int>(m_dBlend), m_nEdgeMode);
        Project(work, m_bmpOutput, nearest);
    }
    else
        Project(*input, m_bmpOutput, nearest);
    return 1;
}
