#pragma once
// Pictures exchanged with other programs through the desktop's clipboard: the program's
// packed device-independent bitmaps (DIBs) as PNG and BMP files, which is how desktop
// programs offer pictures, and such files as DIBs again. The files come from other
// programs, so they are read as any outside file is: a damaged or absurd one gives nothing.

#include "platform/base/Memory.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

namespace gf::imagelib
{
// A PNG file of the DIB's pixels (8-bit R, G, B; a 32-bit DIB's fourth byte is not kept,
// as the clipboard's DIBs carry none); empty when the DIB is damaged or the write fails.
std::vector<BYTE> DibToPngFile(const void* dib, size_t size);
// A BMP file: the file header, then the DIB as it is; empty when the DIB is damaged.
std::vector<BYTE> DibToBmpFile(const void* dib, size_t size);
// A 24-bit packed DIB (bottom-up rows, BI_RGB) from the bytes of a PNG or BMP file;
// null when they are neither or cannot be read. The caller releases it with GlobalFree.
HGLOBAL PictureFileToDib(const BYTE* bytes, size_t size);
} // namespace gf::imagelib
