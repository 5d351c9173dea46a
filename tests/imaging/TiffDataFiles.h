#pragma once
// The TIFF files of tests/data/tiff that the library, the image-file buffer and the
// thumbnail loader tests share: the damaged files whose headers declare far more than
// their data holds (one table for every road a picture is opened by), the pictures the
// made files hold, and the measure of what a refusal may cost.
//
// The made files (ImageMagick from PNM files of the pictures below, tiffcp for the tiles
// of 256): ok-tiled-uncompressed-1bit.tif (70 x 46 in 32 x 32 tiles), -grey8, -grey16
// (little-endian), -rgb8 and -rgb16 (big-endian) (40 x 24 in 16 x 16 tiles), all without
// compression; ok-deflate-tiles-of-256-larger-than-picture.tif (the RGB picture in one
// Deflate tile of 256 x 256); ok-rgba16.tif (40 x 24 RGB with unassociated alpha, 16 bits,
// in strips); ok-rgba8-separate-planes.tif (the same in 8 bits, LZW, one plane per sample).

#include "tests/DataFiles.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tiffdata
{
struct Damaged
{
    const char* file;
    const char* declares;
};

// Every road must refuse each of these as damaged, quickly, without the memory declared.
inline const std::vector<Damaged>& DamagedFiles()
{
    static const std::vector<Damaged> files = {
        {"bad-jbig-planes-declared-size.tif",
         "a 64 x 40 JBIG strip whose own header declares about 4.3 billion x 65,535 (the JBIG "
         "library ends the process when it cannot allocate that)"},
        {"bad-lerc-one-strip-declared-size.tif", "one LERC strip of 60,000 x 60,000 in 64 bytes"},
        {"bad-tile-larger-than-picture.tif", "a 16 x 16 picture in one 32,768 x 32,768 tile of 256 bytes"},
        {"bad-zstd-declared-size.tif", "ZSTD, 4,865 x 65,532 in 130 bytes"},
        {"bad-unknown-codec-declared-size.tif", "a code libtiff cannot decode, 4,865 x 65,532"},
        {"bad-compression-zero-declared-size.tif", "compression 0 and a repeated height, 7,701 x 63,757"},
        {"bad-wide-lzw-tiles-per-thread.tif",
         "256 x 16,384 in LZW tiles of 65,520 x 2,048 (134 MB each), all the same 50 KB"},
    };
    return files;
}

inline std::string PathOf(const std::string& file)
{
    return datafiles::Folder("tiff") + "/" + file;
}

// The 40 x 24 picture of the grey and colour files: 8-bit values per channel (0 grey,
// 1 to 3 red, green, blue, 4 alpha). The 16-bit files hold v << 8 | (v ^ 0x55), whose
// nearest 8-bit value is v and whose low byte differs from its high one.
constexpr uint32_t kW = 40, kH = 24;
inline uint8_t Sample(uint32_t x, uint32_t y, int channel)
{
    switch (channel)
    {
    case 0:
        return uint8_t(x * 5 + y * 11);
    case 1:
        return uint8_t(x * 7);
    case 2:
        return uint8_t(y * 9);
    case 3:
        return uint8_t(x * 3 + y * 5);
    default:
        return uint8_t(x * 6 + y * 4);
    }
}

// The 70 x 46 bilevel picture: black where this holds.
constexpr uint32_t kBilevelW = 70, kBilevelH = 46;
inline bool BilevelBlack(uint32_t x, uint32_t y)
{
    return (x * 3 + y * 5) % 7 < 3;
}

// A tiled file of the made ones and the channel its grey or colour samples come from.
struct Tiled
{
    const char* file;
    bool bilevel;
    int firstChannel; // 0 grey (R = G = B), 1 colour
};
inline const std::vector<Tiled>& TiledFiles()
{
    static const std::vector<Tiled> files = {
        {"ok-tiled-uncompressed-1bit.tif", true, 0},
        {"ok-tiled-uncompressed-grey8.tif", false, 0},
        {"ok-tiled-uncompressed-grey16.tif", false, 0},
        {"ok-tiled-uncompressed-rgb8.tif", false, 1},
        {"ok-tiled-uncompressed-rgb16.tif", false, 1},
        {"ok-deflate-tiles-of-256-larger-than-picture.tif", false, 1},
    };
    return files;
}

// The R, G, B bytes pixel (x, y) of a tiled file's picture has.
inline void ExpectedRgb(const Tiled& t, uint32_t x, uint32_t y, uint8_t rgb[3])
{
    for (int c = 0; c < 3; ++c)
        rgb[c] = t.bilevel ? (BilevelBlack(x, y) ? 0 : 255) : Sample(x, y, t.firstChannel ? 1 + c : 0);
}

// The most resident memory the process held since construction, above what it held
// then (the kernel's high-water mark, reset at construction). A read that touches
// memory of the size its file declares shows here, whatever allocated it.
class PeakMemory
{
public:
    PeakMemory()
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.close();
        m_start = HighWater();
        m_ok = !reset.fail() && m_start > 0;
    }
    bool Ok() const { return m_ok; }
    uint64_t Growth() const
    {
        const uint64_t now = HighWater();
        return now > m_start ? now - m_start : 0;
    }

private:
    static uint64_t HighWater()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stoull(line.substr(6)) * 1024;
        return 0;
    }

    bool m_ok = false;
    uint64_t m_start = 0;
};

// What a refusal may cost: far below the least any of the damaged files declares.
constexpr uint64_t kRefusalBytes = uint64_t(48) << 20;
} // namespace tiffdata
