/*
 * Blends input #1 over input #2 (or the reverse when Swap Layers is set) into the node's output,
 * one pixel at a time, through the blend functions. The channel-wise modes 0..26 build a 256 x 256
 * table of mixed channel values once per call and look each channel up in it. For those modes
 * alpha is composed only where the top pixel is not fully opaque. The colour modes and any
 * out-of-range index call BlendPixel for each pixel instead. The two shortcut button rows only set
 * the Blending Type row, and Draw tags the node with the chosen mode's name.
 */
#include "objects/compose/compositing/GraphBlend.h"

#include "objects/common/PixelLoop.h"
#include "objects/common/ToneObjectSupport.h"
#include "objects/compose/compositing/BlendModes.h"
#include "objects/compose/compositing/TwoInputBox.h"

#include <cstring>
#include <vector>

GF_REGISTER_NODE(NODE_BLEND, CGraphBlend)

namespace
{
constexpr NodeFrame kBlendFrame{.category = CATEGORY_BUILDINGBLOCK,
                                .inputs = 2,
                                .width = 80,
                                .height = 60,
                                .box = 0x724372,
                                .flags = NodeFlag::UpdateImmediately | NodeFlag::WritesOverInput |
                                         NodeFlag::HideTitle};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kBlendRows[] = {
    {u"Opacity", TYPE_SLIDER, 100, 0, 100},
    {u"Swap Layers", TYPE_CHECKBOX, 0, 0, 1},
    {u"Blending Type", TYPE_LABEL, 0, 0, 0},
    {u"Normal|Average|Darken|Multiply|Linear Burn|Color Burn|"
     u"Lighten|Screen|Linear Dodge|Color Dodge|Overlay|Soft Light|Hard Light|"
     u"Vivid Light|Linear Light|Pin Light|Hard Mix|Difference|Exclusion|Reflect|Glow|"
     u"Phoenix|Add|Subtract|Negation|Min|Max|Hue|Saturation|Color|Luminosity",
     TYPE_COMBO, 0, 0, 30, 1},
    {u"space", TYPE_SPACE, 0, 0, 10},
    {u"Commonly Used", TYPE_LABEL, 0, 0, 0},
    {u"Normal|Multiply|Lighten", TYPE_PUSHBUTTON, 0, 0, 3},
    {u"Overlay|Soft Light|Screen", TYPE_PUSHBUTTON, 0, 0, 3},
};
} // namespace

CGraphBlend::CGraphBlend()
    : CGraphNode(u"Blend Layers",
                 u"A basic building block for layers, blends two images using one of the many blending types. "
                 u"The input A is the top layer and the B bottom layer.",
                 u"blend")
{
    ApplyFrame(*this, kBlendFrame);
    AddRows(*this, kBlendRows);
}

