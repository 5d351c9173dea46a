// Camera-RAW adapter: developing, preview extraction and the process-wide lock, on tiny
// DNG files written by the tests.

#include "imaging/ISImageEx.h"
#include "imaging/RawDecoder.h"

#include "DngWriter.h"
#include "tests/DataFiles.h"
#include "tests/support/AddressSpaceLimit.h"

#include <libraw/libraw.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// The decoder refuses sensors narrower or lower than 22 pixels.
const int kRawWidth = 32, kRawHeight = 24;
const int kPreviewWidth = 16, kPreviewHeight = 8;

std::string MakeDir()
{
    char tmpl[] = "/tmp/gf_raw_XXXXXX";
    return mkdtemp(tmpl) ? tmpl : "";
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// A JPEG of the preview size: left half dark, right half light.
Bytes PreviewJpeg(const std::string& dir)
{
    CISImageEx img;
    if (img.Create(kPreviewWidth, kPreviewHeight, 24) != 0)
        return {};
    for (int y = 0; y < kPreviewHeight; ++y)
        for (int x = 0; x < kPreviewWidth; ++x)
            std::memset(img.GetBits() + (y * kPreviewWidth + x) * 3, x < kPreviewWidth / 2 ? 40 : 210, 3);
    const std::string path = dir + "/preview.jpg";
    if (img.Save(CString::FromUtf8(path), IMAGEFILE_JPG) != 0)
        return {};
    Bytes b = ReadAll(path);
    std::remove(path.c_str());
    return b;
}

enum class Preview
{
    Jpeg,
    Rgb
};

// The sensor's left half is bright, its right half dark.
bool WriteDng(const std::string& path, Preview preview, const Bytes& jpeg, int orientation = 6,
              int rawWidth = kRawWidth, int rawHeight = kRawHeight)
{
    DngLayout dng;
    dng.width = rawWidth;
    dng.height = rawHeight;
    dng.orientation = orientation;
    dng.previewWidth = kPreviewWidth;
    dng.previewHeight = kPreviewHeight;
    if (preview == Preview::Jpeg)
        dng.jpeg = jpeg;
    dng.sample = [rawWidth](int x, int y) { return uint16_t(x < rawWidth / 2 ? 3000 + 10 * y : 300 + 5 * x); };
    return WriteDng(path, dng);
}


class RawDecoder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = MakeDir();
        ASSERT_FALSE(m_dir.empty());
        m_jpeg = PreviewJpeg(m_dir);
        ASSERT_FALSE(m_jpeg.empty());
        m_dng = m_dir + "/tiny.dng";
        ASSERT_TRUE(WriteDng(m_dng, Preview::Jpeg, m_jpeg));
    }
    void TearDown() override
    {
        SetRawDecoderProbe(nullptr);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // What LibRaw's own 8-bit writer makes of a file with the adapter's settings.
    static Bytes Reference(const std::string& path, int& width, int& height)
    {
        LibRaw raw;
        libraw_output_params_t& p = raw.imgdata.params;
        p.use_camera_wb = 1;
        p.output_color = 1;
        p.highlight = 0;
        p.use_fuji_rotate = 1;
        p.output_bps = 8;
        p.user_qual = 3;
        if (raw.open_file(path.c_str()) || raw.unpack() || raw.dcraw_process())
            return {};
        libraw_processed_image_t* img = raw.dcraw_make_mem_image();
        if (!img)
            return {};
        width = img->width;
        height = img->height;
        Bytes b(img->data, img->data + img->data_size);
        LibRaw::dcraw_clear_mem(img);
        return b;
    }

    std::string m_dir, m_dng;
    Bytes m_jpeg;
};

std::atomic<int> g_inside{0}, g_peak{0}, g_calls{0};

// Runs inside the decoder's lock: counts who is in there and gives way to the other
// threads a while, so that an unguarded second caller would be seen. (A guarded decoder
// never shows two, however the threads are scheduled.)
void CountingProbe()
{
    const int now = ++g_inside;
    int peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now))
    {
    }
    ++g_calls;
    for (int i = 0; i < 2000 && g_inside.load() == now; ++i)
        std::this_thread::yield();
    --g_inside;
}

std::vector<std::string> g_seenFiles;
std::string g_watchedDir;

void ListingProbe()
{
    if (DIR* d = opendir(g_watchedDir.c_str()))
    {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                g_seenFiles.push_back(e->d_name);
        closedir(d);
    }
}
} // namespace

