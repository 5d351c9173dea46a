// Bitmaps, drawn pixel by pixel.

#include "resources/Bitmaps.h"

#include "platform/gdi/Win32Gdi.h"

#include <vector>

namespace
{
constexpr uint32_t kMagenta = 0xFF00FF; // transparent in the image lists that use these
constexpr uint32_t kInk = 0x202020;

HBITMAP FromPixels(int w, int h, const std::vector<uint32_t>& px)
{
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (b)
    {
        auto* out = static_cast<uint32_t*>(bits);
        for (size_t i = 0; i < px.size(); ++i)
            out[i] = 0xFF000000u | px[i];
    }
    return b;
}

// The folder browser's close button: a cross two pixels wide on the transparent colour.
HBITMAP CloseCross()
{
    constexpr int n = 16;
    std::vector<uint32_t> px(n * n, kMagenta);
    for (int i = 4; i < 12; ++i)
        for (int d = 0; d < 2; ++d)
        {
            px[i * n + i + d] = kInk;         // the falling stroke
            px[i * n + (n - 1 - i) - d] = kInk; // the rising stroke
        }
    return FromPixels(n, n, px);
}
} // namespace

namespace gf::res
{
HBITMAP MakeBitmap(UINT id)
{
    switch (id)
    {
    case 124:
        return CloseCross();
    default:
        return nullptr;
    }
}
} // namespace gf::res
