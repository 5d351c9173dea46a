#pragma once
// Loading and shaping of the pictures that the source objects (Main Image,
// Image) read from files, and the camera-RAW cache they share.

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CISImageEx;
struct CSizeInfo;
class CQuickBitmap;
struct LOGFONTW;

// Loads an image file with its alpha channel as 24-bit R, G, B or 32-bit
// R, G, B, A rows (top-down). A camera-RAW file is decoded once into a JPEG
// cache (quality 98) kept in a table of the process by the RAW file's full
// path, size and modification time, so every loader of an unchanged file
// reuses it; *made receives the cache file this call wrote (else it is left
// alone). 0 on success, else the image is empty and the code says why (1 when
// memory ran out, also while a RAW file was decoded).
int LoadPictureFile(const CString& path, CISImageEx& image, CString* made);
// Deletes a cache file that LoadPictureFile wrote and drops it from the table.
void DeleteRawCache(const CString& cachePath);

// Resamples a 24- or 32-bit picture with an imaging-library resize mode;
// nothing for the same size or a size below 1. 0 on success.
int ResizePicture(CISImageEx& image, int width, int height, int mode);
// Turns the picture by (2 pi - angle) into a new picture of the rotated size
// that is first filled white (alpha 0 for 32 bits). 0 on success.
int RotatePictureFree(CISImageEx& image, double angle);
// The picture (24 or 32 bits, top-down) as a bottom-up B, G, R, A bitmap.
void PictureToBitmap(const CISImageEx& image, CQuickBitmap& out);
// The system's menu font.
void GetMenuFont(LOGFONTW& font);

// Drawn elements placed in percent of the main image take the size of the
// image they draw on as the full size until a size broadcast gives one.
void DefaultFullSize(CSizeInfo& size, const CQuickBitmap& image);
