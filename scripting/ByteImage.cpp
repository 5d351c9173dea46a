/*
 * Implements the script type "image": the factories the engine calls to make images, pixel setters
 * that clamp ints into bytes, whole-image operations (resize, blur, sharpen, fill, colour
 * conversion) that work in place on the BGRA buffer, and Register, which exposes all of them to
 * the engine. At and Index return null after raising a script exception, so each accessor user
 * checks for null before touching memory. Resize scales into a new buffer and attaches it only
 * after scaling succeeds, so on failure the image keeps its old pixels.
 */
#include "scripting/ByteImage.h"

#include "scripting/AngelScriptEngine.h"
#include "scripting/ScriptApi.h"
#include "scripting/ScriptImageHelpers.h"
#include "scripting/ScriptPixels.h"

#include "imaging/2PassScale.h"
#include "imaging/GaussianBlur.h"
#include "platform/base/Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace AngelScript;

namespace
{
BYTE ClampByte(int v)
{
    // Saturates rather than wraps: 300 becomes 255, -5 becomes 0.
    return static_cast<BYTE>(std::clamp(v, 0, 255));
}

// Truncated towards zero, then limited to a byte.
BYTE TruncByte(double v)
{
    // The range is narrowed first because casting a double outside int's range to int is
    // undefined; 1e12 becomes 1e9 and then 255, while -0.7 truncates to 0.
    const double t = std::clamp(v, -1.0e9, 1.0e9);
    return ClampByte(static_cast<int>(t));
}

CByteImage* ImageFactory()
{
    // A script's plain image() gets a 1 x 1 image.
    return gf::script::NewScriptImage<CByteImage>(1, 1);
}

CByteImage* ImageFactorySize(UINT w, UINT h)
{
    return gf::script::NewScriptImage<CByteImage>(w, h);
}

CByteImage* ImageFactoryInput(UINT selector)
{
    // image(uint) builds an image from the input picked by selector, through the host's
    // GetInputImage.
    return gf::script::NewScriptInputImage<CByteImage>(selector, &CAngelScriptEngine::GetInputImage);
}

CByteImage* ImageFactoryCopy(const CByteImage& other)
{
    return gf::script::NewScriptImageCopy(other);
}

void ImageSetOutput(CByteImage* self)
{
    // A free function, because it is registered with asCALL_CDECL_OBJLAST, which passes the object
    // as the last argument.
    self->SetOutput();
}
} // namespace

CByteImage::CByteImage() = default;

CByteImage::CByteImage(UINT w, UINT h)
{
    // Throwing here leaves no half-built image when the buffer cannot be had.
    if (!Create(w, h))
        AfxThrowMemoryException();
}

CByteImage::~CByteImage()
{
    // Freed at once, unlike a replaced buffer: a script that makes images in a loop must
    // not pile them up until the run ends.
    std::free(m_pBits);
}

void CByteImage::Release()
{
    // The count starts at 1, so the reference a factory returns is the script's first one.
    if (--m_nRefCount == 0)
        delete this;
}

bool CByteImage::Create(UINT w, UINT h)
{
    return gf::script::CreateImageBuffer(*this, w, h);
}

void CByteImage::Attach(BYTE* bits, UINT w, UINT h)
{
    gf::script::AttachImageBuffer(*this, bits, w, h);
}

void CByteImage::Copy(const CByteImage& other)
{
    gf::script::CopyImageBuffer(*this, other);
}

void CByteImage::Resize(UINT w, UINT h)
{
    // An image without pixels, such as a missing input, is left as it is.
    if (!m_pBits)
        return;
    w = std::max(w, 1u);
    h = std::max(h, 1u);
    // The scaler counts in int.
    if (w > INT_MAX / 4 || h > INT_MAX / 4 || m_nWidth > INT_MAX / 4 || m_nHeight > INT_MAX / 4)
    {
        // With 4 bytes per pixel, a row's byte count must fit in int, so each side is limited to
        // INT_MAX / 4; the image stays unchanged.
        gf::script::RaiseException("Out of memory");
        return;
    }
    BYTE* bits = gf::script::AllocImageBuffer<BYTE>(w, h);
    if (!bits)
    {
        gf::script::RaiseException("Out of memory");
        return;
    }
    try
    {
        // Bilinear scaling that treats each 4-byte pixel as four channels, so alpha is scaled
        // along with colour.
        C2PassScale<CBilinearFilter, CDataRGBA_UBYTE> scale;
        scale.Scale(m_pBits, int(m_nWidth), int(m_nHeight), bits, int(w), int(h));
    }
    catch (const CMemoryException&)
    {
        // Only the new buffer is freed; the image still holds its old pixels.
        std::free(bits);
        gf::script::RaiseException("Out of memory");
        return;
    }
    // Attach retires the old buffer, so a reference a script still holds reads the old pixels
    // until the run ends.
    Attach(bits, w, h);
}

