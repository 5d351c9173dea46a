#pragma once
// The imaging library's bridges between pixel buffers and the drawing layer: drawing
// buffers into device contexts, device bitmaps and device-independent bitmaps (DIBs)
// made from buffers and read back into them.
//
// Buffers: rows top-down, row bytes as given, 24-bit pixels R, G, B; 8- and 1-bit
// buffers with a palette of RGBQUAD entries (1-bit rows: leftmost pixel in the most
// significant bit). A DIB is one packed block: BITMAPINFOHEADER, colour table, rows
// (bottom-up unless the height is negative, each padded to 4 bytes); DIBs made here
// come from GlobalAlloc and the caller releases them with GlobalFree.
// Every function sets the calling thread's last error (ImageLibCore.h); those
// returning BOOL return FALSE exactly when they set a non-zero error.

#include "platform/base/Types.h"
#include "platform/imagelib/ImageLibCore.h"

// Drawing at natural size with the top-left corner at (x, y). `flags` is accepted
// and has no effect here.
BOOL _is5_DrawRGB(HDC dc, const BYTE* rgb, UINT width, UINT height, UINT rowBytes, int x, int y, UINT flags);
BOOL _is5_Draw8Bit(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes, const RGBQUAD* palette,
                   int x, int y, UINT flags);
BOOL _is5_Draw1Bit(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes, const RGBQUAD* palette,
                   int x, int y, UINT flags);

// Drawing stretched into (x, y, destWidth, destHeight) with the device context's
// stretch mode.
BOOL _is5_StretchDrawRGB(HDC dc, const BYTE* rgb, UINT width, UINT height, UINT rowBytes, int x, int y,
                         int destWidth, int destHeight);
BOOL _is5_StretchDraw8Bit(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes,
                          const RGBQUAD* palette, int x, int y, int destWidth, int destHeight);
BOOL _is5_StretchDraw1Bit(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes,
                          const RGBQUAD* palette, int x, int y, int destWidth, int destHeight);

// How device bitmaps are made (0 or 1). Both make a bitmap compatible with the screen
// here, so the choice is taken and changes nothing.
void _is5_SetHBITMAPCreateMethod(UINT method);

// A new device bitmap holding the 24-bit buffer; null on failure. The caller
// deletes it with DeleteObject. `flags` and `dc` are accepted and have no effect.
HBITMAP _is5_RGBToHBITMAP(const BYTE* rgb, UINT width, UINT height, UINT rowBytes, UINT flags, HDC dc);
// A new device bitmap holding a DIB.
HBITMAP _is5_DIBToHBITMAP(const void* dib, UINT flags, HDC dc);

// DIBs from 8-bit (bitsPerPixel 8) or 1-bit buffers, with `colors` palette entries
// (0 = all) and the resolution in pixels per metre; null on failure.
HGLOBAL _is5_8BitToDIB(const BYTE* bits, UINT width, UINT height, UINT rowBytes, UINT colors,
                       UINT bitsPerPixel, const RGBQUAD* palette, UINT xPelsPerMeter, UINT yPelsPerMeter);
HGLOBAL _is5_1BitToDIB(const BYTE* bits, UINT width, UINT height, UINT rowBytes, const RGBQUAD* palette,
                       UINT xPelsPerMeter, UINT yPelsPerMeter);

// Size of a DIB (0 for a null or damaged header) and its pixels as a top-down 24-bit
// R, G, B buffer of width * 3 bytes per row.
UINT _is5_DIBWidth(const void* dib);
UINT _is5_DIBHeight(const void* dib);
BOOL _is5_DIBToRGB(const void* dib, BYTE* rgb);

// Size of a device bitmap, and its pixels as a top-down 24-bit R, G, B buffer of
// width * 3 bytes per row. `dc` and `flags` are accepted and have no effect.
BOOL _is5_GetHBITMAPDimensions(HBITMAP bitmap, UINT* width, UINT* height);
BOOL _is5_HBITMAPToRGB(HBITMAP bitmap, HDC dc, UINT flags, BYTE* rgb);

// A rectangle of a device context (logical coordinates) as a top-down 24-bit
// R, G, B buffer; parts outside the device context's surface read as black.
BOOL _is5_DCToRGB(HDC dc, int left, int top, UINT width, UINT height, BYTE* rgb);
