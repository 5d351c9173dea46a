/*
 * WriteDng writes two directories in order. The preview directory goes first; its SUBIFD tag
 * reserves one slot, which libtiff fills with the offset of the next directory written. The raw
 * colour filter array image follows in that sub-IFD. DngLayout carries the sizes, the orientation,
 * an optional preview JPEG and a callback that gives each sensor sample. The function returns
 * false if the file cannot be opened or if any strip, scanline or directory write fails.
 */
#pragma once
// Test and benchmark helper: writes a small DNG with libtiff. IFD 0 holds a preview (a
// given JPEG, or uncompressed RGB) and the camera tags; its sub-IFD holds the 16-bit RGGB
// sensor data, 12 bits used.

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DngLayout
{
    int width = 32, height = 24;
    int orientation = 1;
    std::vector<uint8_t> jpeg; // the preview; empty: an uncompressed RGB preview
    int previewWidth = 16, previewHeight = 8;
    // The callback is called once per pixel, row by row. The default gives a flat 1000, under the
    // white level of 4095.
    std::function<uint16_t(int x, int y)> sample = [](int, int) { return uint16_t(1000); };
};

inline bool WriteDng(const std::string& path, const DngLayout& dng)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    const uint8_t version[4] = {1, 4, 0, 0};
    const float matrix[9] = {1.0f, 0, 0, 0, 1.0f, 0, 0, 0, 1.0f};
    const float neutral[3] = {0.5f, 1.0f, 0.8f};
    // The zero only reserves the one sub-IFD entry; libtiff writes the real offset when the next
    // directory is closed.
    uint64_t subIfd = 0;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, dng.previewWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, dng.previewHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, dng.previewHeight);
    TIFFSetField(t, TIFFTAG_MAKE, "Glowtest");
    TIFFSetField(t, TIFFTAG_MODEL, "Tiny");
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Glowtest Tiny");
    TIFFSetField(t, TIFFTAG_ORIENTATION, dng.orientation);
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_SUBIFD, 1, &subIfd);
    // A given JPEG goes into the strip byte for byte, under YCbCr JPEG tags. Without one, the
    // preview is previewWidth × previewHeight × 3 bytes of 128: with the defaults, 16 × 8 × 3 =
    // 384 bytes.
    std::vector<uint8_t> preview = dng.jpeg;
    if (!dng.jpeg.empty())
    {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    }
    else
    {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        preview.assign(size_t(dng.previewWidth) * dng.previewHeight * 3, 128);
    }
    // The whole preview is one strip, because ROWSPERSTRIP equals its height, and it is written
    // raw, without libtiff's encoder. TIFFWriteDirectory then ends IFD 0, so the tags set next
    // belong to the sub-IFD.
    bool ok = TIFFWriteRawStrip(t, 0, preview.data(), tmsize_t(preview.size())) >= 0 && TIFFWriteDirectory(t);

    const uint16_t dims[2] = {2, 2};
    // The colour filter array codes 0, 1, 1, 2 over a 2 × 2 repeat are red, green / green, blue.
    const uint8_t pattern[4] = {0, 1, 1, 2};
    const uint32_t white = 4095;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, dng.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, dng.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // At 16 rows per strip, the default 24-row image spans two strips.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dims);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, &white);
    std::vector<uint16_t> row(size_t(dng.width));
    // The loop stops at the first failed scanline. The cleared ok then also skips the final
    // directory write.
    for (int y = 0; y < dng.height && ok; ++y)
    {
        for (int x = 0; x < dng.width; ++x)
            row[size_t(x)] = dng.sample(x, y);
        ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(t);
    // TIFFClose runs on every path after the open, including after a failed write.
    TIFFClose(t);
    return ok;
}
