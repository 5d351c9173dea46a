/*
 * Moves input #1's pixels by a gray map taken from input #2, through the image library's bump-map
 * displacement transform. BeginProcessTwoSized prepares the output first. The gray map is then
 * built at input #1's size, and the transform list is cleared, filled and run in one sequence.
 * Sampling is bilinear and clamps at the edges.
 */
#include "objects/compose/geometry/GraphDisplacement.h"

#include "imaging/QuickBitmap8.h"
#include "objects/compose/compositing/TwoInputBox.h"
#include "platform/imagelib/ImageLibFilters.h"

GF_REGISTER_NODE(NODE_DISPLACEMENT, CGraphDisplacement)

namespace
{
constexpr UINT32 kBilinearClamped = IS_TRANSFORM_BILINEAR | IS_TRANSFORM_CLAMP;
}

namespace
{
constexpr NodeFrame kDisplacementFrame{.category = CATEGORY_BUILDINGBLOCK, .inputs = 2, .box = 0x86644A};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kDisplacementRows[] = {
    {u"Strength", TYPE_SLIDER, 20, 0, 100},
};
} // namespace

CGraphDisplacement::CGraphDisplacement()
    : CGraphNode(u"Displacement Map", u"Apply Displacement map to the image", u"displacement")
{
    ApplyFrame(*this, kDisplacementFrame);
    AddRows(*this, kDisplacementRows);
}

void CGraphDisplacement::ResetParams()
{
    // Not the declared default:
    ResetRows(*this, {{kRowStrength, 0}});
}

int CGraphDisplacement::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    // When the inputs cannot be prepared, nothing is drawn and 0 is returned.
    if (!BeginProcessTwoSized(*this, m_Size, input1, input2))
        return 0;
    const int w = input1->GetWidth(), h = input1->GetHeight();
    CQuickBitmap8 map;
    // The map is read at input #1's width and height, one gray byte per pixel.
    map.SetGrayFromBGRA(input2->GetBits(), w, h);
    // The transform list belongs to this thread: clear, add and run back to back.
    _is5_ClearAllTransforms();
    // The strength row, 0 to 100, is passed straight through as the transform's strength.
    _is5_AddBumpMapDisplacementTransform(w, h, GetParamValue(kRowStrength), map.GetData(), w, h);
    // Source and output are both 4 bytes per pixel with a stride of w × 4.
    _is5_TransformProcess(input1->GetBits(), w, h, 4, w * 4, m_bmpOutput.GetBits(), w * 4, kBilinearClamped,
                          0, 0);
    return 1;
}

void CGraphDisplacement::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawTwoInputFace(*this, dc, sx, sy, selectedId, z, u"Image", u"Displacement Map");
}
