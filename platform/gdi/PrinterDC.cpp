// Printer device contexts: the printable area as pixels, pages into a PDF file.

#include "platform/gdi/PrinterDC.h"

#include "platform/gdi/GdiInternal.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace gf::gdi
{
// All sizes are device pixels at page.dpi. offsetX and offsetY are the left and top margins, and
// width and height the printable area. Copying is deleted because the state owns the open PDF
// surface.
struct PrinterState
{
    gf::PrinterPage page;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int width = 0; // printable area
    int height = 0;
    cairo_surface_t* pdf = nullptr; // between StartDoc and EndDoc
    std::string output;
    int pages = 0;

    PrinterState() = default;
    PrinterState(const PrinterState&) = delete;
    PrinterState& operator=(const PrinterState&) = delete;
    ~PrinterState() { Drop(); }

    // Ends an unfinished document and removes its file.
    void Drop()
    {
        if (!pdf)
            return;
        // Finishing before destroying closes the PDF stream; then the output file is removed.
        // Without an open document nothing happens.
        cairo_surface_finish(pdf);
        cairo_surface_destroy(pdf);
        pdf = nullptr;
        std::remove(output.c_str());
    }
};

std::optional<int> PrinterCaps(const DC* dc, int index)
{
    // dc->printer is dereferenced without a check, so this must be reached only for printer DCs.
    const PrinterState& p = *dc->printer;
    switch (index)
    {
    case TECHNOLOGY:
        return DT_RASPRINTER;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return p.page.dpi;
    case HORZRES:
        return p.width;
    case VERTRES:
        return p.height;
    case HORZSIZE: // millimetres of the printable area
        // For example, width 4800 at 600 dpi gives 4800*25.4/600 = 203.2, which rounds to 203 mm.
        return static_cast<int>(std::lround(p.width * 25.4 / p.page.dpi));
    case VERTSIZE:
        return static_cast<int>(std::lround(p.height * 25.4 / p.page.dpi));
    case PHYSICALWIDTH:
        return p.physicalWidth;
    case PHYSICALHEIGHT:
        return p.physicalHeight;
    case PHYSICALOFFSETX:
        return p.offsetX;
    case PHYSICALOFFSETY:
        return p.offsetY;
    default:
        return std::nullopt;
    }
}
} // namespace gf::gdi

using namespace gf::gdi;

namespace
{
int Pixels(double mm, int dpi)
{
    // For example, 210 mm at 300 dpi gives 210/25.4*300 = 2480.3, which rounds to 2480 pixels.
    return static_cast<int>(std::lround(mm / 25.4 * dpi));
}

// The printer state of a printer DC, or null.
PrinterState* StateOf(HDC hdc, Ref<DC>& pin)
{
    // pin holds the DC, and the returned pointer stays valid only while the caller keeps pin.
    pin = AsDC(hdc);
    return pin && pin->printer ? pin->printer.get() : nullptr;
}

void ClearToWhite(cairo_surface_t* s)
{
    cairo_t* cr = cairo_create(s);
    // SOURCE replaces every pixel, alpha included, so the result is opaque white whatever was
    // there before.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// Pixels of one printable area beyond which a page is refused (A3 at 600 dpi fits).
constexpr long long kMaxPagePixels = 80LL * 1000 * 1000;
} // namespace

namespace gf
{
HDC CreatePrinterDC(const PrinterPage& page)
{
    // dpi must lie in 10..2400, and !(x > 0) also rejects NaN sizes.
    if (page.dpi < 10 || page.dpi > 2400 || !(page.widthMm > 0) || !(page.heightMm > 0))
        return nullptr;
    auto state = std::make_shared<PrinterState>();
    state->page = page;
    state->physicalWidth = Pixels(page.widthMm, page.dpi);
    state->physicalHeight = Pixels(page.heightMm, page.dpi);
    // Negative margins count as zero.
    state->offsetX = Pixels(std::max(0.0, page.leftMm), page.dpi);
    state->offsetY = Pixels(std::max(0.0, page.topMm), page.dpi);
    // For example, A4 at 300 dpi with 5 mm side margins: Pixels(5, 300) = 59, so the width is 2480
    // - 59 - 59 = 2362.
    state->width = state->physicalWidth - state->offsetX - Pixels(std::max(0.0, page.rightMm), page.dpi);
    state->height = state->physicalHeight - state->offsetY - Pixels(std::max(0.0, page.bottomMm), page.dpi);
    // Margins that leave no area, or an area over kMaxPagePixels, refuse the DC.
    if (state->width <= 0 || state->height <= 0 ||
        static_cast<long long>(state->width) * state->height > kMaxPagePixels)
        return nullptr;
    cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, state->width, state->height);
    if (cairo_surface_status(raster) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(raster);
        return nullptr;
    }
    ClearToWhite(raster);
    HDC hdc = CreateSurfaceDC(raster, POINT{0, 0}, nullptr);
    cairo_surface_destroy(raster); // the DC holds it
    // The state is attached only if a DC came back; otherwise it is discarded and hdc is returned
    // as it is.
    if (Ref<DC> dc = AsDC(hdc))
        dc->printer = std::move(state);
    return hdc;
}

bool IsPrinterDC(HDC hdc)
{
    Ref<DC> pin;
    return StateOf(hdc, pin) != nullptr;
}

cairo_surface_t* PrinterSurface(HDC hdc)
{
    Ref<DC> pin;
    if (!StateOf(hdc, pin))
        return nullptr;
    // Pending cairo drawing is flushed into the pixels before the caller reads them.
    cairo_surface_flush(pin->surface);
    return pin->surface;
}
} // namespace gf

