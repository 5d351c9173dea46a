/*
 * Draws a filled regular polygon, white on opaque black, sized like the input, for use as a
 * convolution kernel. Process tests each pixel against the polygon and sets a square icon from the
 * result. Draw shows that icon through the shared kernel face.
 */
#include "objects/compose/sources/GraphHexagon.h"

#include "objects/common/BitmapResize.h"
#include "objects/common/PixelLoop.h"
#include "platform/gdi/DC.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_HEXAGON, CGraphHexagon)

using namespace fftkernel;

namespace
{
constexpr NodeFrame kHexagonFrame{.category = CATEGORY_BUILDINGBLOCK, .inputs = 0, .width = 50};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHexagonRows[] = {
    {u"Sides", TYPE_SLIDER, 6, 3, 20, 1},
    {u"Radius", TYPE_SLIDER, 50, 0, 100},
};
} // namespace

CGraphHexagon::CGraphHexagon()
    : CGraphNode(u"FFT Kernel (Hexagon)",
                 u"A kernel for FFT Convolution using hexagon. When combined with FFT Convolution it will defocus "
                 u"image same way the aperture blades on camera will, producing bokeh effect",
                 u"hexagon")
{
    ApplyFrame(*this, kHexagonFrame);
    AddRows(*this, kHexagonRows);
}

void CGraphHexagon::ResetParams()
{
    // Not the declared defaults:
    ResetRows(*this, {{kRowSides, 0}, {kRowRadius, 0}});
}

int CGraphHexagon::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    const int W = input->GetWidth(), H = input->GetHeight();
    const int d = static_cast<int>(GetParamValue(kRowSides));
    // ResetParams sets the side count to 0, so Process returns 0 and leaves the output untouched
    // until the row is set.
    if (d < 1)
        return 0;
    // The circumradius is a percentage of half the smaller side. For example, 400×300 at 50 gives
    // 75 pixels.
    const double R = GetParamValue(kRowRadius) * 0.01 * 0.5 * std::min(W, H);
    MakeBlack(m_bmpOutput, W, H);
    // g is half a sector and g2 a whole one. cos(phi - g)·k is 1 at a vertex and 1 / cos g at a
    // side's middle, so sides sit at R·cos g, about 0.866R for six sides.
    const double g = kPi / d, k = 1 / std::cos(g), g2 = 2 * g;
    BYTE* bits = m_bmpOutput.GetBits();
    ForRows(W, H,
            [&](int row)
            {
                const double y = row - H * 0.5;
                BYTE* p = bits + static_cast<size_t>(row) * W * 4;
                for (int col = 0; col < W; ++col, p += 4)
                {
                    const double x = col - W * 0.5;
                    const double rr = x * x + y * y;
                    // The circle test quickly rejects pixels, since the polygon lies inside the
                    // circle.
                    bool inside = R * R > rr;
                    if (inside)
                    {
                        const double rho = std::sqrt(rr);
                        double phi = std::atan2(y, x);
                        // phi is reduced into [0, g2), with one sector added for negative atan2
                        // results, so every sector is tested like the first.
                        phi = phi - std::trunc(phi / g2) * g2;
                        if (phi < 0)
                            phi += g2;
                        inside = R > std::cos(phi - g) * k * rho;
                    }
                    p[0] = p[1] = p[2] = inside ? 255 : 0;
                }
            });
    CQuickBitmap icon;
    // The icon is a 100-pixel-high copy that keeps W / H and is then expanded to aspect 1.0.
    CopyBitmapResized(&icon, &m_bmpOutput, static_cast<int>(static_cast<double>(W) / H * 100), 100);
    icon.ExpandToAspect(1.0);
    SetIconPicture(&icon);
    return 1;
}

void CGraphHexagon::DrawKernelFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool selected = selectedId == node.m_nID;
    node.m_bShowTitle = 0;
    node.DrawPlainBox(dc, sx, sy, selected ? CGraphNode::LightenColor(node.m_clrBox) : node.m_clrBox,
                      selected ? CGraphNode::LightenColor(node.m_clrText) : node.m_clrText, z);
    if (selected)
        node.DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    {
        // The icon's validity check and its drawing, inset 2·z per side, both happen under the
        // icon lock.
        const auto lock = node.LockIcon();
        if (node.m_bmpIcon.IsValid())
        {
            CRect rect = node.GetScreenRect(sx, sy, z);
            const int inset = static_cast<int>(2 * z);
            rect.DeflateRect(inset, inset);
            node.m_bmpIcon.Draw(dc, rect.left, rect.top, rect.Width(), rect.Height());
        }
    }
    node.DrawSockets(dc, sx, sy, z);
    node.DrawStatus(dc, sx, sy, z);
}

void CGraphHexagon::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawKernelFace(*this, dc, sx, sy, selectedId, z);
}
