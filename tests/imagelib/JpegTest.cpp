// JPEG: colour and grey round trips, DCT scaling that belongs to one read, resolution,
// markers in and out, queued segments shared by every thread and per-thread read state.

#include "CodecTestSupport.h"

#include <cmath>
#include <random>
#include <thread>

using namespace codectest;

namespace
{
// Red ramps left to right, green top to bottom, blue stays 128; smooth gradients code with little
// JPEG error, so the tolerances stay tight. max(1, n - 1) keeps a 1-pixel side from dividing by
// zero; for w = 33, x = 32 gives 32 * 255 / 32 = 255.
Bytes Smooth(UINT32 w, UINT32 h)
{
    Bytes b(size_t(w) * h * 3);
    for (UINT32 y = 0; y < h; ++y)
        for (UINT32 x = 0; x < w; ++x)
        {
            BYTE* p = &b[(size_t(y) * w + x) * 3];
            p[0] = BYTE(x * 255 / std::max(1u, w - 1));
            p[1] = BYTE(y * 255 / std::max(1u, h - 1));
            p[2] = BYTE(128);
        }
    return b;
}

// The stride is w * bpp / 8: packed rows of 3w bytes at 24 bits and w bytes at 8 bits, written
// with flags 0.
Bytes EncodeJpeg(const Bytes& rgb, UINT32 w, UINT32 h, UINT32 bpp = 24, UINT32 quality = 92,
                 const ISRESOLUTION* res = nullptr)
{
    return Encode([&](HISDEST d)
                  { return _is5_WriteJPG(d, rgb.data(), w, h, bpp, w * bpp / 8, quality, res, 0); });
}

// The bpp argument is the depth the reader is asked to produce, not the file's own.
Block DecodeJpeg(const Bytes& file, UINT32 bpp)
{
    return Decode(file, [&](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadJPG(s, w, h, bpp, 0); });
}

// Largest absolute difference of any byte pair; 0 when n is 0.
int MaxDiff(const BYTE* a, const BYTE* b, size_t n)
{
    int m = 0;
    for (size_t i = 0; i < n; ++i)
        m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}
} // namespace

TEST(Jpeg, ColourRoundTripStaysWithinQualityError)
{
    const Bytes rgb = Smooth(33, 17);
    const Bytes file = EncodeJpeg(rgb, 33, 17, 24, 98);
    Block b = DecodeJpeg(file, 24);
    ASSERT_TRUE(b);
    EXPECT_EQ(b.width, 33u);
    EXPECT_EQ(b.height, 17u);
    // Quality 98 on smooth ramps may move no byte by more than 6.
    EXPECT_LE(MaxDiff(b.bits, rgb.data(), rgb.size()), 6);
}

TEST(Jpeg, FullChromaAtHighQualityKeepsSmallColourDetails)
{
    // A 2 x 2 image of four saturated colours: with subsampled chroma they would blur
    // into each other.
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // Quality 98 lies in the 4:4:4 range, so each pixel keeps its own chroma; 12 allows for the
    // DCT error on four saturated colours.
    Block b = DecodeJpeg(EncodeJpeg(rgb, 2, 2, 24, 98), 24);
    ASSERT_TRUE(b);
    EXPECT_LE(MaxDiff(b.bits, rgb.data(), rgb.size()), 12);
}

TEST(Jpeg, GreyFileReadsAs24BitsWithEqualChannelsAndColourAs8BitGrey)
{
    Bytes grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = BYTE(i * 2);
    const Bytes file = EncodeJpeg(grey, 16, 8, 8);
    HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
    UINT32 w = 0, h = 0, bpp = 0;
    // The dimensions query reports the file's own depth, 8, whatever depth a read later asks for.
    ASSERT_TRUE(_is5_GetJPGDims(s, &w, &h, &bpp, nullptr));
    EXPECT_EQ(bpp, 8u);
    _is5_CloseSource(s);
    // Asked for 24 bits, the grey file expands to three equal channels within 4 of the ramp values
    // i * 2.
    Block b = DecodeJpeg(file, 24);
    ASSERT_TRUE(b);
    for (UINT32 i = 0; i < 16 * 8; ++i)
    {
        ASSERT_EQ(b.bits[3 * i], b.bits[3 * i + 1]);
        ASSERT_EQ(b.bits[3 * i], b.bits[3 * i + 2]);
        ASSERT_NEAR(b.bits[3 * i], grey[i], 4);
    }
    // A colour file read at 8 bits must succeed; only its width is checked.
    Block g = DecodeJpeg(EncodeJpeg(Smooth(8, 8), 8, 8), 8);
    ASSERT_TRUE(g);
    EXPECT_EQ(g.width, 8u);
}