void CByteImage::SetOutput()
{
    // Outside a run or build Current is null and the call does nothing.
    if (CAngelScriptEngine* host = CAngelScriptEngine::Current())
        host->SetOutputImage(this);
}

BYTE* CByteImage::At(UINT x, UINT y)
{
    return gf::script::ImagePixelAt(*this, x, y);
}

BYTE* CByteImage::Channel(UINT ch, UINT x, UINT y)
{
    return gf::script::ImageChannelAt(*this, ch, x, y);
}

BYTE* CByteImage::Pixel(UINT x, UINT y)
{
    return At(x, y);
}

BYTE* CByteImage::Index(UINT i)
{
    // The product is formed in size_t so that w*h*4 cannot wrap in UINT; for a 2 x 2 image the
    // valid indices are 0..15, and 16 raises.
    if (size_t(i) >= size_t(m_nWidth) * m_nHeight * 4)
    {
        gf::script::RaiseException("Index out of bounds");
        return nullptr;
    }
    return m_pBits + i;
}

void CByteImage::SetRGB(UINT x, UINT y, int r, int g, int b)
{
    if (BYTE* p = At(x, y))
    {
        // Memory order is B, G, R, A, so red sits at offset 2 and blue at offset 0.
        p[2] = ClampByte(r);
        p[1] = ClampByte(g);
        p[0] = ClampByte(b);
    }
}

void CByteImage::SetR(UINT x, UINT y, int v)
{
    if (BYTE* p = At(x, y))
        p[2] = ClampByte(v);
}

void CByteImage::SetG(UINT x, UINT y, int v)
{
    if (BYTE* p = At(x, y))
        p[1] = ClampByte(v);
}

void CByteImage::SetB(UINT x, UINT y, int v)
{
    if (BYTE* p = At(x, y))
        p[0] = ClampByte(v);
}

void CByteImage::SetA(UINT x, UINT y, int v)
{
    if (BYTE* p = At(x, y))
        p[3] = ClampByte(v);
}

void CByteImage::Blur(float radius)
{
    // The blur of the image core does nothing for radii up to 1.
    if (!m_pBits || !(radius > 1.0f) || m_nWidth > INT_MAX / 4 || m_nHeight > INT_MAX)
        return;
    // The buffer is blurred in place with the same radius on both axes, over 4 channels.
    GaussianBlurBuffer(m_pBits, int(m_nWidth), int(m_nHeight), radius, radius, 4);
}

void CByteImage::Sharpen(UINT strength)
{
    if (!m_pBits || m_nWidth > INT_MAX / 4 || m_nHeight > INT_MAX)
        return;
    // Strength is capped at INT_MAX before the cast, so a huge uint cannot turn negative.
    SharpenBuffer(m_pBits, int(m_nWidth), int(m_nHeight), 4, int(std::min<UINT>(strength, INT_MAX)));
}

BYTE CByteImage::Luma(UINT x, UINT y)
{
    const BYTE* p = At(x, y);
    // At has already raised the exception; 0 is only a placeholder result.
    if (!p)
        return 0;
    // Summed in this grouping, white comes to 254.99999999999997 and truncates to 254.
    const double luma = (p[2] * 0.2126 + p[1] * 0.7152) + p[0] * 0.0722;
    // The weights sum to 1, so the result lies in 0..255; the cast truncates.
    return static_cast<BYTE>(std::clamp(luma, 0.0, 255.0));
}

void CByteImage::Fill(int r, int g, int b, int a)
{
    if (!m_pBits)
        return;
    // Laid out in memory order, so one 4-byte copy writes a whole pixel.
    const BYTE px[4] = {ClampByte(b), ClampByte(g), ClampByte(r), ClampByte(a)};
    const size_t n = size_t(m_nWidth) * m_nHeight;
    for (size_t i = 0; i < n; i++)
        std::memcpy(m_pBits + i * 4, px, 4);
}

void CByteImage::RGB2YUV()
{
    if (!m_pBits)
        return;
    const size_t n = size_t(m_nWidth) * m_nHeight;
    for (BYTE *p = m_pBits, *end = m_pBits + n * 4; p < end; p += 4)
    {
        const double R = p[2], G = p[1], B = p[0];
        // Y goes to the red slot, U to green and V to blue; U and V are offset by 127.5, so a grey
        // pixel (g, g, g) gets U and V of about 127.5, which truncate to 127.
        const double Y = 0.2989 * R + 0.5866 * G + 0.1145 * B;
        const double U = 0.436 * B - 0.289 * G - 0.147 * R + 127.5;
        const double V = 0.615 * R - 0.515 * G - 0.1 * B + 127.5;
        p[2] = TruncByte(Y);
        p[1] = TruncByte(U);
        p[0] = TruncByte(V);
    }
}

