/*
 * Registers the Emboss node: Process turns a grey copy of the prepared output into relief shading
 * lit from the angle and elevation rows. It then writes that shading into the pixels, either alone
 * or blended with them. Rows run in bands over the worker pool, and neighbours are read from the
 * grey plane in m_Grey, so writing one band's pixels never changes what another band reads.
 */
#include "objects/adjust/GraphEmboss.h"

#include "objects/adjust/FilterRows.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_EMBOSS, CGraphEmboss)

namespace
{
enum
{
    kRowHeight,
    kRowAngle,
    kRowElevation,
    kRowMode,
    kRowMiddleGray,
};

enum Mode
{
    kEmbossOnly,
    kMultiply,
    kSoftLight,
    kOnlyHigher,
    kOnlyLower,
};

// This is the blend for the three blend modes. s is halved to k, and s = 128 leaves a colour about
// as it was, e.g. c = 200 gives 255 - 254 * 55 / 255, about 200. Larger s brightens and smaller s
// darkens.
inline BYTE SoftLight(int s, int c)
{
    const int k = s >> 1;
    const float inv = 1.0f / 255;
    if (c < 128)
        return static_cast<BYTE>(static_cast<int>((2 * k + 128) * (c * inv)));
    return static_cast<BYTE>(static_cast<int>(255 - 2 * (191 - k) * (255 - c) * inv));
}
} // namespace

CGraphEmboss::CGraphEmboss() : CGraphNode(u"Emboss", u"Emboss image", u"Emboss")
{
    SetCategory(CATEGORY_PROCESSING);
    SetNumInputs(1);
    SetNumOutputs(1);
    m_nWidth = 60;
    m_nHeight = 50;
    m_clrBox = 0x5F223F;
    m_clrText = 0x828282;
    SetUpdateImmediately();
    AddParameter(u"Height", 30, 0, 100, TYPE_SLIDER, 0);
    AddParameter(u"Light Angle", 225, 0, 360, TYPE_SLIDER, 0);
    AddParameter(u"Light Elevation", 30, 0, 90, TYPE_SLIDER, 0);
    AddParameter(u"Emboss Only|Multiply with Image|Soft Light with Image|Only Higher|Only Lower", 0, 0, 4,
                 TYPE_ONEOFMANY, 0);
    AddParameter(u"Set Elevation to Middle Gray", 0, 0, 1, TYPE_PUSHBUTTON, 0);
}

void CGraphEmboss::ResetParams()
{
    ResetRows(*this, {{kRowHeight, 1}, {kRowAngle, 135}, {kRowElevation, 30}, {kRowMode, 0}});
}

int CGraphEmboss::OnButton(int, int)
{
    // Elevation 30 gives lz = int(sin 30° * 255.9) = 127, so flat areas shade to middle grey.
    SetParamValue(kRowElevation, 30);
    return 1;
}

int CGraphEmboss::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Kept at least 1 after scaling, which keeps nz at most 1530.
    const float height = std::max(static_cast<float>(GetParamValue(kRowHeight) * m_Size.m_dScale), 1.0f);
    const float azimuth = static_cast<float>(GetParamValue(kRowAngle) * 3.1415926536 * (1.0 / 180));
    const float elevation = static_cast<float>(GetParamValue(kRowElevation) * 3.1415926536 * (1.0 / 180));
    const int mode = static_cast<int>(GetParamValue(kRowMode));
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();

    m_Grey.resize(static_cast<size_t>(w) * h);
    gf::objects::GreyPlane(m_bmpOutput.GetBits(), w, h, m_Grey.data());
    const BYTE* g = m_Grey.data();

    const int lx = static_cast<int>(std::cos(azimuth) * std::cos(elevation) * 255.9);
    const int ly = static_cast<int>(std::sin(azimuth) * std::cos(elevation) * 255.9);
    const int lz = static_cast<int>(std::sin(elevation) * 255.9);
    // A larger height gives a smaller nz and so steeper normals, e.g. height 30 gives nz 51.
    const int nz = static_cast<int>(1530 / height);
    const int nz2 = nz * nz, nzlz = nz * lz;

    BYTE* bits = m_bmpOutput.GetBits();
    gf::objects::ForEachRowBand(
        h, 20.0 * w,
        [&](int y0, int y1)
        {
            for (int y = y0; y < y1; ++y)
            {
                // The 3x3 window covers rows y to y + 2 and columns x - 1 to x + 1. Pixels outside
                // rows 1..h-3 or columns 1..w-3 keep shade lz, the value of a flat area.
                const bool rowInside = y >= 1 && y <= h - 3;
                const BYTE* r0 = rowInside ? g + static_cast<size_t>(y) * w : nullptr;
                const BYTE* r1 = r0 ? r0 + w : nullptr;
                const BYTE* r2 = r1 ? r1 + w : nullptr;
                BYTE* p = bits + static_cast<size_t>(y) * w * 4;
                for (int x = 0; x < w; ++x, p += 4)
                {
                    int shade = lz;
                    if (rowInside && x >= 1 && x <= w - 3)
                    {
                        const int nx =
                            (r0[x - 1] + r1[x - 1] + r2[x - 1]) - (r0[x + 1] + r1[x + 1] + r2[x + 1]);
                        const int ny = (r2[x - 1] + r2[x] + r2[x + 1]) - (r0[x - 1] + r0[x] + r0[x + 1]);
                        // A flat window keeps lz as well, since the normal (0, 0, nz) gives lz *
                        // nz / nz. A surface turned away from the light (d < 0) is black.
                        if (nx != 0 || ny != 0)
                        {
                            const int d = nx * lx + ny * ly + nzlz;
                            shade =
                                d < 0 ? 0 : static_cast<int>(d / std::sqrt(double(nx * nx + ny * ny + nz2)));
                        }
                    }
                    switch (mode)
                    {
                    case kEmbossOnly:
                        p[0] = p[1] = p[2] = static_cast<BYTE>(shade);
                        break;
                    case kMultiply:
                        for (int c = 0; c < 3; ++c)
                            p[c] = static_cast<BYTE>((p[c] * shade) >> 8);
                        break;
                    default:
                    {
                        // Only Higher moves the part above lz onto 128, where the blend leaves
                        // colours about unchanged, so only lit slopes brighten. Only Lower caps
                        // shade at lz, so no slope brightens past a flat area.
                        const int s = mode == kSoftLight    ? shade
                                      : mode == kOnlyHigher ? std::max(shade - lz, 0) + 128
                                                            : std::min(shade, lz);
                        for (int c = 0; c < 3; ++c)
                            p[c] = SoftLight(s, p[c]);
                    }
                    }
                }
            }
        });
    return 1;
}