TEST(Jpeg, DctScalingAppliesToTheNextReadOnly)
{
    const Bytes file = EncodeJpeg(Smooth(64, 48), 64, 48);
    // A 1/denom scale on 64 x 48 gives 8 x 6, 16 x 12, 32 x 24 and 64 x 48; 1/3 lands on the half
    // size, 32 x 24.
    for (auto [denom, w, h] :
         {std::tuple{8u, 8u, 6u}, {4u, 16u, 12u}, {2u, 32u, 24u}, {1u, 64u, 48u}, {3u, 32u, 24u}})
    {
        // Set again before every read, since each read uses the factor up.
        _is5_SetJPGDCTScaleFactors(1, denom);
        Block b = DecodeJpeg(file, 24);
        ASSERT_TRUE(b);
        EXPECT_EQ(b.width, w) << "1/" << denom;
        EXPECT_EQ(b.height, h) << "1/" << denom;
    }
    _is5_SetJPGDCTScaleFactors(1, 8);
    Block first = DecodeJpeg(file, 24);
    Block second = DecodeJpeg(file, 24);
    EXPECT_EQ(first.width, 8u);
    // The setting is used by the first read only, so the second read comes back at the full 64.
    EXPECT_EQ(second.width, 64u) << "a read never inherits another read's reduction";
}

TEST(Jpeg, DctScalingOfOneThreadDoesNotReachAnother)
{
    const Bytes file = EncodeJpeg(Smooth(64, 48), 64, 48);
    _is5_SetJPGDCTScaleFactors(1, 8);
    UINT32 otherWidth = 0;
    // The worker reads at full size although the main thread set 1/8, and the main thread's next
    // read still gets the reduction, so the worker's read neither saw nor used it up.
    std::thread(
        [&]
        {
            Block b = DecodeJpeg(file, 24);
            otherWidth = b.width;
        })
        .join();
    EXPECT_EQ(otherWidth, 64u);
    Block mine = DecodeJpeg(file, 24);
    EXPECT_EQ(mine.width, 8u);
}

TEST(Jpeg, ResolutionRecordTravelsThroughJfif)
{
    const ISRESOLUTION res{72.0, 96.0, 1};
    // Unit 1 with 72 and 96 must come back unchanged through the file's resolution record.
    const Bytes file = EncodeJpeg(Smooth(8, 8), 8, 8, 24, 92, &res);
    HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
    ISRESOLUTION back{};
    UINT32 w = 0, h = 0, bpp = 0;
    ASSERT_TRUE(_is5_GetJPGDims(s, &w, &h, &bpp, &back));
    _is5_CloseSource(s);
    EXPECT_EQ(back.unit, 1);
    EXPECT_EQ(back.x, 72.0);
    EXPECT_EQ(back.y, 96.0);
    EXPECT_EQ(bpp, 24u);
}