TEST_F(RawDecoder, DevelopsTurnedUprightAsTheDecoderWritesIt)
{
    // The sensor's 32 x 24 picture has a bright left half.
    enum Bright
    {
        Left,
        Right,
        Top,
        Bottom
    };
    struct Case
    {
        int orientation, width, height;
        Bright bright;
    };
    const Case cases[] = {
        {1, kRawWidth, kRawHeight, Left},
        {3, kRawWidth, kRawHeight, Right},
        {6, kRawHeight, kRawWidth, Top},
        {8, kRawHeight, kRawWidth, Bottom},
    };
    for (const Case& c : cases)
    {
        const std::string path = m_dir + "/o" + std::to_string(c.orientation) + ".dng";
        ASSERT_TRUE(WriteDng(path, Preview::Jpeg, m_jpeg, c.orientation));
        int w = 0, h = 0;
        BYTE* buf = DecodeRawFile(path.c_str(), &w, &h);
        ASSERT_NE(buf, nullptr) << c.orientation;
        EXPECT_EQ(w, c.width) << c.orientation;
        EXPECT_EQ(h, c.height) << c.orientation;
        const Bytes got(buf, buf + size_t(w) * h * 3);
        std::free(buf);
        // Mean green of a rectangle, away from the edges and the middle.
        auto mean = [&](int x0, int y0, int x1, int y1) {
            long sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    sum += got[(size_t(y) * w + x) * 3 + 1];
            return sum / ((x1 - x0) * (y1 - y0));
        };
        const long left = mean(2, 2, w / 2 - 2, h - 2), right = mean(w / 2 + 2, 2, w - 2, h - 2);
        const long top = mean(2, 2, w - 2, h / 2 - 2), bottom = mean(2, h / 2 + 2, w - 2, h - 2);
        const long brightSide[] = {left - right, right - left, top - bottom, bottom - top};
        EXPECT_GT(brightSide[c.bright], 60) << c.orientation;

        int rw = 0, rh = 0;
        const Bytes expected = Reference(path, rw, rh);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        EXPECT_EQ(got, expected) << c.orientation;
    }
}

TEST_F(RawDecoder, LargeImagesAreWrittenOnSeveralThreadsWithTheSameBytes)
{
    const std::string path = m_dir + "/large.dng";
    ASSERT_TRUE(WriteDng(path, Preview::Jpeg, m_jpeg, 8, 720, 480));
    int w = 0, h = 0;
    BYTE* buf = DecodeRawFile(path.c_str(), &w, &h);
    ASSERT_NE(buf, nullptr);
    const Bytes got(buf, buf + size_t(w) * h * 3);
    std::free(buf);
    int rw = 0, rh = 0;
    const Bytes expected = Reference(path, rw, rh);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_TRUE(got == expected);
}

TEST_F(RawDecoder, FilesTheDecoderDoesNotKnowGiveNothing)
{
    const std::string nef = m_dir + "/photo.nef";
    std::ofstream(nef, std::ios::binary).write(reinterpret_cast<const char*>(m_jpeg.data()), std::streamsize(m_jpeg.size()));
    for (const std::string& path : {nef, m_dir + "/missing.dng"})
    {
        int w = -1, h = -1;
        EXPECT_EQ(DecodeRawFile(path.c_str(), &w, &h), nullptr) << path;
        EXPECT_EQ(w, -1);
        EXPECT_EQ(ExtractRawThumbnail(path.c_str(), (m_dir + "/out.jpg").c_str()), 0) << path;
        CISImageEx img;
        EXPECT_EQ(CISImageEx::LoadRawThumbnail(&img, CString::FromUtf8(path)), 3) << path;
        EXPECT_TRUE(img.IsEmpty());
    }
}

TEST_F(RawDecoder, TheLastFailureSaysWhetherMemoryRanOut)
{
    const std::string nef = m_dir + "/photo.nef";
    std::ofstream(nef, std::ios::binary).write(reinterpret_cast<const char*>(m_jpeg.data()), std::streamsize(m_jpeg.size()));
    struct Case
    {
        std::string path;
        bool developed;
        RawDecodeFailure failure;
    };
    const Case cases[] = {
        {nef, false, RawDecodeFailure::Failed},
        {m_dng, true, RawDecodeFailure::None},
        {m_dir + "/missing.dng", false, RawDecodeFailure::Failed},
        {m_dir, false, RawDecodeFailure::Failed},
    };
    for (const Case& c : cases)
    {
        int w = 0, h = 0;
        BYTE* rgb = DecodeRawFile(c.path.c_str(), &w, &h);
        EXPECT_EQ(rgb != nullptr, c.developed) << c.path;
        EXPECT_EQ(LastRawDecodeFailure(), c.failure) << c.path;
        std::free(rgb);
    }

}

