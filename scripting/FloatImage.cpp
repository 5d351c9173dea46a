/*
 * Provides the script type "fimage", an image of four floats per pixel. It covers the engine's
 * factories, reference counting, buffer handling through the shared image helpers, and an
 * area-averaging resize. Resize changes the width first: AreaResampleLine runs on each row and the
 * new buffer is attached. It then changes the height by running the same routine down each column,
 * stepping one row of floats at a time, over the buffer the width pass left. Register binds all of
 * this to an AngelScript engine, and each registration's result goes through Check with a label.
 */
#include "scripting/FloatImage.h"

#include "scripting/AngelScriptEngine.h"
#include "scripting/ScriptApi.h"
#include "scripting/ScriptImageHelpers.h"
#include "scripting/ScriptPixels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace AngelScript;

namespace
{
// Even the default factory makes a 1 x 1 image rather than an empty one.
CFloatImage* FloatFactory()
{
    return gf::script::NewScriptImage<CFloatImage>(1, 1);
}

CFloatImage* FloatFactorySize(UINT w, UINT h)
{
    return gf::script::NewScriptImage<CFloatImage>(w, h);
}

CFloatImage* FloatFactoryInput(UINT selector)
{
    // The selector picks which host input is copied in, through
    // CAngelScriptEngine::GetInputFImage.
    return gf::script::NewScriptInputImage<CFloatImage>(selector, &CAngelScriptEngine::GetInputFImage);
}

CFloatImage* FloatFactoryCopy(const CFloatImage& other)
{
    return gf::script::NewScriptImageCopy(other);
}

// A free function so it can be registered with asCALL_CDECL_OBJLAST, the object arriving as the
// last argument.
void FloatSetOutput(CFloatImage* self)
{
    self->SetOutput();
}
} // namespace

namespace gf::script
{
void AreaResampleLine(const float* src, UINT n, size_t srcStep, float* dst, UINT m, size_t dstStep)
{
    // Positions are 16.16 fixed point: kOne is one whole sample.
    constexpr int64_t kOne = 65536;
    if (m < n)
    {
        // Each destination sample averages the stretch of `step` source samples it covers.
        // n x 65536 needs 64 bits from n = 32768 on.
        const int64_t step = int64_t(n) * kOne / m;
        // The weights of one destination sample add up to step / 65536 source samples, so norm
        // scales that sum back to an average. Example: n = 3, m = 2 gives step 98304 (1.5 samples)
        // and norm 2/3.
        const float norm = float(double(kOne) / double(step));
        for (UINT j = 0; j < m; j++)
        {
            const int64_t start = int64_t(j) * step, end = start + step;
            int64_t i = start >> 16;
            const int64_t last = std::min<int64_t>(end >> 16, n);
            float sum[4] = {0, 0, 0, 0};
            auto add = [&](int64_t at, float w)
            {
                const float* s = src + size_t(at) * srcStep;
                for (int c = 0; c < 4; c++)
                    sum[c] += s[c] * w;
            };
            // The whole stretch lies inside one source sample, which then takes the full weight
            // (end - start) / 65536.
            if (i == (end >> 16))
                add(i, float(end - start) / kOne);
            else
            {
                // Worked through with n = 3, m = 2 and j = 0: sample 0 gets weight 1, no whole
                // samples follow, and sample 1 gets 0.5. The result is (s0 + 0.5 s1) x 2/3.
                add(i, float(kOne - (start & 0xFFFF)) / kOne);
                for (i++; i < last; i++)
                    add(i, 1.0f);
                // Only a partial sample adds a tail, and the tail's index must stay below n.
                if ((end & 0xFFFF) && last < int64_t(n))
                    add(last, float(end & 0xFFFF) / kOne);
            }
            float* d = dst + size_t(j) * dstStep;
            for (int c = 0; c < 4; c++)
                d[c] = sum[c] * norm;
        }
        return;
    }
    // Enlarging: each source sample spreads over the `step` destination samples it covers.
    const int64_t step = int64_t(m) * kOne / n;
    for (UINT i = 0; i < n; i++)
    {
        const float* s = src + size_t(i) * srcStep;
        const int64_t start = int64_t(i) * step, end = start + step;
        auto add = [&](int64_t at, float w)
        {
            // Adds into dst, so the destination must start zeroed.
            float* d = dst + size_t(at) * dstStep;
            for (int c = 0; c < 4; c++)
                d[c] += s[c] * w;
        };
        int64_t j = start >> 16;
        const int64_t last = std::min<int64_t>(end >> 16, m);
        if (j == (end >> 16))
        {
            add(j, float(end - start) / kOne);
            continue;
        }
        add(j, float(kOne - (start & 0xFFFF)) / kOne);
        for (j++; j < last; j++)
            add(j, 1.0f);
        if ((end & 0xFFFF) && last < int64_t(m))
            add(last, float(end & 0xFFFF) / kOne);
    }
}
} // namespace gf::script

CFloatImage::CFloatImage() = default;

CFloatImage::CFloatImage(UINT w, UINT h)
{
    Create(w, h);
}

CFloatImage::~CFloatImage()
{
    std::free(m_pBits);
}

void CFloatImage::Release()
{
    // Deletes the object once the last reference goes.
    if (--m_nRefCount == 0)
        delete this;
}

bool CFloatImage::Create(UINT w, UINT h)
{
    return gf::script::CreateImageBuffer(*this, w, h);
}

void CFloatImage::Attach(float* bits, UINT w, UINT h)
{
    gf::script::AttachImageBuffer(*this, bits, w, h);
}