TEST(Jpeg, OutputMarkersQueuedOnOneThreadAreWrittenBySavesOnAnyThreadUntilCleared)
{
    // The output queue is shared by all threads, so it is emptied first to keep earlier tests'
    // segments out of these files.
    _is5_ClearJPGOutputMarkers();
    const BYTE payload[] = {'F', 'L', 'O', 'W', 1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(_is5_AddJPGOutputMarker(payload, sizeof payload, 226));
    // 0xD8 is a frame marker, not an APP or COM code, and is refused.
    EXPECT_FALSE(_is5_AddJPGOutputMarker(payload, sizeof payload, 0xD8)) << "only APP and COM segments";
    const Bytes withMarker = EncodeJpeg(Smooth(8, 8), 8, 8);

    // The program queues the segment on the interface thread; the save may run on a worker.
    Bytes otherThread;
    // A worker thread's save writes the segment queued on this thread.
    std::thread([&] { otherThread = EncodeJpeg(Smooth(8, 8), 8, 8); }).join();
    // Cleared on another thread: this thread's next write carries nothing.
    std::thread([] { _is5_ClearJPGOutputMarkers(); }).join();

    // Reads a file's markers into the calling thread's input list, collects the bodies of type 226
    // and clears the list, so each call starts empty.
    auto markers226 = [](const Bytes& file)
    {
        HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
        EXPECT_TRUE(_is5_ReadJPGMarkers(s, 0));
        _is5_CloseSource(s);
        std::vector<Bytes> found;
        for (UINT32 i = 0; i < _is5_GetJPGInputMarkerCount(); ++i)
        {
            UINT32 len = 0, type = 0;
            EXPECT_TRUE(_is5_GetJPGInputMarkerInfo(i, &len, &type));
            Bytes data(len);
            // In and out: the room of the buffer going in, the bytes written or needed coming out.
            UINT32 room = len;
            EXPECT_TRUE(_is5_GetJPGInputMarker(i, data.data(), &room, &type));
            if (type == 226)
                found.push_back(data);
        }
        _is5_ClearJPGInputMarkers();
        return found;
    };
    const std::vector<Bytes> found = markers226(withMarker);
    ASSERT_EQ(found.size(), 1u);
    // The body starts with 4 header bytes, the first two being 0xFF and the marker code 0xE2
    // (226).
    ASSERT_EQ(found[0].size(), sizeof payload + 4) << "4 header bytes before the payload";
    EXPECT_EQ(found[0][0], 0xFF);
    EXPECT_EQ(found[0][1], 0xE2);
    EXPECT_EQ(0, std::memcmp(found[0].data() + 4, payload, sizeof payload));
    EXPECT_EQ(markers226(otherThread), found) << "the worker's save carries the queued segment";
    EXPECT_TRUE(markers226(EncodeJpeg(Smooth(8, 8), 8, 8)).empty()) << "cleared markers stay cleared";
    // The input list is empty again because the helper clears it after each read.
    EXPECT_EQ(_is5_GetJPGInputMarkerCount(), 0u);
}

TEST(Jpeg, CommentTextQueuedOnOneThreadIsWrittenByASaveOnAnother)
{
    // Emptied first, since queued text, like queued segments, reaches saves on any thread.
    _is5_ClearJPGOutputText();
    ASSERT_TRUE(_is5_AddJPGOutputText("made by a flow"));
    Bytes file;
    std::thread([&] { file = EncodeJpeg(Smooth(8, 8), 8, 8, 24, 75); }).join();
    // Cleared once the save is done, so later saves in the run carry no comment.
    _is5_ClearJPGOutputText();
    HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
    ASSERT_TRUE(_is5_ReadJPGMarkers(s, 0));
    _is5_CloseSource(s);
    std::string comment;
    for (UINT32 i = 0; i < _is5_GetJPGInputMarkerCount(); ++i)
    {
        UINT32 len = 0, type = 0;
        ASSERT_TRUE(_is5_GetJPGInputMarkerInfo(i, &len, &type));
        Bytes data(len);
        ASSERT_TRUE(_is5_GetJPGInputMarker(i, data.data(), &len, &type));
        // Type 0xFE is the comment segment; the text follows the 4 header bytes.
        if (type == 0xFE)
            comment.assign(data.begin() + 4, data.end());
    }
    _is5_ClearJPGInputMarkers();
    EXPECT_EQ(comment, "made by a flow");
    // The quality passed to that save reached the file: quantisation tables of quality 75.
    Bytes q75 = EncodeJpeg(Smooth(8, 8), 8, 8, 24, 75), q95 = EncodeJpeg(Smooth(8, 8), 8, 8, 24, 95);
    // Copies 69 bytes from the first 0xFF 0xDB: the marker, its 2-byte length, the table byte and
    // 64 entries of one quantisation table; empty if none is found.
    auto dqt = [](const Bytes& b)
    {
        for (size_t i = 0; i + 70 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xDB)
                return Bytes(b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(i + 69));
        return Bytes();
    };
    // The worker's file has the first table of a quality-75 save and not that of quality 95.
    EXPECT_EQ(dqt(file), dqt(q75));
    EXPECT_NE(dqt(file), dqt(q95));
}

TEST(Jpeg, InputMarkersReadOnAnotherThreadDoNotReplaceThisThreadsList)
{
    // Input marker lists are held per thread, unlike the shared output queue checked above.
    _is5_ClearJPGOutputMarkers();
    const BYTE mine[] = {'M', 'I', 'N', 'E', 0, 0, 0, 0, 0, 1};
    const BYTE theirs[] = {'T', 'H', 'E', 'I', 'R', 'S', 0, 0, 0, 0, 0, 2};
    // Payloads of 10 and 12 bytes give segments of 14 and 16, so a segment's length tells which
    // file it came from.
    _is5_AddJPGOutputMarker(mine, sizeof mine, 226);
    const Bytes myFile = EncodeJpeg(Smooth(8, 8), 8, 8);
    _is5_ClearJPGOutputMarkers();
    _is5_AddJPGOutputMarker(theirs, sizeof theirs, 226);
    const Bytes theirFile = EncodeJpeg(Smooth(8, 8), 8, 8);
    _is5_ClearJPGOutputMarkers();

    auto readMarkers = [](const Bytes& file)
    {
        HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
        EXPECT_TRUE(_is5_ReadJPGMarkers(s, 0));
        _is5_CloseSource(s);
    };
    // The length of the first type-226 segment in the calling thread's list, 0 if there is none.
    auto lengthOf226 = []
    {
        for (UINT32 i = 0; i < _is5_GetJPGInputMarkerCount(); ++i)
        {
            UINT32 len = 0, type = 0;
            if (_is5_GetJPGInputMarkerInfo(i, &len, &type) && type == 226)
                return len;
        }
        return 0u;
    };
    readMarkers(myFile);
    // A thumbnail thread reads another file's markers in between.
    UINT32 theirLength = 0;
    std::thread(
        [&]
        {
            readMarkers(theirFile);
            theirLength = lengthOf226();
            _is5_ClearJPGInputMarkers();
        })
        .join();
    // The worker sees its own file's 16-byte segment, while the main thread's list still holds its
    // 14-byte one.
    EXPECT_EQ(theirLength, sizeof theirs + 4);
    EXPECT_EQ(lengthOf226(), sizeof mine + 4);
    _is5_ClearJPGInputMarkers();
}

TEST(Jpeg, InputMarkerCopyRefusesTooSmallBuffer)
{
    _is5_ClearJPGOutputMarkers();
    const BYTE payload[20] = {};
    _is5_AddJPGOutputMarker(payload, sizeof payload, 226);
    const Bytes file = EncodeJpeg(Smooth(8, 8), 8, 8);
    _is5_ClearJPGOutputMarkers();
    HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
    ASSERT_TRUE(_is5_ReadJPGMarkers(s, 0));
    _is5_CloseSource(s);
    UINT32 index = 0, len = 0, type = 0;
    for (; index < _is5_GetJPGInputMarkerCount(); ++index)
        if (_is5_GetJPGInputMarkerInfo(index, &len, &type) && type == 226)
            break;
    // A 20-byte payload plus 4 header bytes.
    ASSERT_EQ(len, 24u);
    BYTE small[10];
    UINT32 room = sizeof small;
    // Ten bytes of room for 24 is refused, and room comes back as the 24 bytes needed.
    EXPECT_FALSE(_is5_GetJPGInputMarker(index, small, &room, &type));
    EXPECT_EQ(room, 24u);
    _is5_ClearJPGInputMarkers();
}

TEST(Jpeg, HigherQualityGivesLargerFiles)
{
    const Bytes rgb = Pattern(32, 32, 3);
    EXPECT_LT(EncodeJpeg(rgb, 32, 32, 24, 30).size(), EncodeJpeg(rgb, 32, 32, 24, 95).size());
}

TEST(Jpeg, ProgressiveFlagWritesAReadableProgressiveFile)
{
    const Bytes rgb = Smooth(40, 30);
    // Stride 120 is 40 pixels of 3 bytes; flag 1 asks for a progressive file.
    const Bytes file =
        Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), 40, 30, 24, 120, 90, nullptr, 1); });
    bool sof2 = false;
    // 0xFF 0xC2 anywhere in the file marks a progressive frame.
    for (size_t i = 0; i + 1 < file.size(); ++i)
        sof2 = sof2 || (file[i] == 0xFF && file[i + 1] == 0xC2);
    EXPECT_TRUE(sof2);
    Block b = DecodeJpeg(file, 24);
    ASSERT_TRUE(b);
    EXPECT_LE(MaxDiff(b.bits, rgb.data(), rgb.size()), 12);
}