// A sensor whose image does not fit the memory left gives null, and the reason is the
// memory, not the file: the decoder runs short while it unpacks the sensor data or while
// it develops them (into 96 MB here, more than any block the process keeps for reuse).
TEST_F(RawDecoder, RunningOutOfMemoryIsToldApartFromAFileThatFails)
{
    const std::string large = m_dir + "/large.dng";
    ASSERT_TRUE(WriteDng(large, Preview::Jpeg, m_jpeg, 1, 4000, 3000));
    for (size_t headroomMb : {8, 40})
    {
        SCOPED_TRACE(testing::Message() << headroomMb << " MB left");
        gf::testing::AddressSpaceLimit limit(headroomMb << 20);
        if (!limit.Active())
            GTEST_SKIP() << limit.Reason();
        int w = 0, h = 0;
        BYTE* rgb = DecodeRawFile(large.c_str(), &w, &h);
        EXPECT_EQ(rgb, nullptr);
        std::free(rgb);
        EXPECT_EQ(LastRawDecodeFailure(), RawDecodeFailure::OutOfMemory);
    }
}

// Each thread has its own last failure.
TEST_F(RawDecoder, TheLastFailureIsTheCallingThreads)
{
    BYTE* rgb = DecodeRawFile((m_dir + "/missing.dng").c_str(), nullptr, nullptr);
    ASSERT_EQ(rgb, nullptr);
    RawDecodeFailure other = RawDecodeFailure::Failed;
    std::thread t(
        [&]
        {
            int w = 0, h = 0;
            std::free(DecodeRawFile(m_dng.c_str(), &w, &h));
            other = LastRawDecodeFailure();
        });
    t.join();
    EXPECT_EQ(other, RawDecodeFailure::None);
    EXPECT_EQ(LastRawDecodeFailure(), RawDecodeFailure::Failed);
}

TEST_F(RawDecoder, PreviewIsCopiedOnlyWhenItIsAJpeg)
{
    const std::string out = m_dir + "/out.jpg";
    ASSERT_EQ(ExtractRawThumbnail(m_dng.c_str(), out.c_str()), 1);
    const Bytes written = ReadAll(out);
    // The preview's own bytes, nothing more.
    EXPECT_EQ(written, m_jpeg);
    CISImageEx img;
    ASSERT_EQ(img.Load(CString::FromUtf8(out), IMAGEFILE_JPG, 0), 0);
    EXPECT_EQ(img.m_nWidth, kPreviewWidth);
    EXPECT_EQ(img.m_nHeight, kPreviewHeight);

    // An output that can't be created gives 0.
    EXPECT_EQ(ExtractRawThumbnail(m_dng.c_str(), (m_dir + "/no/such/dir.jpg").c_str()), 0);

    // An uncompressed preview: 3, and no file.
    const std::string rgbDng = m_dir + "/rgb.dng", rgbOut = m_dir + "/rgb.jpg";
    ASSERT_TRUE(WriteDng(rgbDng, Preview::Rgb, m_jpeg));
    EXPECT_EQ(ExtractRawThumbnail(rgbDng.c_str(), rgbOut.c_str()), 3);
    EXPECT_TRUE(ReadAll(rgbOut).empty());
    EXPECT_EQ(access(rgbOut.c_str(), F_OK), -1);
}

