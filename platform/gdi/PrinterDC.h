#pragma once
// Printer device contexts. A printer DC draws, like every DC of this layer, on
// pixels: one page's printable area at the printer's resolution. Between
// StartDoc and EndDoc each EndPage puts that picture on a page of a PDF file,
// at its place inside the sheet, and clears it for the next page. Device (0, 0)
// is the top-left corner of the printable area, as on a real printer;
// GetDeviceCaps answers the printer's resolution, page size and margins.

#include "platform/base/String.h"
#include "platform/gdi/Win32Gdi.h"

#include <cairo.h>

#define TECHNOLOGY 2
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

// Results of the page calls.
#define SP_ERROR (-1)

struct DOCINFO
{
    int cbSize;
    LPCTSTR lpszDocName;
    LPCTSTR lpszOutput; // the PDF file to write
    LPCTSTR lpszDatatype;
    DWORD fwType;
};

// A document of pages on a printer DC: StartDoc opens the output file (SP_ERROR
// when it cannot be written), EndPage adds the page drawn since StartPage,
// EndDoc finishes the file (SP_ERROR when writing failed), AbortDoc drops it.
int StartDoc(HDC dc, const DOCINFO* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

namespace gf
{
// A sheet as it is printed: its size (already turned for landscape), the
// margins the printer cannot print on, in millimetres, and the resolution.
struct PrinterPage
{
    double widthMm = 210.0;
    double heightMm = 297.0;
    double leftMm = 0.0;
    double topMm = 0.0;
    double rightMm = 0.0;
    double bottomMm = 0.0;
    int dpi = 300;
};

// A printer DC for the page; its printable area starts white. Null for a page
// too small to hold a pixel or too large to keep in memory. DeleteDC ends it
// (and abandons an unfinished document).
HDC CreatePrinterDC(const PrinterPage& page);
// Whether the DC is a printer DC.
bool IsPrinterDC(HDC dc);
// The picture of the printable area drawn so far (ARGB32), owned by the DC;
// null for any other DC.
cairo_surface_t* PrinterSurface(HDC dc);
} // namespace gf
