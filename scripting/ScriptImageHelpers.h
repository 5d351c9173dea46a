#pragma once
// The parts the script image types "image" (CByteImage) and "fimage" (CFloatImage) share.
// Both keep 4 samples a pixel (B, G, R, A) in one malloc'ed buffer, rows top-down without
// gaps, in the public members m_pBits, m_nWidth and m_nHeight; they differ in the sample type.

#include "scripting/AngelScriptEngine.h"
#include "scripting/ScriptApi.h"
#include "scripting/ScriptFastPath.h"

#include "platform/base/LargeBlocks.h"
#include "platform/base/Types.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace gf::script
{
template <class Image> using ImageSample = std::remove_pointer_t<decltype(Image::m_pBits)>;

// A buffer replaced while a script runs may still be referenced by it.
inline void RetireImageBuffer(void* bits)
{
    if (!bits)
        return;
    if (CAngelScriptEngine* host = CAngelScriptEngine::Current())
        host->RetireBuffer(bits);
    else
        std::free(bits);
}

// Zero-filled w x h pixels, or null.
template <class Sample> Sample* AllocImageBuffer(UINT w, UINT h)
{
    return static_cast<Sample*>(gf::CallocBlock(size_t(w) * h, 4 * sizeof(Sample)));
}

// The body of Attach: takes `bits` as the image's buffer and retires the old one.
template <class Image> void AttachImageBuffer(Image& image, ImageSample<Image>* bits, UINT w, UINT h)
{
    ImageSample<Image>* old = image.m_pBits;
    image.m_pBits = bits;
    image.m_nWidth = w;
    image.m_nHeight = h;
    RetireImageBuffer(old);
}

// The body of Create: zero-filled w x h pixels (0 becomes 1); false, leaving the image as
// it was, when the buffer cannot be had.
template <class Image> bool CreateImageBuffer(Image& image, UINT w, UINT h)
{
    w = std::max(w, 1u);
    h = std::max(h, 1u);
    ImageSample<Image>* bits = AllocImageBuffer<ImageSample<Image>>(w, h);
    if (!bits)
        return false;
    image.Attach(bits, w, h);
    return true;
}

// The body of Copy: `image` takes a copy of the pixels of `other` (none when it has none);
// on a failed allocation "Out of memory" is raised and `image` is left as it was.
template <class Image> void CopyImageBuffer(Image& image, const Image& other)
{
    if (!other.m_pBits)
    {
        image.Attach(nullptr, 0, 0);
        return;
    }
    const size_t bytes = size_t(other.m_nWidth) * other.m_nHeight * 4 * sizeof(ImageSample<Image>);
    auto* bits = static_cast<ImageSample<Image>*>(gf::AllocBlock(bytes));
    if (!bits)
    {
        RaiseException("Out of memory");
        return;
    }
    std::memcpy(bits, other.m_pBits, bytes);
    image.Attach(bits, other.m_nWidth, other.m_nHeight);
}

// The first sample of pixel (x, y), or null after raising the script exception for an
// out-of-range coordinate.
template <class Image> ImageSample<Image>* ImagePixelAt(const Image& image, UINT x, UINT y)
{
    if (x >= image.m_nWidth)
    {
        RaiseException("X Out of range");
        return nullptr;
    }
    if (y >= image.m_nHeight)
    {
        RaiseException("Y Out of range");
        return nullptr;
    }
    return image.m_pBits + (size_t(y) * image.m_nWidth + x) * 4;
}

// Sample `ch` (0 B .. 3 A) of pixel (x, y), or null after raising the script exception.
template <class Image> ImageSample<Image>* ImageChannelAt(const Image& image, UINT ch, UINT x, UINT y)
{
    ImageSample<Image>* p = ImagePixelAt(image, x, y);
    if (!p)
        return nullptr;
    if (ch > 3)
    {
        RaiseException("Channel Out of range");
        return nullptr;
    }
    return p + ch;
}

// Pixel accessors as scripts call them ---------------------------------------------------
// A script calls an accessor once or more for every pixel it touches, so the call itself
// is what a pixel loop costs. AngelScript's native call of a registered method on x86-64
// passes every call through its general marshalling (about 450 instructions a call,
// measured with callgrind on the library Debian ships); its generic form takes well under
// half that, with the same result, the same exceptions and no allocation; the arguments
// are read in one step (WordArgs).
template <class Image, ImageSample<Image>* (Image::*Accessor)(UINT, UINT)>
void ScriptPixelAccessor(AngelScript::asIScriptGeneric* gen)
{
    auto* self = static_cast<Image*>(gen->GetObject());
    const AngelScript::asDWORD* args = WordArgs(gen);
    gen->SetReturnAddress((self->*Accessor)(args[0], args[1]));
}

template <class Image> void ScriptChannelAccessor(AngelScript::asIScriptGeneric* gen)
{
    auto* self = static_cast<Image*>(gen->GetObject());
    const AngelScript::asDWORD* args = WordArgs(gen);
    gen->SetReturnAddress(self->Channel(args[0], args[1], args[2]));
}

// The same accessors for the script fast path: where the image keeps its pixels.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
template <class Image> constexpr FastCall FastSampleCall(uint8_t argWords, int8_t channel)
{
    return {FastCall::Kind::Sample,
            argWords,
            uint8_t(sizeof(ImageSample<Image>)),
            channel,
            uint16_t(offsetof(Image, m_pBits)),
            uint16_t(offsetof(Image, m_nWidth)),
            uint16_t(offsetof(Image, m_nHeight)),
            nullptr};
}
#pragma GCC diagnostic pop
template <class Image, int Ch> inline constexpr FastCall kFastPixelCall = FastSampleCall<Image>(2, Ch);
template <class Image> inline constexpr FastCall kFastChannelCall = FastSampleCall<Image>(3, -1);

// Registers the accessors of one image type: "<sample> &Alpha(uint x, uint y)" and the
// others, each also in its const form, "<pixel> &Pixel(uint x, uint y)" and, when
// quadName is given, "<quadName> &<quadName>(uint x, uint y)", the same pixel as that type.
template <class Image>
void RegisterPixelAccessors(AngelScript::asIScriptEngine* engine, const char* type, const char* sample,
                            const char* pixel, const char* quadName)
{
    using AngelScript::asCALL_GENERIC;
    struct Accessor
    {
        std::string decl;
        AngelScript::asSFuncPtr fn;
        const FastCall* fast;
    };
    const std::string s = sample, p = pixel;
    std::vector<Accessor> accessors = {
        {s + " &Alpha(uint x, uint y)", asFUNCTION((ScriptPixelAccessor<Image, &Image::Alpha>)),
         &kFastPixelCall<Image, 3>},
        {s + " &Red(uint x, uint y)", asFUNCTION((ScriptPixelAccessor<Image, &Image::Red>)),
         &kFastPixelCall<Image, 2>},
        {s + " &Green(uint x, uint y)", asFUNCTION((ScriptPixelAccessor<Image, &Image::Green>)),
         &kFastPixelCall<Image, 1>},
        {s + " &Blue(uint x, uint y)", asFUNCTION((ScriptPixelAccessor<Image, &Image::Blue>)),
         &kFastPixelCall<Image, 0>},
        {s + " &Channel(uint ch, uint x, uint y)", asFUNCTION(ScriptChannelAccessor<Image>),
         &kFastChannelCall<Image>},
        {p + " &Pixel(uint x, uint y)", asFUNCTION((ScriptPixelAccessor<Image, &Image::Pixel>)),
         &kFastPixelCall<Image, 0>},
    };
    if (quadName)
        accessors.push_back({std::string(quadName) + " &" + quadName + "(uint x, uint y)",
                             asFUNCTION((ScriptPixelAccessor<Image, &Image::Pixel>)),
                             &kFastPixelCall<Image, 0>});
    const size_t plain = accessors.size();
    for (size_t i = 0; i < plain; ++i)
    {
        std::string decl = "const " + accessors[i].decl + " const";
        accessors.push_back({std::move(decl), accessors[i].fn, accessors[i].fast});
    }
    for (const Accessor& a : accessors)
    {
        const int id = engine->RegisterObjectMethod(type, a.decl.c_str(), a.fn, asCALL_GENERIC);
        Check(id, a.decl.c_str());
        SetFastCall(engine, id, a.fast);
    }
}

// Script factories ------------------------------------------------------------------------

// A new w x h image, or null after raising "Out of memory".
template <class Image> Image* NewScriptImage(UINT w, UINT h)
{
    Image* img = NewObject<Image>();
    if (img && !img->Create(w, h))
    {
        img->Release();
        img = nullptr;
        RaiseException("Out of memory");
    }
    return img;
}

// The factory taking an input selector: the host's input `selector`, filled by
// (host->*load)(img, selector). Outside a run, a new 1 x 1 image. A 1 x 1 result, the
// sign of a missing input, warns in the script.
template <class Image>
Image* NewScriptInputImage(UINT selector, void (CAngelScriptEngine::*load)(Image*, int))
{
    CAngelScriptEngine* host = CAngelScriptEngine::Current();
    if (!host)
        return NewScriptImage<Image>(1, 1);
    Image* img = NewObject<Image>();
    if (!img)
        return nullptr;
    (host->*load)(img, static_cast<int>(selector));
    if (img->GetWidth() == 1 && img->GetHeight() == 1)
    {
        if (AngelScript::asIScriptContext* ctx = AngelScript::asGetActiveContext())
            ctx->GetEngine()->WriteMessage("", ctx->GetLineNumber(), 0, AngelScript::asMSGTYPE_WARNING,
                                           "No input image exist");
    }
    return img;
}

// The copying factory.
template <class Image> Image* NewScriptImageCopy(const Image& other)
{
    Image* img = NewObject<Image>();
    if (!img)
        return nullptr;
    img->Copy(other);
    return img;
}
} // namespace gf::script
