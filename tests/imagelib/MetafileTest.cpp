// Metafiles: the bitmap a writer stores renders back at its pixel size.

#include "CodecTestSupport.h"

#include "platform/base/String.h"

#include <fstream>
#include <unistd.h>

using namespace codectest;

namespace
{
// Writes the bytes to a file in /tmp whose name joins the process id and the given suffix, so
// tests running in separate processes never share a file, and returns the path as UTF-16, the form
// _is5_ReadMetafile takes.
std::u16string WriteTemp(const Bytes& b, const char* name)
{
    const std::string p = std::string("/tmp/gf_meta_") + std::to_string(getpid()) + name;
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete on disk before its path is returned.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return gf::Utf8ToUtf16(p);
}
} // namespace

TEST(Metafile, WmfAndEmfRoundTripTheirBitmap)
{
    const Bytes rgb = Pattern(7, 5, 3);
    // The same bitmap is written once as a WMF (0) and once as an EMF (1), and each must read back
    // alike.
    for (UINT32 emf : {0u, 1u})
    {
        // The row stride of 21 is 7 pixels of 3 bytes each, with no padding.
        const Bytes file =
            Encode([&](HISDEST d) { return _is5_WriteRGBToMetafile(d, rgb.data(), 7, 5, 21, emf, 0); });
        ASSERT_FALSE(file.empty());
        const std::u16string path = WriteTemp(file, emf ? "a.emf" : "a.wmf");
        UINT32 w = 0, h = 0;
        // With w and h at zero the reader gives the stored bitmap's own size, expected to be 7 by
        // 5.
        BYTE* bits = _is5_ReadMetafile(path.c_str(), &w, &h, 100, 100, 0, 0);
        ASSERT_NE(bits, nullptr) << "emf " << emf << " error " << _is5_GetLastError();
        EXPECT_EQ(w, 7u);
        EXPECT_EQ(h, 5u);
        EXPECT_EQ(0, std::memcmp(bits, rgb.data(), rgb.size())) << "emf " << emf;
        // The reader's pixels are a global block, so the caller frees them with GlobalFree.
        GlobalFree(bits);
        // Asked for twice the size, every pixel doubles.
        w = 14, h = 10;
        bits = _is5_ReadMetafile(path.c_str(), &w, &h, 100, 100, 0, 0);
        ASSERT_NE(bits, nullptr);
        // The output's bottom-right pixel (13, 9) begins at byte (14 * 9 + 13) * 3 = 417; doubled,
        // it comes from source pixel (6, 4) at byte (7 * 4 + 6) * 3 = 102.
        EXPECT_EQ(0, std::memcmp(bits + (14 * 9 + 13) * 3, rgb.data() + (7 * 4 + 6) * 3, 3));
        GlobalFree(bits);
        unlink(gf::Utf16ToUtf8(path).c_str());
    }
}

TEST(Metafile, WithoutBitmapRecordsIsNotSupported)
{
    // A bare WMF header, a window extent and the end record.
    const Bytes wmf = {1, 0, 9, 0, 0, 3,    14,   0,  0, 0,  0, 0, 5, 0, 0, 0, 0,
                       0, 5, 0, 0, 0, 0x0C, 0x02, 10, 0, 10, 0, 3, 0, 0, 0, 0, 0};
    const std::u16string path = WriteTemp(wmf, "b.wmf");
    UINT32 w = 0, h = 0;
    // With no bitmap record to draw from, reading fails rather than giving an empty page.
    EXPECT_EQ(_is5_ReadMetafile(path.c_str(), &w, &h, 100, 100, 0, 0), nullptr);
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_NOTSUPPORTED);
    unlink(gf::Utf16ToUtf8(path).c_str());
}

TEST(Metafile, DamagedFilesFailOrDrawWithoutCrashOrLeak)
{
    const Bytes rgb = Pattern(6, 4, 3);
    for (UINT32 emf : {0u, 1u})
    {
        const Bytes good =
            Encode([&](HISDEST d) { return _is5_WriteRGBToMetafile(d, rgb.data(), 6, 4, 18, emf, 0); });
        // Reads one byte string as a file and returns whether a picture came back; whichever way
        // it goes, no global block may stay allocated.
        auto probe = [&](const Bytes& bytes)
        {
            const std::u16string path = WriteTemp(bytes, emf ? "d.emf" : "d.wmf");
            const long live = gf::testing::GlobalBlocksLive();
            UINT32 w = 0, h = 0;
            BYTE* bits = _is5_ReadMetafile(path.c_str(), &w, &h, 100, 100, 0, 0);
            if (bits)
            {
                // Any picture that does come out stays within 65535 by 65535 pixels.
                EXPECT_LE(uint64_t(w) * h, uint64_t(65535) * 65535);
                GlobalFree(bits);
            }
            else
                EXPECT_NE(_is5_GetLastError(), IS_ERR_OK);
            EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
            return bits != nullptr;
        };
        // Every proper prefix of a good file, the empty one included, must fail.
        for (size_t len = 0; len < good.size(); ++len)
            EXPECT_FALSE(probe(Bytes(good.begin(), good.begin() + std::ptrdiff_t(len))))
                << "truncated to " << len;
        // Every third byte is inverted in turn; such a file may read or fail, as long as the
        // probe's checks hold.
        for (size_t at = 0; at < good.size(); at += 3)
        {
            Bytes bad = good;
            bad[at] ^= 0xFF;
            probe(bad);
        }
    }
}

TEST(Metafile, FrameOfSeveralMetresGivesABoundedPageWithItsProportions)
{
    const Bytes rgb = Pattern(6, 4, 3);
    for (UINT32 emf : {0u, 1u})
    {
        Bytes file = Encode([&](HISDEST d) { return _is5_WriteRGBToMetafile(d, rgb.data(), 6, 4, 18, emf, 0); });
        if (emf)
        {
            // Frame in hundredths of a millimetre: 400 m by 200 m.
            const uint32_t fr = 40000000, fb = 20000000;
            // Writes the frame's right and bottom edges, little-endian, into the EMF header's
            // bytes 32 to 39.
            for (int i = 0; i < 4; ++i)
                file[32 + i] = BYTE(fr >> (8 * i)), file[36 + i] = BYTE(fb >> (8 * i));
        }
        else
        {
            // Placeable header: 200 by 100 units of one inch.
            file[10] = 200, file[11] = 0, file[12] = 100, file[13] = 0;
            file[14] = 1, file[15] = 0;
        }
        const std::u16string path = WriteTemp(file, emf ? "big.emf" : "big.wmf");
        UINT32 w = 0, h = 0;
        BYTE* bits = _is5_ReadMetafile(path.c_str(), &w, &h, 100, 100, 0, 0);
        unlink(gf::Utf16ToUtf8(path).c_str());
        ASSERT_NE(bits, nullptr) << emf << ": error " << _is5_GetLastError();
        // The page is scaled to at most 2^22 = 4,194,304 pixels but more than half that, at the
        // frame's 2:1 shape; 2896 by 1448 = 4,193,408 would pass.
        EXPECT_LE(uint64_t(w) * h, uint64_t(1) << 22) << emf;
        EXPECT_GT(uint64_t(w) * h, uint64_t(1) << 21) << emf << ": scaled no further than needed";
        EXPECT_NEAR(double(w) / h, 2.0, 0.01) << emf;
        // The bitmap still covers the page: the top-left pixel is the bitmap's.
        EXPECT_EQ(Bytes(bits, bits + 3), Bytes(rgb.begin(), rgb.begin() + 3)) << emf;
        GlobalFree(bits);
    }
}
