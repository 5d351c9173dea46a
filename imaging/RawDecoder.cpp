// Camera-RAW adapter: drives LibRaw with fixed settings and writes the developed image
// through its own 1 % white level and gamma curve.

#include "imaging/RawDecoder.h"

#include "platform/base/Parallel.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// WriteRawToBuffer takes the lock too, and is also called from DecodeRawFile.
std::recursive_mutex g_lock;
std::atomic<void (*)()> g_probe{nullptr};
std::atomic<void (*)()> g_unpackProbe{nullptr};
// How deep the calling thread is inside the entry points, and why its last decode failed.
thread_local int t_depth = 0;
thread_local RawDecodeFailure t_failure = RawDecodeFailure::None;

struct DecoderState
{
    LibRaw raw;
    std::vector<unsigned short> curve = std::vector<unsigned short>(0x10000);
};

// Built on first use, under the lock; null when memory for it can't be had.
DecoderState* State()
{
    static std::unique_ptr<DecoderState> state;
    if (!state)
    {
        try
        {
            state = std::make_unique<DecoderState>();
        }
        catch (...)
        {
            return nullptr;
        }
    }
    return state.get();
}

// Holds the lock for a whole entry point and gives the probe its turn inside it, once
// for an entry point called from another.
class DecoderLock
{
public:
    DecoderLock() : m_hold(g_lock)
    {
        if (t_depth++ == 0)
            if (void (*probe)() = g_probe.load())
                probe();
    }
    ~DecoderLock() { --t_depth; }
    DecoderLock(const DecoderLock&) = delete;
    DecoderLock& operator=(const DecoderLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_hold;
};

// The failure a decoder result stands for (a success stands for none).
RawDecodeFailure FailureOf(int result)
{
    return result == LIBRAW_UNSUFFICIENT_MEMORY ? RawDecodeFailure::OutOfMemory : RawDecodeFailure::Failed;
}

// Why the decoder lost the developed image of a width x height sensor while reporting
// success (it does so when an allocation fails while it develops): memory, when a block
// of the size it develops into (four 16-bit values a pixel) cannot be had now either.
RawDecodeFailure FailureOfLostImage(int width, int height)
{
    void* const block = std::malloc(size_t(width) * size_t(height) * 8);
    // Read back through a volatile, so that the allocation is really made.
    void* volatile seen = block;
    std::free(block);
    return seen ? RawDecodeFailure::Failed : RawDecodeFailure::OutOfMemory;
}

void ApplySettings(LibRaw& raw)
{
    libraw_output_params_t& p = raw.imgdata.params;
    p.use_camera_wb = 1;
    p.use_auto_wb = 0;
    p.output_color = 1; // sRGB
    p.highlight = 0;    // clipped
    p.half_size = 0;
    p.four_color_rgb = 0;
    p.use_fuji_rotate = 1;
    p.bad_pixels = nullptr;
    p.output_bps = 16;
    p.output_tiff = 0;
    p.user_qual = -1;
}

// Turns an orientation given in degrees into the decoder's flip code.
void FlipFromDegrees(LibRaw& raw)
{
    int& flip = raw.imgdata.sizes.flip;
    switch ((flip + 3600) % 360)
    {
    case 90:
        flip = 6;
        break;
    case 180:
        flip = 3;
        break;
    case 270:
        flip = 5;
        break;
    default:
        break;
    }
}

// The camera's white balance, or the automatic one when the file records none.
void ChooseWhiteBalance(LibRaw& raw)
{
    const float* mul = raw.imgdata.color.cam_mul;
    const bool recorded = mul[0] > 0 && mul[1] > 0 && mul[2] > 0;
    raw.imgdata.params.use_auto_wb = recorded ? 0 : 1;
}

// Demosaic quality: 3 (AHD for Bayer, three X-Trans passes), 2 for Fuji sensors with a
// Fuji width (PPG); sensors of more than three colours always use VNG.
void ChooseQuality(LibRaw& raw)
{
    raw.imgdata.params.user_qual = raw.is_fuji_rotated() ? 2 : 3;
}

// Gamma curve of power pwr with linear toe slope ts, scaled so that imax maps to full scale.
void BuildGammaCurve(double pwr, double ts, int imax, unsigned short* curve)
{
    double g[5] = {pwr, ts, 0, 0, 0};
    double bnd[2] = {0, 0};
    bnd[g[1] >= 1] = 1;
    if (g[1] != 0 && (g[1] - 1) * (g[0] - 1) <= 0)
    {
        // Bisection for the point where the toe line meets the power curve smoothly.
        for (int i = 0; i < 48; ++i)
        {
            g[2] = (bnd[0] + bnd[1]) / 2;
            if (g[0] != 0)
                bnd[(std::pow(g[2] / g[1], -g[0]) - 1) / g[0] - 1 / g[2] > -1] = g[2];
            else
                bnd[g[2] / std::exp(1 - 1 / g[2]) < g[1]] = g[2];
        }
        g[3] = g[2] / g[1];
        if (g[0] != 0)
            g[4] = g[2] * (1 / g[0] - 1);
    }
    for (int i = 0; i < 0x10000; ++i)
    {
        curve[i] = 0xFFFF;
        const double r = imax > 0 ? double(i) / imax : 1.0;
        if (r < 1)
        {
            const double v =
                r < g[3] ? r * g[1] : (g[0] != 0 ? std::pow(r, g[0]) * (1 + g[4]) - g[4] : std::log(r) * g[2] + 1);
            curve[i] = (unsigned short)(int)(0x10000 * v);
        }
    }
}

// The highest histogram bin (over the colours) at which the samples in it and above
// exceed perc; 32 when none does, 8192 without a histogram.
int WhiteLevel(LibRaw& raw, int perc)
{
    int(*histogram)[LIBRAW_HISTOGRAM_SIZE] = raw.get_internal_data_pointer()->output_data.histogram;
    if (!histogram)
        return 0x2000;
    const int colors = std::clamp(int(raw.imgdata.idata.colors), 0, 4);
    int white = 0;
    for (int c = 0; c < colors; ++c)
    {
        int val = 0x2000;
        for (long long total = 0; --val > 32;)
            if ((total += histogram[c][val]) > perc)
                break;
        white = std::max(white, val);
    }
    return white;
}

// Index of display pixel (row, col) in the developed image.
size_t FlipIndex(int row, int col, int flip, int iwidth, int iheight)
{
    if (flip & 4)
        std::swap(row, col);
    if (flip & 2)
        row = iheight - 1 - row;
    if (flip & 1)
        col = iwidth - 1 - col;
    return size_t(row) * size_t(iwidth) + size_t(col);
}

void WriteDeveloped(DecoderState& s, BYTE* buffer, int width, int height)
{
    LibRaw& raw = s.raw;
    int perc = int(double(width) * double(height) * 0.01);
    if (raw.is_fuji_rotated())
        perc /= 2;
    BuildGammaCurve(0.45, 4.5, WhiteLevel(raw, perc) << 3, s.curve.data());

    const libraw_image_sizes_t& sz = raw.imgdata.sizes;
    const int iwidth = sz.iwidth, iheight = sz.iheight, flip = sz.flip;
    const bool swap = (flip & 4) != 0;
    if (!buffer || !raw.imgdata.image || width != (swap ? iheight : iwidth) || height != (swap ? iwidth : iheight))
        return;
    const unsigned short* curve = s.curve.data();
    const unsigned short(*image)[4] = raw.imgdata.image;
    const int threads = gf::ThreadsFor(double(width) * height, 1 << 18, 16);
    gf::ParallelFor(height, threads, [&](long long rowBegin, long long rowEnd) {
        for (int row = int(rowBegin); row < int(rowEnd); ++row)
        {
            // Along an output row the source index moves by a fixed step.
            const ptrdiff_t first = ptrdiff_t(FlipIndex(row, 0, flip, iwidth, iheight));
            const ptrdiff_t step = width > 1 ? ptrdiff_t(FlipIndex(row, 1, flip, iwidth, iheight)) - first : 0;
            BYTE* out = buffer + size_t(row) * size_t(width) * 3;
            ptrdiff_t at = first;
            for (int col = 0; col < width; ++col, out += 3, at += step)
            {
                const unsigned short* px = image[at];
                out[0] = BYTE(curve[px[0]] >> 8);
                out[1] = BYTE(curve[px[1]] >> 8);
                out[2] = BYTE(curve[px[2]] >> 8);
            }
        }
    });
}

// Size of the regular file at path, or -1.
long long FileSize(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

// What the file declares is held to the file itself before the decoder reads a byte of
// image data: a block that starts outside the file is damage, not a picture.
bool DataInsideFile(LibRaw& raw, long long fileSize)
{
    const long long offset = raw.get_internal_data_pointer()->unpacker_data.data_offset;
    const libraw_image_sizes_t& sz = raw.imgdata.sizes;
    return offset >= 0 && offset < fileSize && sz.raw_width > 0 && sz.raw_height > 0 && sz.width > 0 && sz.height > 0;
}

// The most raw samples `bytes` of data can give, by how the raw section is coded.
uint64_t MostSamples(LibRaw& raw, uint64_t bytes)
{
    const unpacker_data_t& u = raw.get_internal_data_pointer()->unpacker_data;
    libraw_decoder_info_t decoder{};
    raw.get_decoder_info(&decoder);
    const std::string loader = decoder.decoder_name ? decoder.decoder_name : "";
    if (raw.imgdata.idata.dng_version)
        switch (u.tiff_compress)
        {
        case 1: // stored: every sample takes its bits
            return bytes * 8 / std::clamp(u.tiff_bps, 1u, 32u);
        case 7: // lossless JPEG: every sample's Huffman code takes at least a bit
            return bytes * 8;
        case 8: // deflate: at most 1032 bytes from a byte, samples taking at least one
            return bytes * 1032;
        default:
            break;
        }
    if (loader.rfind("lossless_jpeg_load_raw", 0) == 0)
        return bytes * 8;
    // Lossy JPEG spends at least two bits on a block of 64 samples; no other coding the
    // decoder reads packs more.
    return bytes * 256;
}

// A raw section of more samples than the file's bytes can give, coded as it says, is
// damage: the decoder would allocate the declared picture and develop blank rows.
bool DataCanHoldRaw(LibRaw& raw, long long fileSize)
{
    const libraw_image_sizes_t& sz = raw.imgdata.sizes;
    const uint64_t samples = uint64_t(sz.raw_width) * uint64_t(sz.raw_height);
    return samples <= MostSamples(raw, uint64_t(fileSize));
}

// The developed image, or null with the reason in `failure`.
BYTE* Decode(DecoderState& s, const char* path, int* width, int* height, RawDecodeFailure& failure)
{
    LibRaw& raw = s.raw;
    ApplySettings(raw);
    failure = RawDecodeFailure::Failed;
    const long long fileSize = FileSize(path);
    if (fileSize <= 0)
        return nullptr;
    int result = raw.open_file(path);
    if (result != LIBRAW_SUCCESS)
    {
        failure = FailureOf(result);
        return nullptr;
    }
    if (!DataInsideFile(raw, fileSize) || !DataCanHoldRaw(raw, fileSize))
        return nullptr;
    const int sensorWidth = raw.imgdata.sizes.width, sensorHeight = raw.imgdata.sizes.height;
    FlipFromDegrees(raw);
    ChooseWhiteBalance(raw);
    ChooseQuality(raw);
    if (void (*probe)() = g_unpackProbe.load())
        probe();
    result = raw.unpack();
    if (result == LIBRAW_SUCCESS)
        result = raw.dcraw_process();
    if (result != LIBRAW_SUCCESS)
    {
        failure = FailureOf(result);
        return nullptr;
    }
    int w = raw.imgdata.sizes.iwidth, h = raw.imgdata.sizes.iheight;
    if (!raw.imgdata.image || w <= 0 || h <= 0)
    {
        failure = FailureOfLostImage(sensorWidth, sensorHeight);
        return nullptr;
    }
    if (raw.imgdata.sizes.flip & 4)
        std::swap(w, h);
    // Freed again should the output stage throw.
    std::unique_ptr<BYTE, void (*)(void*)> buffer(static_cast<BYTE*>(std::malloc(size_t(w) * size_t(h) * 3)),
                                                  std::free);
    if (!buffer)
    {
        failure = RawDecodeFailure::OutOfMemory;
        return nullptr;
    }
    WriteRawToBuffer(buffer.get(), w, h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    failure = RawDecodeFailure::None;
    return buffer.release();
}

// A camera's JPEG preview is at least this long (smaller blocks are damage) and at most
// this long (a full-size preview of the largest sensors stays far below it).
const long long kMinPreviewBytes = 64;
const long long kMaxPreviewBytes = 256ll << 20;
// A declared preview may run this far past the end of the file; only the bytes that are
// there are copied.
const long long kPreviewSlack = 16 << 10;

// Copies the preview's bytes [offset, offset + length) of the RAW file into outPath, with
// the JPEG start marker in its first two bytes.
bool CopyPreview(const char* rawPath, long long offset, long long length, const char* outPath)
{
    std::vector<unsigned char> bytes(size_t(length), 0);
    FILE* in = std::fopen(rawPath, "rb");
    if (!in)
        return false;
    const bool read = fseeko(in, off_t(offset), SEEK_SET) == 0 && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
    std::fclose(in);
    if (!read)
        return false;
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    FILE* out = std::fopen(outPath, "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

// The preview is never unpacked by the decoder: its unpacking of bitmap previews trusts
// their declared sizes and writes past its blocks on damaged files, and a JPEG preview is
// only a run of bytes, copied here within the file's bounds.
int Extract(LibRaw& raw, const char* rawPath, const char* outPath)
{
    ApplySettings(raw);
    const long long fileSize = FileSize(rawPath);
    if (fileSize <= 0 || raw.open_file(rawPath) != LIBRAW_SUCCESS)
        return 0;
    const long long offset = raw.get_internal_data_pointer()->internal_data.toffset;
    if (offset <= 0 || offset >= fileSize)
        return 0;
    if (!raw.is_jpeg_thumb())
        return 3;
    long long length = raw.imgdata.thumbnail.tlength;
    if (length < kMinPreviewBytes || length > kMaxPreviewBytes || offset + length > fileSize + kPreviewSlack)
        return 0;
    length = std::min(length, fileSize - offset);
    if (length < kMinPreviewBytes || !outPath)
        return 0;
    return CopyPreview(rawPath, offset, length, outPath) ? 1 : 0;
}
} // namespace

BYTE* DecodeRawFile(const char* path, int* width, int* height)
{
    t_failure = RawDecodeFailure::Failed;
    if (!path)
        return nullptr;
    DecoderLock lock;
    DecoderState* s = State();
    if (!s)
    {
        t_failure = RawDecodeFailure::OutOfMemory;
        return nullptr;
    }
    BYTE* buffer = nullptr;
    try
    {
        buffer = Decode(*s, path, width, height, t_failure);
    }
    catch (const std::bad_alloc&)
    {
        t_failure = RawDecodeFailure::OutOfMemory;
    }
    catch (...)
    {
        t_failure = RawDecodeFailure::Failed;
    }
    s->raw.recycle();
    return buffer;
}

RawDecodeFailure LastRawDecodeFailure()
{
    return t_failure;
}

int ExtractRawThumbnail(const char* rawPath, const char* outPath)
{
    if (!rawPath)
        return 0;
    DecoderLock lock;
    DecoderState* s = State();
    if (!s)
        return 0;
    int result = 0;
    try
    {
        result = Extract(s->raw, rawPath, outPath);
    }
    catch (...)
    {
        result = 0;
    }
    s->raw.recycle();
    return result;
}

void WriteRawToBuffer(BYTE* buffer, int width, int height)
{
    DecoderLock lock;
    if (DecoderState* s = State())
        WriteDeveloped(*s, buffer, width, height);
}

void SetRawDecoderProbe(void (*probe)())
{
    g_probe.store(probe);
}

void SetRawUnpackProbe(void (*probe)())
{
    g_unpackProbe.store(probe);
}