int CGraphBlend::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!CheckInputs(*this, input1, input2))
        return 0;
    // The combo stores the mode as a number; indices 0..30 follow the label list in kBlendRows and
    // the mode order in BlendModes.h.
    const int mode = static_cast<int>(GetParamValue(kRowType));
    // Every mode reads a pixel of each input before writing that pixel, so the output may
    // be input #1's own block; only the copy below would overwrite it first.
    CQuickBitmap first;
    // A known mode writes every byte of every pixel; an unknown one keeps input #2's colour.
    if (mode >= 0 && mode < blend::kModeCount)
    {
        BeginKernelOutput(*this, input2);
    }
    else
    {
        // Copying input #2 into m_bmpOutput would destroy input #1 when they are the same bitmap,
        // so input #1 is copied into the local first and read from there.
        if (input1 == &m_bmpOutput)
        {
            first.CopyFrom(input1);
            input1 = &first;
        }
        m_bmpOutput.CopyFrom(input2);
    }
    const bool swap = static_cast<int>(GetParamValue(kRowSwap)) != 0;
    // Swap only exchanges which input is read as a and which as b; the pixel count below still
    // comes from input #1 whichever is on top.
    const CQuickBitmap* top = swap ? input2 : input1;
    const CQuickBitmap* bottom = swap ? input1 : input2;
    // Opacity 0..100 becomes o in 0..1, e.g. 75 gives 0.75.
    const double o = GetParamValue(kRowOpacity) * 0.01;
    const BYTE* t = top->GetBits();
    const BYTE* b = bottom->GetBits();
    BYTE* out = m_bmpOutput.GetBits();
    const size_t count = static_cast<size_t>(input1->GetWidth()) * input1->GetHeight();
    // Negative indices, indices of 31 and above and the four colour modes 27..30 go through
    // BlendPixel per pixel, because the table mixes each channel independently of the others.
    if (mode < 0 || mode >= blend::kFirstColorMode)
    {
        // Each range writes only the pixels it reads, so the ranges never share output bytes.
        tone::ForPixels(count,
                        [&](size_t first, size_t end)
                        {
                            for (size_t i = first; i < end; ++i)
                                blend::BlendPixel(mode, o, t + i * 4, b + i * 4, out + i * 4);
                        });
        return 1;
    }
    // Channel-wise modes: the mixed value depends on a and b only.
    std::vector<BYTE> table(256 * 256);
    // The table is built once per call with the opacity folded in, so a change of o needs a new
    // table rather than a blend per channel per pixel.
    blend::BuildMixTable(mode, o, table.data());
    const BYTE* mix = table.data();
    tone::ForPixels(count,
                    [&](size_t first, size_t end)
                    {
                        for (size_t i = first; i < end; ++i)
                        {
                            const BYTE* tp = t + i * 4;
                            const BYTE* bp = b + i * 4;
                            BYTE* op = out + i * 4;
                            UINT32 top, under;
                            // Each pixel is read as one 32-bit word; on the little-endian platform
                            // byte 0 (B) is the low byte and byte 3 (A) the high byte.
                            std::memcpy(&top, tp, 4);
                            std::memcpy(&under, bp, 4);
                            // Each lookup index is top channel x 256 + bottom channel: (top &
                            // 0xFF00) is already G x 256, and top >> 8 & 0xFF00 is R x 256. For
                            // example, a top B of 200 over a bottom B of 10 reads mix[51210]. The
                            // three results are packed back as B, G, R.
                            const UINT32 mixed = mix[(top & 0xFF) << 8 | (under & 0xFF)] |
                                                 mix[(top & 0xFF00) | (under >> 8 & 0xFF)] << 8 |
                                                 mix[(top >> 8 & 0xFF00) | (under >> 16 & 0xFF)] << 16;
                            if (top >= 0xFF000000u) // opaque top: the mixed colour, opaque
                            {
                                const UINT32 word = mixed | 0xFF000000u;
                                std::memcpy(op, &word, 4);
                            }
                            else
                            {
                                // Translucent tops hand the unpacked B, G, R of the mixed colour
                                // to ComposePixel, which composes it with both original pixels.
                                const BYTE bytes[3] = {static_cast<BYTE>(mixed),
                                                       static_cast<BYTE>(mixed >> 8),
                                                       static_cast<BYTE>(mixed >> 16)};
                                blend::ComposePixel(bytes, tp, bp, op);
                            }
                        }
                    });
    return 1;
}

// The two Commonly Used rows map sub-buttons 1..3 to mode indices: Normal 0, Multiply 3, Lighten 6
// and Overlay 10, Soft Light 11, Screen 7, matching their positions in the combo list. Other rows
// or sub-button numbers change nothing, and 1 is returned either way.
int CGraphBlend::OnButton(int param, int subButton)
{
    static const int kShortcuts[2][3] = {{0, 3, 6}, {10, 11, 7}};
    if ((param == kRowCommon1 || param == kRowCommon2) && subButton >= 1 && subButton <= 3)
        SetParamValue(kRowType, kShortcuts[param - kRowCommon1][subButton - 1]);
    return 1;
}

void CGraphBlend::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawTwoInputFace(*this, dc, sx, sy, selectedId, z, u"A", u"B");
    const int mode = static_cast<int>(GetParamValue(kRowType));
    // The tag shows the combo label of the current mode in a palette colour picked by the mode
    // index.
    DrawTag(dc, GetParamListItem(kRowType, mode), sx, sy - m_nHeight, GetPaletteColor(mode), 0, z);
}
