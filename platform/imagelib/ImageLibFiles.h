#pragma once
// The imaging library's file side: sources and destinations (files by UTF-16 path and
// memory blocks), format detection, dimension and palette queries, readers and writers
// of every format, JPEG markers and DCT scaling.
//
// Conventions shared by every call here:
// - The calling thread's last error is set (0 on success, IS_ERR_* otherwise).
// - Readers return a pixel block from GlobalAlloc that the caller releases with
//   GlobalFree, or null on failure. Rows are top-down and packed without gaps:
//   1 bit: (width + 7) / 8 bytes, most significant bit first; 8 bits: palette indexes;
//   24 bits: R, G, B; 32 bits: R, G, B, A (straight); 48 bits: R, G, B as native
//   16-bit values.
// - Palettes are 256 RGBQUAD entries (B, G, R, reserved) owned by the caller.
// - Writers return the number of bytes they wrote, 0 on failure.
// - Queued JPEG output markers and texts and queued PNG texts are shared by every
//   thread: a caller may queue them on one thread and save on another. JPEG DCT scaling
//   and the list of JPEG input markers are per thread, each set right before its use:
//   one thread's preview scaling or marker read never reaches another thread's.

#include "platform/imagelib/ImageLibCore.h"

struct IS5Source;
struct IS5Dest;
typedef IS5Source* HISSRC;
typedef IS5Dest* HISDEST;

// Resolution record exchanged with the writers and the dimension queries. The unit is
// the format's own: JPEG 0 none, 1 per inch, 2 per centimetre; BMP and PNG 0 none or
// unknown, 1 per metre; TIFF 1 none, 2 per inch, 3 per centimetre.
struct ISRESOLUTION
{
    double x;
    double y;
    INT32 unit;
};

// Format codes of _is5_GuessFileType.
enum : UINT32
{
    IS_FMT_UNKNOWN = 0,
    IS_FMT_BMP = 1,
    IS_FMT_GIF = 2,
    IS_FMT_JPG = 3,
    IS_FMT_PNG = 4,
    IS_FMT_PCX = 5,
    IS_FMT_TIFF = 6,
    IS_FMT_WMF = 7,
    IS_FMT_EMF = 8,
    IS_FMT_PSD = 10,
    IS_FMT_WBMP = 13,
    IS_FMT_TGA = 14,
    IS_FMT_PCD = 16
};

// Library start-up and shut-down. The library keeps no global state that needs them;
// they exist so that the program's start and end read as before.
BOOL _is5_Initialize(const char* key = nullptr);
void _is5_Exit();

// ---- Sources and destinations -------------------------------------------------------

// Null (last error IS_ERR_FILEOPEN) when the file can't be opened.
HISSRC _is5_OpenFileSourceW(LPCWSTR path);
// The bytes are not copied; they must outlive the source.
HISSRC _is5_OpenMemorySource(const BYTE* data, UINT32 length);
// origin 0 from the start, 1 from the current position, 2 from the end. TRUE on success.
BOOL _is5_Seek(HISSRC source, INT32 offset, UINT32 origin);
// Releases the source; returns the position it had reached.
UINT32 _is5_CloseSource(HISSRC source);

// append 0 creates or truncates the file. Null (IS_ERR_FILEOPEN) on failure.
HISDEST _is5_OpenFileDestW(LPCWSTR path, BOOL append);
// With a buffer, writes go into it and a write beyond size fails (IS_ERR_FILEWRITE);
// with a null buffer the destination keeps a growing block of its own (size is then
// only the first reservation) that _is5_GetMemoryDestBuffer shows until the close.
HISDEST _is5_OpenMemoryDest(BYTE* buffer, UINT32 size, UINT32 flags);
// The bytes written so far into a memory destination and their count; null for a file.
const BYTE* _is5_GetMemoryDestBuffer(HISDEST dest, UINT32* length);
// Releases the destination; returns the number of bytes it holds (0 when a write or
// the final flush failed, with IS_ERR_FILEWRITE).
UINT32 _is5_CloseDest(HISDEST dest);

// ---- Detection --------------------------------------------------------------------

// One of the IS_FMT_ codes, from the content; the path's extension only decides between
// formats that have no signature of their own (TGA without footer, WBMP). The source
// is left at its start.
UINT32 _is5_GuessFileType(HISSRC source, LPCWSTR path);

// ---- JPEG -------------------------------------------------------------------------