void CByteImage::YUV2RGB()
{
    if (!m_pBits)
        return;
    const size_t n = size_t(m_nWidth) * m_nHeight;
    for (BYTE *p = m_pBits, *end = m_pBits + n * 4; p < end; p += 4)
    {
        // Reverses the 127.5 offset; because both directions truncate, a round trip can lower
        // channels and is not an exact inverse.
        const double Y = p[2], U = p[1] - 127.5, V = p[0] - 127.5;
        const double R = Y + 1.14 * V;
        const double G = Y - 0.396 * U - 0.581 * V;
        const double B = Y + 2.029 * U;
        p[2] = TruncByte(R);
        p[1] = TruncByte(G);
        p[0] = TruncByte(B);
    }
}

void CByteImage::Register(asIScriptEngine* engine)
{
    using gf::script::Check;
    const char* T = "image";
    // A reference type whose lifetime the engine manages through the AddRef and Release behaviours
    // registered below.
    Check(engine->RegisterObjectType(T, sizeof(CByteImage), asOBJ_REF), T);
    // Four factories, told apart by their parameters: none, a size, an input selector, or an image
    // to copy.
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_FACTORY, "image@ f()", asFUNCTION(ImageFactory), asCALL_CDECL),
          "image factory");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_FACTORY, "image@ f(uint, uint)", asFUNCTION(ImageFactorySize),
                                          asCALL_CDECL),
          "image factory");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_FACTORY, "image@ f(uint)", asFUNCTION(ImageFactoryInput),
                                          asCALL_CDECL),
          "image factory");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_FACTORY, "image @f(const image &in)",
                                          asFUNCTION(ImageFactoryCopy), asCALL_CDECL),
          "image factory");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_ADDREF, "void f()", asMETHOD(CByteImage, AddRef),
                                          asCALL_THISCALL),
          "image addref");
    Check(engine->RegisterObjectBehaviour(T, asBEHAVE_RELEASE, "void f()", asMETHOD(CByteImage, Release),
                                          asCALL_THISCALL),
          "image release");

    struct Method
    {
        const char* decl;
        asSFuncPtr fn;
    };
    // Both the writable and the const opIndex map to the same Index, which returns the byte's
    // address.
    const Method methods[] = {
        {"uint8 &opIndex(uint)", asMETHOD(CByteImage, Index)},
        {"const uint8 &opIndex(uint) const", asMETHOD(CByteImage, Index)},
        {"void Copy(const image &in)", asMETHOD(CByteImage, Copy)},
    };
    for (const Method& m : methods)
        Check(engine->RegisterObjectMethod(T, m.decl, m.fn, asCALL_THISCALL), m.decl);
    // Read straight from the member offsets and declared const, so scripts can read the size but
    // not assign it.
    Check(engine->RegisterObjectProperty(T, "const uint width", asOFFSET(CByteImage, m_nWidth)), "image width");
    Check(engine->RegisterObjectProperty(T, "const uint height", asOFFSET(CByteImage, m_nHeight)), "image height");
    Check(engine->RegisterObjectMethod(T, "void Resize(uint, uint)", asMETHOD(CByteImage, Resize), asCALL_THISCALL),
          "image Resize");
    Check(engine->RegisterObjectMethod(T, "void SetOutput()", asFUNCTION(ImageSetOutput), asCALL_CDECL_OBJLAST),
          "image SetOutput");
    const Method more[] = {
        {"void SetRGB(uint, uint, int, int, int)", asMETHOD(CByteImage, SetRGB)},
        {"void SetR(uint, uint, int)", asMETHOD(CByteImage, SetR)},
        {"void SetG(uint, uint, int)", asMETHOD(CByteImage, SetG)},
        {"void SetB(uint, uint, int)", asMETHOD(CByteImage, SetB)},
        {"void SetA(uint, uint, int)", asMETHOD(CByteImage, SetA)},
        {"void Blur(float)", asMETHOD(CByteImage, Blur)},
        {"void Sharpen(uint)", asMETHOD(CByteImage, Sharpen)},
        {"uint8 Luma(uint, uint)", asMETHOD(CByteImage, Luma)},
        {"void Fill(int, int, int, int)", asMETHOD(CByteImage, Fill)},
        {"void RGB2YUV()", asMETHOD(CByteImage, RGB2YUV)},
        {"void YUV2RGB()", asMETHOD(CByteImage, YUV2RGB)},
    };
    for (const Method& m : more)
        Check(engine->RegisterObjectMethod(T, m.decl, m.fn, asCALL_THISCALL), m.decl);
    // The per-pixel and channel accessors come from the shared helper, with uint8 as the element
    // type; the pixel types named here must already be registered.
    gf::script::RegisterPixelAccessors<CByteImage>(engine, T, "uint8", "pixel", "RGBQUAD");
}