int StartDoc(HDC hdc, const DOCINFO* info)
{
    Ref<DC> pin;
    PrinterState* p = StateOf(hdc, pin);
    // An output path is required, and a document must not already be open.
    if (!p || !info || !info->lpszOutput || !info->lpszOutput[0] || p->pdf)
        return SP_ERROR;
    p->output = gf::Utf16ToUtf8(info->lpszOutput);
    // The PDF page is the whole sheet in points, at 72/25.4 points per mm; for example, 210 mm
    // becomes 595.3 pt.
    const double points = 72.0 / 25.4;
    cairo_surface_t* pdf =
        cairo_pdf_surface_create(p->output.c_str(), p->page.widthMm * points, p->page.heightMm * points);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(pdf);
        return SP_ERROR;
    }
    if (info->lpszDocName && info->lpszDocName[0])
        cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, gf::Utf16ToUtf8(info->lpszDocName).c_str());
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "GlowFurnace");
    p->pdf = pdf;
    p->pages = 0;
    return 1;
}

int StartPage(HDC hdc)
{
    Ref<DC> pin;
    PrinterState* p = StateOf(hdc, pin);
    if (!p)
        return SP_ERROR;
    // The surface is reset to white whether or not a document is open.
    ClearToWhite(pin->surface);
    return 1;
}

int EndPage(HDC hdc)
{
    Ref<DC> pin;
    PrinterState* p = StateOf(hdc, pin);
    if (!p)
        return SP_ERROR;
    if (!p->pdf) // no document: the page was only drawn (a preview)
        return 1;
    // The raster is flushed so that all drawing is in its pixels before it is used as a source.
    cairo_surface_flush(pin->surface);
    cairo_t* cr = cairo_create(p->pdf);
    // The printable area at its place on the sheet, one device pixel a dot.
    const double scale = 72.0 / p->page.dpi;
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, pin->surface, p->offsetX, p->offsetY);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The page count grows even when cairo has failed; the status is checked only afterwards.
    cairo_surface_show_page(p->pdf);
    ++p->pages;
    return cairo_surface_status(p->pdf) == CAIRO_STATUS_SUCCESS ? 1 : SP_ERROR;
}

int EndDoc(HDC hdc)
{
    Ref<DC> pin;
    PrinterState* p = StateOf(hdc, pin);
    if (!p || !p->pdf)
        return SP_ERROR;
    cairo_surface_finish(p->pdf);
    // Finishing writes the file out before the status is read. A document that failed or has no
    // pages is removed.
    const bool ok = cairo_surface_status(p->pdf) == CAIRO_STATUS_SUCCESS && p->pages > 0;
    cairo_surface_destroy(p->pdf);
    p->pdf = nullptr;
    if (!ok)
        std::remove(p->output.c_str());
    return ok ? 1 : SP_ERROR;
}

int AbortDoc(HDC hdc)
{
    Ref<DC> pin;
    PrinterState* p = StateOf(hdc, pin);
    if (!p || !p->pdf)
        return SP_ERROR;
    // Drop closes the document and deletes its file.
    p->Drop();
    return 1;
}