TEST(Jpeg, FlatProgressivePictureCodedInAFewBitsPerBlockReads)
{
    // One colour codes each block's DC in a bit or two and the rest in end-of-band runs:
    // about the smallest real progressive file for its size, which the checks must let in.
    constexpr UINT32 w = 4096, h = 2048;
    const Bytes grey(size_t(w) * h, BYTE(77));
    const Bytes file =
        Encode([&](HISDEST d) { return _is5_WriteJPG(d, grey.data(), w, h, 8, w, 90, nullptr, 1); });
    ASSERT_FALSE(file.empty());
    // 4096 x 2048 holds 512 x 256 = 131072 blocks; three bits each is 393216 bits, so the file
    // must stay below 49152 bytes.
    EXPECT_LT(file.size() * 8, size_t(w / 8) * (h / 8) * 3) << "fewer than three bits per block";
    Block b = DecodeJpeg(file, 8);
    ASSERT_TRUE(b) << "error " << b.error;
    ASSERT_EQ(b.width, w);
    ASSERT_EQ(b.height, h);
    // A flat picture must come back exactly, not just within a tolerance.
    EXPECT_EQ(MaxDiff(b.bits, grey.data(), grey.size()), 0);
}

TEST(Jpeg, ScanCutShortBeforeItsEndMarkerIsAnError)
{
    // The entropy-coded data stops half way, then the end-of-image marker follows:
    // the picture is incomplete and must not read as a whole one.
    const Bytes full = EncodeJpeg(Pattern(64, 64, 3), 64, 64);
    size_t sos = 0;
    // The loop keeps overwriting sos, so it ends on the last 0xFF 0xDA.
    for (size_t i = 0; i + 1 < full.size(); ++i)
        if (full[i] == 0xFF && full[i + 1] == 0xDA)
            sos = i;
    ASSERT_GT(sos, 0u);
    // Keeps the file up to half way between that scan marker and the end, then closes it with the
    // end-of-image marker.
    Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(sos + (full.size() - sos) / 2));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    Block b = DecodeJpeg(cut, 24);
    EXPECT_FALSE(b);
    EXPECT_EQ(b.error, IS_ERR_FILEREAD);
}