void CFloatImage::Copy(const CFloatImage& other)
{
    gf::script::CopyImageBuffer(*this, other);
}

void CFloatImage::Resize(UINT w, UINT h)
{
    // An image with no buffer is left as it is.
    if (!m_pBits)
        return;
    // A zero size is clamped to 1, because AreaResampleLine divides by m to find step.
    w = std::max(w, 1u);
    h = std::max(h, 1u);
    if (w != m_nWidth)
    {
        float* bits = gf::script::AllocImageBuffer<float>(w, m_nHeight);
        if (!bits)
        {
            // On failure the script gets an exception. A width already changed stays changed.
            gf::script::RaiseException("Out of memory");
            return;
        }
        for (UINT y = 0; y < m_nHeight; y++)
            gf::script::AreaResampleLine(m_pBits + size_t(y) * m_nWidth * 4, m_nWidth, 4,
                                         bits + size_t(y) * w * 4, w, 4);
        Attach(bits, w, m_nHeight);
    }
    if (h != m_nHeight)
    {
        float* bits = gf::script::AllocImageBuffer<float>(m_nWidth, h);
        if (!bits)
        {
            gf::script::RaiseException("Out of memory");
            return;
        }
        const size_t stride = size_t(m_nWidth) * 4;
        for (UINT x = 0; x < m_nWidth; x++)
            gf::script::AreaResampleLine(m_pBits + size_t(x) * 4, m_nHeight, stride, bits + size_t(x) * 4, h, stride);
        Attach(bits, m_nWidth, h);
    }
}

void CFloatImage::SetOutput()
{
    if (CAngelScriptEngine* host = CAngelScriptEngine::Current())
        host->SetOutputFImage(this);
}

float* CFloatImage::At(UINT x, UINT y)
{
    return gf::script::ImagePixelAt(*this, x, y);
}

float* CFloatImage::Channel(UINT ch, UINT x, UINT y)
{
    return gf::script::ImageChannelAt(*this, ch, x, y);
}

float* CFloatImage::Pixel(UINT x, UINT y)
{
    return At(x, y);
}

void CFloatImage::SetRGB(UINT x, UINT y, float r, float g, float b)
{
    // Nothing is written when At gives no pixel.
    if (float* p = At(x, y))
    {
        p[2] = r;
        p[1] = g;
        p[0] = b;
    }
}

float CFloatImage::Luma(UINT x, UINT y)
{
    const float* p = At(x, y);
    if (!p)
        return 0;
    // Rec. 709 luma weights, applied in B, G, R order (p[2] is red) and summed in double.
    return static_cast<float>((double(p[2]) * 0.2126 + double(p[1]) * 0.7152) + double(p[0]) * 0.0722);
}

void CFloatImage::Register(asIScriptEngine* engine)
{
    using gf::script::Check;
    const char* T = "fimage";
    Check(engine->RegisterObjectType(T, sizeof(CFloatImage), asOBJ_REF), T);
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_FACTORY, "fimage@ f()", asFUNCTION(FloatFactory),
                                          asCALL_CDECL),
          "fimage factory");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_FACTORY, "fimage@ f(uint, uint)",
                                          asFUNCTION(FloatFactorySize), asCALL_CDECL),
          "fimage factory");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_FACTORY, "fimage@ f(uint)", asFUNCTION(FloatFactoryInput),
                                          asCALL_CDECL),
          "fimage factory");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_FACTORY, "fimage @f(const fimage &in)",
                                          asFUNCTION(FloatFactoryCopy), asCALL_CDECL),
          "fimage factory");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_ADDREF, "void f()", asMETHOD(CFloatImage, AddRef),
                                          asCALL_THISCALL),
          "fimage addref");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_RELEASE, "void f()", asMETHOD(CFloatImage, Release),
                                          asCALL_THISCALL),
          "fimage release");
    Check(engine->RegisterObjectMethod(T, "void Copy(const fimage &in)", asMETHOD(CFloatImage, Copy),
                                       asCALL_THISCALL),
          "fimage Copy");
    // Scripts read width and height straight from the fields, by offset, as const properties.
    Check(engine->RegisterObjectProperty(T, "const uint width", asOFFSET(CFloatImage, m_nWidth)), "fimage width");
    Check(engine->RegisterObjectProperty(T, "const uint height", asOFFSET(CFloatImage, m_nHeight)), "fimage height");
    Check(engine->RegisterObjectMethod(T, "void Resize(uint, uint)", asMETHOD(CFloatImage, Resize),
                                       asCALL_THISCALL),
          "fimage Resize");
    Check(engine->RegisterObjectMethod(T, "void SetOutput()", asFUNCTION(FloatSetOutput), asCALL_CDECL_OBJLAST),
          "fimage SetOutput");
    struct Method
    {
        const char* decl;
        asSFuncPtr fn;
    };
    const Method methods[] = {
        {"void SetRGB(uint, uint, float, float, float)", asMETHOD(CFloatImage, SetRGB)},
        {"float Luma(uint, uint)", asMETHOD(CFloatImage, Luma)},
    };
    for (const Method& m : methods)
        Check(engine->RegisterObjectMethod(T, m.decl, m.fn, asCALL_THISCALL), m.decl);
    // Adds the per-channel and per-pixel accessors, with "float" as the sample type and "fpixel"
    // as the pixel type.
    gf::script::RegisterPixelAccessors<CFloatImage>(engine, T, "float", "fpixel", nullptr);
}