// bpp is 8 for grey files, 24 for colour and 32 for CMYK ones.
BOOL _is5_GetJPGDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp, ISRESOLUTION* res);
// The next _is5_ReadJPG of this thread decodes at num / denom of the size (denom 1, 2,
// 4 or 8 with num 1). The setting is used up by that read.
void _is5_SetJPGDCTScaleFactors(UINT32 num, UINT32 denom);
// bpp 24 (grey and CMYK files converted) or 8 (colour files converted to grey).
BYTE* _is5_ReadJPG(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, UINT32 flags);
// bpp 24 or 8 (grey); quality 1..100; res may be null. flags 1 writes a progressive
// file. The queued output markers and texts go into the file.
UINT32 _is5_WriteJPG(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     UINT32 quality, const ISRESOLUTION* res, UINT32 flags);
// The same two calls over four-byte B, G, R, A pixels in rows the caller owns: the first
// row (the top of the picture) at firstRow, each next one `stride` bytes on (negative
// for a bottom-up picture), so that neither side needs a second copy of the picture.
// The reader decodes at full size only, into exactly width x height (the file's size),
// with alpha 255; a CMYK file gives IS_ERR_NOTSUPPORTED (read it with _is5_ReadJPG).
// The pixels are those _is5_ReadJPG gives, and the writer's file is byte for byte the
// one _is5_WriteJPG makes of the same R, G, B (the fourth byte is not read).
BOOL _is5_ReadJPGIntoBGRA(HISSRC source, BYTE* firstRow, INT32 stride, UINT32 width, UINT32 height, UINT32 flags);
UINT32 _is5_WriteJPGFromBGRA(HISDEST dest, const BYTE* firstRow, UINT32 width, UINT32 height, INT32 stride,
                             UINT32 quality, const ISRESOLUTION* res, UINT32 flags);

// Output markers: type is the marker code (224..239 for APP0..APP15, 254 for COM); the
// payload (at most 65533 bytes) is copied.
BOOL _is5_AddJPGOutputMarker(const BYTE* data, UINT32 length, UINT32 type);
void _is5_ClearJPGOutputMarkers();
// Comment texts written as COM segments by the next JPEG writes.
BOOL _is5_AddJPGOutputText(const char* text);
void _is5_ClearJPGOutputText();

// Input markers: the APP and COM segments of a JPEG stream up to its first scan, in
// file order. Each entry's data holds the 4 bytes FF, type, length high, length low
// before the payload, and its length counts them.
BOOL _is5_ReadJPGMarkers(HISSRC source, UINT32 flags);
UINT32 _is5_GetJPGInputMarkerCount();
BOOL _is5_GetJPGInputMarkerInfo(UINT32 index, UINT32* length, UINT32* type);
// length: in, the room in data; out, the entry's length. FALSE when data is too small.
BOOL _is5_GetJPGInputMarker(UINT32 index, BYTE* data, UINT32* length, UINT32* type);
void _is5_ClearJPGInputMarkers();

// ---- PNG --------------------------------------------------------------------------

// bitDepth is per channel (1, 2, 4, 8, 16); colorType as PNG codes it (0 grey, 2 RGB,
// 3 palette, 4 grey+alpha, 6 RGBA).
BOOL _is5_GetPNGDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bitDepth, UINT32* colorType,
                     ISRESOLUTION* res);
// Fills the palette (grey files get a ramp of 2^bitDepth entries, 256 for 16 bits).
BOOL _is5_GetPNGPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32 flags);
// bpp 1 (1-bit files), 8 (palette and grey files, palette filled), 24, 32 or 48.
BYTE* _is5_ReadPNG(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32 flags);
// colorType 0, 2, 3 or 6 with bitDepth 1 or 8 (colour type 3 with 1 bit for 1-bit
// images). The buffer holds 1-bit, 8-bit index or grey, R,G,B or R,G,B,A rows to match.
// The gamma value is accepted and not written: a gAMA chunk other than the sRGB one would
// make other programs show the pixels darker or lighter than they are. The resolution
// record's units 2 (inch) and 3 (centimetre) are stored converted to pixels per metre.
UINT32 _is5_WritePNG(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes,
                     UINT32 bitDepth, UINT32 colorCount, const RGBQUAD* palette, UINT32 colorType,
                     double gamma, const ISRESOLUTION* res, UINT32 flags);
// Text chunks written by the next PNG writes (of any thread).
BOOL _is5_AddPNGOutputText(const char* key, const char* text);
void _is5_ClearPNGOutputText();

// ---- TIFF -------------------------------------------------------------------------

BOOL _is5_GetTIFFDims(HISSRC source, UINT32 page, UINT32* width, UINT32* height, UINT32* bpp,
                      ISRESOLUTION* res);
// bpp 1 (bilevel files; bit 0 is white, bit 1 black), 8 (palette and grey files), 24
// or 32. Rows come in the order the file stores them, whatever its orientation tag.
BYTE* _is5_ReadTIFF(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32 page,
                    UINT32 flags);
// The page's orientation tag (1 to 8, 1 when the file has none): how its stored rows
// stand to the picture, as the EXIF orientation of a JPEG file. 0 when it cannot be read.
UINT32 _is5_GetTIFFOrientation(HISSRC source, UINT32 page);
// bpp 1, 8 (with palette, or grey when palette is null), 24 or 32. compression is a
// TIFF compression code (1 none, 5 LZW, 8 deflate, 32773 PackBits, 4 CCITT G4 for 1-bit);
// codes that do not suit the depth write uncompressed. 1-bit: flags 32 when bit 0 is
// black, else bit 0 is white.
UINT32 _is5_WriteTIFF(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp,
                      UINT32 rowBytes, const RGBQUAD* palette, UINT32 compression, const ISRESOLUTION* res,
                      UINT32 flags);

