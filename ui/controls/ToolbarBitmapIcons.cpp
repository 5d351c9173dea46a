// Recoloured toolbar pictures.

#include "ui/controls/ToolbarBitmapIcons.h"

#include "platform/toolkit/ImageManager.h"
#include "platform/ui/Resource.h"

#include <algorithm>
#include <vector>

namespace gf::theme
{
namespace
{
// One entry of the recolouring table: a classic colour and the colour it becomes.
struct Swap
{
    COLORREF classic, dark;
};
// Searched in order and the first match wins; no classic colour appears twice.
constexpr Swap kSwaps[] = {
    {RGB(0, 128, 0), RGB(0, 151, 94)},        {RGB(255, 0, 0), RGB(172, 83, 164)},
    {RGB(128, 0, 0), RGB(123, 1, 126)},       {RGB(0, 0, 255), RGB(58, 123, 252)},
    {RGB(0, 0, 128), RGB(1, 81, 205)},        {RGB(128, 128, 128), RGB(100, 100, 100)},
    {RGB(128, 128, 0), RGB(8, 167, 228)},     {RGB(192, 192, 192), RGB(205, 198, 187)},
    {RGB(255, 255, 0), RGB(33, 218, 255)},    {RGB(0, 255, 0), RGB(56, 218, 255)},
};

// A 32-bit DIB pixel read as a word holds red in bits 16 to 23 and blue lowest, while RGB puts red
// lowest, so the bytes are reordered and the top byte dropped.
COLORREF FromPixel(uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}
uint32_t ToPixel(COLORREF c)
{
    // Every written pixel gets a top byte of 0xFF.
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
} // namespace

void RecolorPalette(COLORREF* colours, int count, COLORREF mask)
{
    // A null array or a count of 0 or less does nothing.
    for (int i = 0; colours && i < count; ++i)
    {
        // The mask is tested first, so the transparent colour stays unchanged even if it equals a
        // classic colour.
        if (colours[i] == mask)
            continue;
        for (const Swap& s : kSwaps)
            if (colours[i] == s.classic)
            {
                colours[i] = s.dark; // once: a swapped colour is not swapped again
                break;
            }
    }
}

HBITMAP LoadRecoloredBitmap(UINT id)
{
    HBITMAP source = ::LoadBitmap(nullptr, MAKEINTRESOURCE(id));
    if (!source)
        return nullptr;
    BITMAP info{};
    GetObject(source, sizeof info, &info);
    const int w = info.bmWidth, h = info.bmHeight;
    BITMAPINFO bi{};
    // A negative height asks for a top-down 32-bit DIB, so GetDIBits and CreateDIBSection below
    // share one row order and px maps one to one onto the output.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> px(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0));
    HDC screen = GetDC(nullptr);
    // GetDIBits converts the bitmap, whatever its own format, into px; it needs a DC, here the
    // screen's.
    const int rows = px.empty() ? 0 : GetDIBits(screen, source, 0, h, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(source);
    // A short read (fewer rows than h) or a 0-sized bitmap gives null; source is already deleted
    // either way.
    if (rows != h || px.empty())
        return nullptr;
    // The colour table of the picture: its distinct colours, each recoloured once.
    std::vector<COLORREF> from, to;
    // from keeps each colour once, in first-seen order; to[k] becomes the recoloured from[k].
    for (uint32_t p : px)
    {
        const COLORREF c = FromPixel(p);
        if (std::find(from.begin(), from.end(), c) == from.end())
            from.push_back(c);
    }
    to = from;
    // Recolouring the distinct colours once, not each pixel, maps every pixel of one colour the
    // same way.
    RecolorPalette(to.data(), static_cast<int>(to.size()), CImageManager::GetMaskColor());
    void* bits = nullptr;
    HBITMAP out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!out)
        return nullptr;
    auto* dst = static_cast<uint32_t*>(bits);
    for (size_t i = 0; i < px.size(); ++i)
    {
        const COLORREF c = FromPixel(px[i]);
        // Every pixel's colour was collected into from above, so k is always in range.
        const size_t k = size_t(std::find(from.begin(), from.end(), c) - from.begin());
        dst[i] = ToPixel(to[k]);
    }
    return out;
}
} // namespace gf::theme

BOOL LoadToolbarBitmapIcons(UINT id)
{
    // Without a toolbar template there are no commands to give icons to.
    const ToolBarTemplate* t = gf::ui::FindToolBarTemplate(id);
    if (!t)
        return FALSE;
    HBITMAP bitmap = gf::theme::LoadRecoloredBitmap(id);
    if (!bitmap)
        return FALSE;
    std::vector<UINT> commands;
    // Entries of 0 are dropped, so only nonzero command ids reach SetIcons, in template order.
    for (UINT item : t->items)
        if (item)
            commands.push_back(item);
    const BOOL ok = CImageManager::Instance().SetIcons(bitmap, commands.data(), static_cast<int>(commands.size()),
                                                       CSize(t->width, t->height));
    // The bitmap is deleted after SetIcons, whatever it returned.
    DeleteObject(bitmap);
    return ok;
}