TEST_F(RawDecoder, ThumbnailLoadsFromAUniqueFileThatIsGoneAfterwards)
{
    const std::string temp = m_dir + "/tmp";
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    const char* old = getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", temp.c_str(), 1);
    g_watchedDir = temp;
    g_seenFiles.clear();
    SetRawDecoderProbe(ListingProbe);

    CISImageEx first, second;
    const CString dng = CString::FromUtf8(m_dng);
    const int r1 = CISImageEx::LoadRawThumbnail(&first, dng);
    const int r2 = CISImageEx::LoadRawThumbnail(&second, dng);
    SetRawDecoderProbe(nullptr);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
    ASSERT_EQ(g_seenFiles.size(), 2u);
    EXPECT_NE(g_seenFiles[0], g_seenFiles[1]);
    for (const std::string& name : g_seenFiles)
        EXPECT_EQ(access((temp + "/" + name).c_str(), F_OK), -1) << name;
    // The image names the RAW file, not the deleted temporary one.
    EXPECT_EQ(std::u16string(first.m_strPath), std::u16string(dng));
    EXPECT_EQ(first.m_nWidth, kPreviewWidth);
    EXPECT_EQ(first.m_nHeight, kPreviewHeight);
    EXPECT_LT(first.GetBits()[0], 100);                          // dark left
    EXPECT_GT(first.GetBits()[(kPreviewWidth - 1) * 3], 150);    // light right
}

TEST_F(RawDecoder, TwoThreadsDecodeOneAfterTheOther)
{
    int w = 0, h = 0;
    BYTE* ref = DecodeRawFile(m_dng.c_str(), &w, &h);
    ASSERT_NE(ref, nullptr);
    const Bytes expected(ref, ref + size_t(w) * h * 3);
    std::free(ref);

    g_inside = 0;
    g_peak = 0;
    g_calls = 0;
    SetRawDecoderProbe(CountingProbe);
    const int kRounds = 4;
    std::atomic<int> good{0};
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i)
        {
            int tw = 0, th = 0;
            BYTE* b = DecodeRawFile(m_dng.c_str(), &tw, &th);
            if (b && tw == w && th == h && Bytes(b, b + expected.size()) == expected)
                ++good;
            std::free(b);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    SetRawDecoderProbe(nullptr);
    EXPECT_EQ(good, 2 * kRounds);
    EXPECT_EQ(g_calls, 2 * kRounds);
    EXPECT_EQ(g_peak, 1);
}

// The files of tests/data/raw (the RAW fuzzer's seeds and findings): each develops to a
// bounded picture or fails cleanly; "ok-" files develop, "bad-" files fail.
TEST(RawDecoderDataFiles, DevelopWithinBoundsOrFail)
{
    const auto files = datafiles::FilesOf("raw");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        int width = 0, height = 0;
        BYTE* rgb = DecodeRawFile(f.path.c_str(), &width, &height);
        if (rgb)
        {
            EXPECT_GT(width, 0) << f.name;
            EXPECT_GT(height, 0) << f.name;
            EXPECT_LE(uint64_t(width) * uint64_t(height), uint64_t(1) << 24) << f.name;
            EXPECT_NE(f.expect, datafiles::Expect::Fail) << f.name;
            std::free(rgb);
        }
        else
        {
            EXPECT_NE(f.expect, datafiles::Expect::Read) << f.name;
        }
    }
    // The seed is a 32 x 24 sensor image that the camera held turned by a quarter.
    int width = 0, height = 0;
    BYTE* rgb = DecodeRawFile((datafiles::Folder("raw") + "/ok-tiny-turned-6.dng").c_str(), &width, &height);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 32);
    std::free(rgb);
}

// A preview whose declared place or length does not fit the file gives no preview and
// writes nothing; the file's other bytes are untouched.
TEST_F(RawDecoder, PreviewsThatDoNotFitTheFileGiveNothing)
{
    const Bytes good = ReadAll(m_dng);
    // The preview's strip offset and byte count stand in the first directory.
    auto patched = [&](uint16_t tag, uint32_t value) {
        Bytes b = good;
        const uint32_t ifd = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
        const int n = b[ifd] | b[ifd + 1] << 8;
        for (int i = 0; i < n; ++i)
        {
            BYTE* e = &b[ifd + 2 + 12 * i];
            if ((e[0] | e[1] << 8) == tag)
                for (int k = 0; k < 4; ++k)
                    e[8 + k] = BYTE(value >> (8 * k));
        }
        return b;
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"longer than the file", patched(279, 0x7FFFFFFF)},
        {"starts after the end", patched(273, uint32_t(good.size()) + 100000)},
        {"too short for a JPEG", patched(279, 20)},
        {"empty file", {}},
        {"cut in the header", Bytes(good.begin(), good.begin() + 100)},
    };
    for (const Case& c : cases)
    {
        const std::string path = m_dir + "/damaged.dng", out = m_dir + "/damaged.jpg";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        EXPECT_EQ(ExtractRawThumbnail(path.c_str(), out.c_str()), 0) << c.name;
        EXPECT_EQ(access(out.c_str(), F_OK), -1) << c.name;
    }
}