// ---- GIF --------------------------------------------------------------------------

// bpp is the size of the colour table in bits (1..8).
BOOL _is5_GetGIFDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp);
// The first image as 8-bit indexes; the palette holds its colour table and
// transparentIndex the transparent index or -1.
BYTE* _is5_ReadGIF(HISSRC source, UINT32* width, UINT32* height, INT32* transparentIndex, RGBQUAD* palette,
                   UINT32 flags);
// An 8-bit image (bpp 1..8 decides the colour table size); interlaced writes the rows
// interlaced; transparentIndex -1 for none.
UINT32 _is5_WriteGIF(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes,
                     UINT32 interlaced, INT32 transparentIndex, UINT32 bpp, const RGBQUAD* palette,
                     UINT32 flags);

// ---- BMP --------------------------------------------------------------------------

// res: pixels per metre with unit 1, or 0 x 0 with unit 0 when the file has none.
BOOL _is5_GetBMPDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp, ISRESOLUTION* res);
BOOL _is5_GetBMPPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32 flags);
// bpp 24 (any file), 8 (files of at most 8 bits) or 1 (1-bit files).
BYTE* _is5_ReadBMP(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32 flags);
// bpp 1, 8 or 24; colorCount entries of palette for 1 and 8 bits. The record's x and y
// are pixels per metre.
UINT32 _is5_WriteBMP(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     UINT32 colorCount, const RGBQUAD* palette, const ISRESOLUTION* res, UINT32 flags);

// ---- PCX --------------------------------------------------------------------------

BOOL _is5_GetPCXDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp);
BOOL _is5_GetPCXPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32 flags);
BYTE* _is5_ReadPCX(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32 flags);
// bpp 8 (with a 256-entry palette) or 24.
UINT32 _is5_WritePCX(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     const RGBQUAD* palette, const ISRESOLUTION* res, UINT32 flags);

// ---- TGA --------------------------------------------------------------------------

BOOL _is5_GetTGADims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp);
BOOL _is5_GetTGAPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32 flags);
BYTE* _is5_ReadTGA(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32 flags);
// bpp 8 (colour-mapped, palette of 256) or 24; flags 1 writes RLE packets. res is
// accepted and not stored.
UINT32 _is5_WriteTGA(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     const RGBQUAD* palette, const ISRESOLUTION* res, UINT32 flags);

// ---- WBMP -------------------------------------------------------------------------

BOOL _is5_GetWBMPDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp);
// 8 bits per pixel holding 0 (black) or 1 (white); palette {black, white}. bpp must be 8.
BYTE* _is5_ReadWBMP(HISSRC source, UINT32* width, UINT32* height, RGBQUAD* palette, UINT32 bpp, UINT32 flags);
// 8-bit input; every non-zero byte is a white pixel.
UINT32 _is5_WriteWBMP(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes,
                      UINT32 flags);

// ---- PSD (the flattened composite image) ----------------------------------------

// bpp is channels x bits per channel; colorMode as the file codes it (0 bitmap, 1 grey,
// 2 indexed, 3 RGB, 4 CMYK, 7 multichannel, 8 duotone, 9 Lab).
BOOL _is5_GetPSDDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp, UINT32* colorMode);
BOOL _is5_GetPSDPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32 flags);
// bpp 24 (any mode but Lab and multichannel) or 8 (bitmap, grey, duotone, indexed).
BYTE* _is5_ReadPSD(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32 flags);
// bpp 8 (indexed with palette) or 24 (RGB).
UINT32 _is5_WritePSD(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     const RGBQUAD* palette, UINT32 flags);

// ---- Photo CD (read only) ---------------------------------------------------------

// resolution 1 (192 x 128), 2 (384 x 256) or 3 (768 x 512); larger values read 3.
// Returns 24-bit R, G, B.
BYTE* _is5_ReadPCD(HISSRC source, UINT32* width, UINT32* height, UINT32 resolution, UINT32 flags);

// ---- Metafiles ----------------------------------------------------------------------

// Renders the bitmap records of a WMF or EMF file to a 24-bit block on white. The size
// comes from the file's physical size (placeable WMF header, EMF frame) at dpiX x dpiY,
// or from width and height when both are non-zero on input. Vector records are not
// drawn: a metafile without a bitmap record gives IS_ERR_NOTSUPPORTED.
BYTE* _is5_ReadMetafile(LPCWSTR path, UINT32* width, UINT32* height, UINT32 dpiX, UINT32 dpiY, UINT32 flags,
                        UINT32 reserved);
// A metafile holding the 24-bit image as one bitmap record: emf 0 writes a placeable WMF,
// 1 an EMF.
UINT32 _is5_WriteRGBToMetafile(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes,
                               UINT32 emf, UINT32 flags);
