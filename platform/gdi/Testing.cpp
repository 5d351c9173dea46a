// Pixel read-back and PNG dumps for tests.

#include "platform/gdi/Testing.h"
#include "platform/gdi/GdiInternal.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gf
{
namespace
{
// Copies an image surface into packed rows of width * 4 bytes. A null surface gives an empty 0 x 0
// Pixels. The surface is flushed first so drawing still pending in Cairo reaches its memory before
// the copy.
Pixels FromSurface(cairo_surface_t* s)
{
    Pixels px;
    if (!s)
        return px;
    cairo_surface_flush(s);
    px.width = cairo_image_surface_get_width(s);
    px.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    px.bgra.resize(size_t(px.width) * px.height * 4);
    // The stride may be larger than width * 4, so each row is copied on its own.
    for (int y = 0; y < px.height; ++y)
        std::memcpy(&px.bgra[size_t(y) * px.width * 4], data + size_t(y) * stride, size_t(px.width) * 4);
    return px;
}
} // namespace

size_t CountGdiObjects()
{
    return gdi::ObjectCount();
}

Pixels ReadPixels(HDC hdc)
{
    auto dc = gdi::AsDC(hdc);
    if (!dc)
        return {};
    // Reads the whole target surface, not only the part the DC covers.
    const gdi::Target t = gdi::GetTarget(dc);
    return FromSurface(t.surface);
}

Pixels ReadPixels(HBITMAP bitmap)
{
    auto b = gdi::AsBitmap(bitmap);
    if (b)
        gdi::Settle(b);
    return FromSurface(b ? b->surface : nullptr);
}

bool WritePng(const Pixels& px, const std::string& path)
{
    // Empty pixels write nothing and report failure.
    if (px.width <= 0 || px.height <= 0)
        return false;
    // RGB24 has the same 4-byte layout as the BGRA buffer, so rows copy straight across and the
    // alpha byte is ignored.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, px.width, px.height);
    const int stride = cairo_image_surface_get_stride(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < px.height; ++y)
        std::memcpy(data + size_t(y) * stride, &px.bgra[size_t(y) * px.width * 4], size_t(px.width) * 4);
    // Tells Cairo its memory was written directly, before the PNG is encoded.
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

std::string SaveFailureImage(const Pixels& px, const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "gf-test-failures";
    std::error_code ec;
    // A directory that cannot be made is not reported here. The write then fails, and the result
    // is an empty string.
    std::filesystem::create_directories(dir, ec);
    const std::string path = (dir / (name + ".png")).string();
    return WritePng(px, path) ? path : std::string();
}
} // namespace gf