// The files of tests/data/raw_thumbnail: "ok-" files give their JPEG preview, "bad-" files
// none, and none of them makes the decoder write outside its blocks.
TEST(RawThumbnailDataFiles, PreviewOrNothing)
{
    const auto files = datafiles::FilesOf("raw_thumbnail");
    ASSERT_FALSE(files.empty());
    char tmpl[] = "/tmp/gf_rawthumb_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string out = std::string(tmpl) + "/out.jpg";
    for (const auto& f : files)
    {
        const int extracted = ExtractRawThumbnail(f.path.c_str(), out.c_str());
        CISImageEx img;
        const int loaded = CISImageEx::LoadRawThumbnail(&img, CString::FromUtf8(f.path));
        if (f.expect == datafiles::Expect::Read)
        {
            EXPECT_EQ(extracted, 1) << f.name;
            EXPECT_EQ(loaded, 0) << f.name;
            EXPECT_FALSE(img.IsEmpty()) << f.name;
        }
        else if (f.expect == datafiles::Expect::Fail)
        {
            EXPECT_NE(extracted, 1) << f.name;
            EXPECT_EQ(loaded, 3) << f.name;
            EXPECT_TRUE(img.IsEmpty()) << f.name;
        }
        std::remove(out.c_str());
    }
    rmdir(tmpl);
}

namespace
{
int g_unpacks = 0;
void CountUnpack()
{
    ++g_unpacks;
}

// The bytes of a file with every LONG or SHORT entry `tag` of value `from` set to `to`.
Bytes WithEntry(Bytes b, uint16_t tag, uint32_t from, uint32_t to)
{
    for (size_t i = 0; i + 12 <= b.size(); i += 2)
    {
        BYTE* e = &b[i];
        const uint16_t t = uint16_t(e[0] | e[1] << 8), type = uint16_t(e[2] | e[3] << 8);
        const uint32_t count = e[4] | e[5] << 8 | e[6] << 16 | uint32_t(e[7]) << 24;
        const uint32_t value =
            type == 3 ? uint32_t(e[8] | e[9] << 8) : e[8] | e[9] << 8 | e[10] << 16 | uint32_t(e[11]) << 24;
        if (t == tag && (type == 3 || type == 4) && count == 1 && value == from)
            for (int k = 0; k < (type == 3 ? 2 : 4); ++k)
                e[8 + k] = BYTE(to >> (8 * k));
    }
    return b;
}
} // namespace

// A raw section declaring more samples than the file's bytes can give, coded as it says,
// is refused before the decoder unpacks it (where it would allocate the declared picture);
// a real one is unpacked and developed.
TEST(RawDecoderDataFiles, RawSectionsTheFileCannotHoldAreRefusedBeforeUnpacking)
{
    const std::string good = datafiles::Folder("raw") + "/ok-tiny-turned-6.dng";
    char tmpl[] = "/tmp/gf_rawsize_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string patched = std::string(tmpl) + "/tall.dng";
    // The 32 x 24 sensor stored as 16-bit samples, declared 2400 rows high: 2500 bytes hold 1250.
    const Bytes tall = WithEntry(ReadAll(good), 257, 24, 2400);
    std::ofstream(patched, std::ios::binary)
        .write(reinterpret_cast<const char*>(tall.data()), std::streamsize(tall.size()));
    struct Case
    {
        std::string path;
        bool develops;
    };
    const Case cases[] = {
        {datafiles::Folder("raw") + "/bad-declared-size.dng", false}, // 50205 x 12824 lossless JPEG in 2.5 KB
        {patched, false},
        {good, true},
    };
    SetRawUnpackProbe(CountUnpack);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        g_unpacks = 0;
        int width = 0, height = 0;
        BYTE* rgb = DecodeRawFile(c.path.c_str(), &width, &height);
        EXPECT_EQ(rgb != nullptr, c.develops);
        EXPECT_EQ(g_unpacks, c.develops ? 1 : 0);
        if (!c.develops)
        {
            EXPECT_EQ(LastRawDecodeFailure(), RawDecodeFailure::Failed);
        }
        std::free(rgb);
    }
    SetRawUnpackProbe(nullptr);
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
}
