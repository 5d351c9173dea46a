/*
 * Registers the Math node and applies the selected function to the whole image. Process copies the
 * bitmap prepared by BeginProcess into a planar CFloatImg and runs one chain of operations, chosen
 * by the Function row and scaled by the Value slider. It then writes the result back into the same
 * output bits as BGRA. ShortName supplies the box caption from the same function index.
 */
#include "objects/compose/math/GraphMath.h"

#include "imaging/FloatImg.h"

GF_REGISTER_NODE(NODE_MATH, CGraphMath)

namespace
{
constexpr int kFunctionCount = 11;
constexpr double kPi = 3.141592653589793;
} // namespace

namespace
{
constexpr NodeFrame kMathFrame{
    .category = CATEGORY_BUILDINGBLOCK, .width = 50, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMathRows[] = {
    {u"Math Function", TYPE_LABEL, 0, 0, 1},
    {u"sqr|sqrt|exp|Lower Half|Upper Half|sin|cos|mult|add|subtract|normalize", TYPE_ONEOFMANY, 0, 0, 10},
    {u"Value", TYPE_SLIDER, 1, 0, 2},
};
} // namespace

CGraphMath::CGraphMath() : CGraphNode(u"Math", u"Apply various Math functions to the image", u"Math")
{
    ApplyFrame(*this, kMathFrame);
    AddRows(*this, kMathRows);
}

void CGraphMath::ResetParams()
{
    ResetToDefaults(*this, kMathRows, {kRowFunction});
}

LPCTSTR CGraphMath::ShortName(int f)
{
    static const char16_t* const kNames[kFunctionCount] = {u"sqr",   u"sqrt", u"exp",  u"Lower", u"Upper", u"sin",
                                                           u"cos",   u"mult", u"add",  u"subtr", u"norm"};
    // Wraps any index into 0..10, negatives included: f = -1 gives ((-1 % 11) + 11) % 11 = 10,
    // "norm", and f = 12 gives 1, "sqrt".
    const int i = ((f % kFunctionCount) + kFunctionCount) % kFunctionCount;
    return kNames[i];
}

int CGraphMath::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int f = static_cast<int>(GetParamValue(kRowFunction));
    const double v = GetParamValue(kRowValue);
    const float fv = static_cast<float>(v);
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CFloatImg img;
    img.SetFromBGRA(m_bmpOutput.GetBits(), w, h);
    if (img.IsEmpty())
        return 0; // no room for the float copy
    switch (f)
    {
    case 0:
        img.Sqr().Normalize(0, 255);
        break;
    case 1:
        img.Sqrt().Normalize(0, 255);
        break;
    case 2:
        // Value sets the upper end of the range handed to Exp, so it controls how far along the
        // exponential the values reach before being stretched back to 0..255.
        img.Normalize(0, fv).Exp().Normalize(0, 255);
        break;
    case 3:
        // The Value slider (0..2) becomes a percentage cut point: Value 1 gives 50 and Value 2
        // gives 100. Lower Half keeps 0..v*50 percent and Upper Half keeps v*50..100.
        img.CutPercent(0, static_cast<float>(v * 50)).Normalize(0, 255);
        break;
    case 4:
        img.CutPercent(static_cast<float>(v * 50), 100).Normalize(0, 255);
        break;
    case 5:
        // With Value 1 the range spans 0..pi, half a sine period; with Value 2 it spans a full
        // period, 0..2pi.
        img.Normalize(0, static_cast<float>(v * kPi)).Sin().Normalize(0, 255);
        break;
    case 6:
        img.Normalize(0, static_cast<float>(v * kPi)).Cos().Normalize(0, 255);
        break;
    case 7:
        img.MulScalar(fv).Cut(0, 255);
        break;
    case 8:
        // Value 1 shifts every channel by 128 levels, Value 2 by 256.
        img.AddScalar(static_cast<float>(v * 128));
        break;
    case 9:
        img.SubScalar(static_cast<float>(v * 128));
        break;
    case 10:
        img.Normalize(0, static_cast<float>(v * 255));
        break;
    // An index outside 0..10 leaves the values as they are, apart from the float round trip.
    default:
        break;
    }
    img.ToBGRA(m_bmpOutput.GetBits(), w, h);
    return 1;
}

void CGraphMath::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, ShortName(static_cast<int>(GetParamValue(kRowFunction))), u"Math", dc, sx, sy, selectedId,
                  z);
}
