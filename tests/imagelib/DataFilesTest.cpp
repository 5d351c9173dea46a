// The damaged files of tests/data read by every library reader at every depth the
// program asks for: each read succeeds with a sane picture or fails with an error,
// leaking nothing. "ok-" files must give a picture at the first depth listed, "bad-"
// files none at any depth.

#include "CodecTestSupport.h"
#include "tests/DataFiles.h"

#include "platform/base/String.h"


using namespace codectest;
using datafiles::Expect;

namespace
{
using ReadFn = std::function<BYTE*(HISSRC, UINT32*, UINT32*)>;

// One library format: the folder whose files are read, and the reads applied to each file in
// order. Only the first read is held to Expect::Read.
struct Reader
{
    const char* folder;
    std::vector<ReadFn> reads; // the first is the program's usual one
};

// Wraps a read that takes a palette buffer into a ReadFn by supplying a 256-entry stack array that
// lives for the call; the palette it fills is dropped.
template <typename F> ReadFn WithPalette(F read)
{
    return [read](HISSRC s, UINT32* w, UINT32* h)
    {
        RGBQUAD p[256];
        return read(s, w, h, p);
    };
}

// The depths asked for per format: BMP at 24, 8 and 1; PNG at 24, 32, 48 and 8; JPEG in colour,
// grey and at 1/8 scale; TIFF at 24, 32, 8 and 1; the rest at one or two.
std::vector<Reader> Readers()
{
    return {
        {"bmp",
         {[](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadBMP(s, w, h, 24, nullptr, 0); },
          WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadBMP(s, w, h, 8, p, 0); }),
          WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadBMP(s, w, h, 1, p, 0); })}},
        {"png",
         {[](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPNG(s, w, h, 24, nullptr, 0); },
          [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPNG(s, w, h, 32, nullptr, 0); },
          [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPNG(s, w, h, 48, nullptr, 0); },
          WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadPNG(s, w, h, 8, p, 0); })}},
        {"jpeg",
         {[](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadJPG(s, w, h, 24, 0); },
          [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadJPG(s, w, h, 8, 0); },
          [](HISSRC s, UINT32* w, UINT32* h)
          {
              _is5_SetJPGDCTScaleFactors(1, 8);
              return _is5_ReadJPG(s, w, h, 24, 0);
          }}},
        {"tiff",
         {[](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadTIFF(s, w, h, 24, nullptr, 0, 0); },
          [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadTIFF(s, w, h, 32, nullptr, 0, 0); },
          WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadTIFF(s, w, h, 8, p, 0, 0); }),
          WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p)
                      { return _is5_ReadTIFF(s, w, h, 1, p, 0, 0); })}},
        {"gif",
         {WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p)
                      { return _is5_ReadGIF(s, w, h, nullptr, p, 0); })}},
        {"pcx",
         {[](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCX(s, w, h, 24, nullptr, 0); },
          WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadPCX(s, w, h, 8, p, 0); })}},
        {"tga",
         {[](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadTGA(s, w, h, 24, nullptr, 0); },
          WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadTGA(s, w, h, 8, p, 0); })}},
        {"wbmp",
         {WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadWBMP(s, w, h, p, 8, 0); })}},
        {"psd",
         {[](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPSD(s, w, h, 24, nullptr, 0); },
          WithPalette([](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadPSD(s, w, h, 8, p, 0); })}},
        {"pcd", {[](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCD(s, w, h, 1, 0); }}},
    };
}

// A picture a damaged file of a few hundred bytes may give: no larger than this.
constexpr uint64_t kMaxPixels = uint64_t(1) << 24;

class DataFiles : public ::testing::TestWithParam<Reader>
{
};
} // namespace

TEST_P(DataFiles, EveryReadGivesASanePictureOrAnError)
{
    const Reader& r = GetParam();
    const auto files = datafiles::FilesOf(r.folder);
    ASSERT_FALSE(files.empty()) << "no damaged files for " << r.folder;
    for (const auto& f : files)
    {
        const Bytes bytes(f.bytes.begin(), f.bytes.end());
        for (size_t i = 0; i < r.reads.size(); ++i)
        {
            // The count is taken outside the inner scope, so the Block, which holds the picture on
            // success, is destroyed before the comparison. Every read, good or bad, must bring the
            // count back to where it was.
            const long live = gf::testing::GlobalBlocksLive();
            {
                Block b = Decode(bytes, r.reads[i]);
                if (b)
                {
                    EXPECT_EQ(b.error, IS_ERR_OK) << f.name << " read " << i;
                    EXPECT_GT(uint64_t(b.width) * b.height, 0u) << f.name;
                    EXPECT_LE(uint64_t(b.width) * b.height, kMaxPixels) << f.name << " read " << i;
                    // A "bad-" file must give no picture at any depth. An "ok-" file must succeed
                    // at read 0 but may fail at later depths.
                    EXPECT_NE(f.expect, Expect::Fail) << f.name << " read " << i << " gave a picture";
                }
                else
                {
                    EXPECT_NE(b.error, IS_ERR_OK) << f.name << " read " << i;
                    EXPECT_FALSE(f.expect == Expect::Read && i == 0)
                        << f.name << " must read; error " << b.error;
                }
            }
            EXPECT_EQ(gf::testing::GlobalBlocksLive(), live) << f.name << " read " << i;
        }
    }
}

// Tests are named after each reader's folder.
INSTANTIATE_TEST_SUITE_P(Readers, DataFiles, ::testing::ValuesIn(Readers()),
                         [](const ::testing::TestParamInfo<Reader>& i) { return std::string(i.param.folder); });

// Metafiles are read from their path rather than from memory, and the result is raw memory rather
// than a Block. The test frees it with GlobalFree itself before the live count is compared.
TEST(DataFiles, MetafilesGiveABoundedPageOrAnError)
{
    const auto files = datafiles::FilesOf("metafile");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        const std::u16string path = gf::Utf8ToUtf16(f.path);
        const long live = gf::testing::GlobalBlocksLive();
        UINT32 w = 0, h = 0;
        BYTE* bits = _is5_ReadMetafile(path.c_str(), &w, &h, 100, 100, 0, 0);
        if (bits)
        {
            // A page is held to 2^22 = 4,194,304 pixels, a quarter of kMaxPixels.
            EXPECT_LE(uint64_t(w) * h, uint64_t(1) << 22) << f.name;
            EXPECT_NE(f.expect, Expect::Fail) << f.name;
            GlobalFree(bits);
        }
        else
        {
            EXPECT_NE(_is5_GetLastError(), IS_ERR_OK) << f.name;
            // There is no depth index here, so any failure of a file expected to read counts.
            EXPECT_NE(f.expect, Expect::Read) << f.name;
        }
        EXPECT_EQ(gf::testing::GlobalBlocksLive(), live) << f.name;
    }
}