// The jpeglib header wants its own INT32 unless XMD_H says the platform has one.
#define XMD_H
#include <jpeglib.h>

namespace jpegrows
{
// The picture as libjpeg-turbo gives it one row per call: the reference for the reader.
Bytes PlainDecode(const Bytes& file, J_COLOR_SPACE space, UINT32& w, UINT32& h)
{
    jpeg_decompress_struct c;
    jpeg_error_mgr e;
    // The standard libjpeg error manager ends the process on a fatal error, so this reference is
    // for files known to decode.
    c.err = jpeg_std_error(&e);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = space;
    jpeg_start_decompress(&c);
    w = c.output_width;
    h = c.output_height;
    // output_components is 3 for JCS_RGB and 1 for JCS_GRAYSCALE, so the buffer fits either.
    const size_t row = size_t(w) * c.output_components;
    Bytes out(row * h);
    while (c.output_scanline < c.output_height)
    {
        // Each call writes the row libjpeg reports as next, output_scanline, one row at a time.
        JSAMPROW p = out.data() + row * c.output_scanline;
        jpeg_read_scanlines(&c, &p, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return out;
}
} // namespace jpegrows

TEST(Jpeg, ReaderGivesLibjpegsPixelsForEverySamplingAndOddSizes)
{
    struct Case
    {
        UINT32 w, h, quality, flags;
    };
    // Quality below 90 keeps 4:2:0 chroma, 90 and above 4:4:4; flag 1 is progressive.
    // Heights leave a last band shorter than the rows asked per call; the tall picture
    // has many bands.
    const Case cases[] = {{517, 333, 75, 0}, {517, 333, 95, 0},  {31, 7, 75, 0},
                          {1, 1, 75, 0},     {203, 1037, 80, 1}, {64, 65, 92, 1}};
    for (const Case& k : cases)
    {
        Bytes rgb(size_t(k.w) * k.h * 3);
        // Seeded from the size, so each case has its own pixels and every run repeats them.
        std::mt19937 rng(k.w * 7 + k.h);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = BYTE((i / 3 % k.w) * 3 + (rng() & 31));
        const Bytes file = Encode(
            [&](HISDEST d)
            { return _is5_WriteJPG(d, rgb.data(), k.w, k.h, 24, k.w * 3, k.quality, nullptr, k.flags); });
        ASSERT_FALSE(file.empty());
        for (const UINT32 bpp : {24u, 8u})
        {
            UINT32 w = 0, h = 0;
            // At 8 bits libjpeg turns the colour file to grey itself, and the reader must match
            // its bytes exactly.
            const Bytes plain = jpegrows::PlainDecode(file, bpp == 24 ? JCS_RGB : JCS_GRAYSCALE, w, h);
            Block b = DecodeJpeg(file, bpp);
            ASSERT_TRUE(b) << k.w << "x" << k.h;
            ASSERT_EQ(b.width, w);
            ASSERT_EQ(b.height, h);
            ASSERT_EQ(0, std::memcmp(b.bits, plain.data(), plain.size())) << k.w << "x" << k.h << " " << bpp;
        }
    }
}

namespace
{
// R, G, B rows as four-byte B, G, R, X pixels, bottom-up: the layout of the program's
// images. The fourth byte varies, so that a writer reading it would show.
Bytes BottomUpBgrx(const Bytes& rgb, UINT32 w, UINT32 h)
{
    // Source row y goes to output row h - 1 - y, with blue and red swapped.
    Bytes out(size_t(w) * h * 4);
    for (UINT32 y = 0; y < h; ++y)
        for (UINT32 x = 0; x < w; ++x)
        {
            const BYTE* s = &rgb[(size_t(y) * w + x) * 3];
            BYTE* d = &out[(size_t(h - 1 - y) * w + x) * 4];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            // The fourth byte is x * 37 + y, so it differs from pixel to pixel.
            d[3] = BYTE(x * 37 + y);
        }
    return out;
}
} // namespace

TEST(Jpeg, FourByteRowsReadAndWriteAsTheThreeByteCallsDo)
{
    struct Case
    {
        UINT32 w, h, quality, flags;
        bool grey; // a grey file, read as colour
    };
    const Case cases[] = {{517, 333, 75, 0, false}, {517, 333, 95, 0, false}, {31, 7, 75, 0, false},
                          {1, 1, 92, 0, false},     {203, 1037, 80, 1, false}, {64, 65, 92, 0, true}};
    const ISRESOLUTION res{300, 300, 1};
    const BYTE segment[] = {'f', 'l', 'o', 'w'};
    for (const Case& k : cases)
    {
        Bytes rgb(size_t(k.w) * k.h * 3);
        std::mt19937 rng(k.w * 5 + k.h);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = BYTE((i / 3 % k.w) * 3 + (rng() & 31));
        if (k.grey)
            for (size_t i = 0; i < rgb.size(); i += 3)
                rgb[i + 1] = rgb[i + 2] = rgb[i];
        const Bytes bgrx = BottomUpBgrx(rgb, k.w, k.h);
        // The picture's top row is the last stored row; stepping by the negative stride -w * 4
        // walks the picture top to bottom.
        const BYTE* top = bgrx.data() + size_t(k.h - 1) * k.w * 4;
        const INT32 up = -INT32(k.w * 4);

        // Writer: the same file, segments and resolution included.
        ASSERT_TRUE(_is5_AddJPGOutputMarker(segment, sizeof segment, 226));
        const Bytes three = Encode(
            [&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), k.w, k.h, 24, k.w * 3, k.quality, &res, k.flags); });
        const Bytes four = Encode(
            [&](HISDEST d) { return _is5_WriteJPGFromBGRA(d, top, k.w, k.h, up, k.quality, &res, k.flags); });
        _is5_ClearJPGOutputMarkers();
        ASSERT_FALSE(three.empty());
        // The files must be byte for byte the same, not just decode alike.
        EXPECT_TRUE(three == four) << k.w << "x" << k.h << " q" << k.quality;

        // Reader: the pixels of the three-byte read, in either row order, alpha 255.
        const Bytes file = k.grey ? Encode([&](HISDEST d) {
            Bytes grey(size_t(k.w) * k.h);
            for (size_t i = 0; i < grey.size(); ++i)
                grey[i] = rgb[i * 3];
            return _is5_WriteJPG(d, grey.data(), k.w, k.h, 8, k.w, k.quality, nullptr, 0);
        })
                                  : three;
        Block plain = DecodeJpeg(file, 24);
        ASSERT_TRUE(plain);
        for (const bool bottomUp : {true, false})
        {
            // Prefilled with 7, so any byte the reader leaves unwritten counts as wrong.
            Bytes got(size_t(k.w) * k.h * 4, 7);
            HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
            BYTE* first = bottomUp ? got.data() + size_t(k.h - 1) * k.w * 4 : got.data();
            // Bottom-up starts at the last row with the negative stride; top-down starts at row 0
            // with +w * 4.
            ASSERT_TRUE(_is5_ReadJPGIntoBGRA(s, first, bottomUp ? up : -up, k.w, k.h, 0));
            _is5_CloseSource(s);
            int wrong = 0;
            for (UINT32 y = 0; y < k.h; ++y)
                for (UINT32 x = 0; x < k.w; ++x)
                {
                    const BYTE* p = &plain.bits[(size_t(y) * k.w + x) * 3];
                    const BYTE* q = &got[(size_t(bottomUp ? k.h - 1 - y : y) * k.w + x) * 4];
                    // Each pixel must be the three-byte read's R, G, B stored as B, G, R, with
                    // alpha 255.
                    wrong += q[0] != p[2] || q[1] != p[1] || q[2] != p[0] || q[3] != 255;
                }
            EXPECT_EQ(wrong, 0) << k.w << "x" << k.h << (bottomUp ? " bottom-up" : " top-down");
        }
    }
}

TEST(Jpeg, FourByteReaderRefusesAnotherSizeAndACutFile)
{
    const Bytes file = EncodeJpeg(Pattern(64, 48, 3), 64, 48);
    Bytes rows(64 * 48 * 4);
    struct Case
    {
        Bytes bytes;
        UINT32 w, h;
        UINT32 error;
    };
    // The size given must match the file's exactly: one row or one column short is
    // IS_ERR_BADPARAM, and a file cut in half is IS_ERR_FILEREAD.
    const Case cases[] = {{file, 64, 47, IS_ERR_BADPARAM},
                          {file, 63, 48, IS_ERR_BADPARAM},
                          {Bytes(file.begin(), file.begin() + std::ptrdiff_t(file.size() / 2)), 64, 48,
                           IS_ERR_FILEREAD}};
    for (const Case& k : cases)
    {
        HISSRC s = _is5_OpenMemorySource(k.bytes.data(), UINT32(k.bytes.size()));
        EXPECT_FALSE(_is5_ReadJPGIntoBGRA(s, rows.data(), INT32(k.w * 4), k.w, k.h, 0));
        EXPECT_EQ(_is5_GetLastError(), k.error) << k.w << "x" << k.h;
        _is5_CloseSource(s);
    }
}
