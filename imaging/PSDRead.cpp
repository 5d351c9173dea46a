// PSDRead: the layers of a Photoshop file, read with bounds checks on every count,
// size and position taken from the file.

#include "imaging/PSDRead.h"

#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace
{
const char16_t kGrayMessage[] = u"Grayscale - expecting RGB + Alpha";
const char16_t kNoLayersMessage[] = u"There are no layers present. Please import it as a single object.";
const char16_t kZipMessage[] = u"ZIP-compressed layer data is not supported. Layers left empty: ";
const char kGroupStart[] = "</Layer set>";
const char16_t kDepthMessage[] = u"The layers have %u bits per channel; only 8 and 16 bits per channel can be imported.";
const char16_t kTooLargeMessage[] = u"The picture is %u x %u pixels, larger than a PSD file can hold (30,000 pixels per side).";
const char16_t kShortMessage[] = u"The file is damaged: it is too short to hold its picture of %u x %u pixels.";

// A difference of two int32 file values, or -1 when it does not fit an int.
int Extent(int64_t from, int64_t to)
{
    const int64_t d = to - from;
    return d > std::numeric_limits<int>::max() || d < std::numeric_limits<int>::min() ? -1 : int(d);
}
} // namespace

// The file with sticky failure: once a read or seek fails, reads give 0 until ClearError.
class PSDRead::File
{
public:
    explicit File(const char* path) : m_f(path ? std::fopen(path, "rb") : nullptr)
    {
        if (m_f && fseeko(m_f, 0, SEEK_END) == 0)
        {
            m_size = ftello(m_f);
            m_ok = m_size >= 0 && fseeko(m_f, 0, SEEK_SET) == 0;
        }
    }
    ~File()
    {
        if (m_f)
            std::fclose(m_f);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_f != nullptr; }
    bool Ok() const { return m_ok; }
    void ClearError() { m_ok = m_f != nullptr; }
    int64_t Size() const { return m_size; }
    int64_t Tell() const { return m_f ? int64_t(ftello(m_f)) : 0; }

    bool Seek(int64_t pos)
    {
        if (!m_ok || pos < 0 || pos > m_size || fseeko(m_f, off_t(pos), SEEK_SET) != 0)
            m_ok = false;
        return m_ok;
    }
    bool Skip(int64_t n) { return Seek(Tell() + n); }
    bool Read(void* p, size_t n)
    {
        if (m_ok && std::fread(p, 1, n, m_f) != n)
            m_ok = false;
        return m_ok;
    }
    uint32_t Be(int bytes)
    {
        BYTE b[4] = {};
        if (!Read(b, size_t(bytes)))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | b[i];
        return v;
    }
    uint32_t U8() { return Be(1); }
    uint32_t U16() { return Be(2); }
    uint32_t U32() { return Be(4); }
    int S16() { return int16_t(uint16_t(Be(2))); }
    int S32() { return int32_t(Be(4)); }

private:
    FILE* m_f;
    int64_t m_size = 0;
    bool m_ok = false;
};

namespace
{
// The bytes of one channel's data, read through a buffer and never past its length.
class ChannelBytes
{
public:
    ChannelBytes(PSDRead::File& f, int64_t length) : m_file(f), m_left(length) {}

    bool Next(BYTE& b)
    {
        if (m_at == m_have && !Fill())
            return false;
        b = m_buf[m_at++];
        return true;
    }
    // Copies up to n bytes; returns how many there were.
    size_t Read(BYTE* dst, size_t n)
    {
        size_t done = 0;
        while (done < n && (m_at < m_have || Fill()))
        {
            const size_t k = std::min(n - done, m_have - m_at);
            std::memcpy(dst + done, m_buf + m_at, k);
            m_at += k;
            done += k;
        }
        return done;
    }
    void Skip(int64_t n)
    {
        const int64_t buffered = int64_t(m_have - m_at);
        if (n <= buffered)
        {
            m_at += size_t(n);
            return;
        }
        n -= buffered;
        m_at = m_have;
        n = std::min(n, m_left);
        m_file.Skip(n);
        m_left -= n;
    }
    bool Exhausted() const { return m_at == m_have && m_left == 0; }

private:
    bool Fill()
    {
        if (m_left <= 0)
            return false;
        const size_t n = size_t(std::min<int64_t>(m_left, sizeof m_buf));
        if (!m_file.Read(m_buf, n))
        {
            m_left = 0;
            return false;
        }
        m_left -= int64_t(n);
        m_at = 0;
        m_have = n;
        return true;
    }

    PSDRead::File& m_file;
    int64_t m_left;
    BYTE m_buf[16384];
    size_t m_at = 0, m_have = 0;
};

// Channel compressions.
enum
{
    kRaw = 0,
    kPackBits = 1,
    kZip = 2,
    kZipPredicted = 3
};

// The deflate format packs at most 1,032 bytes into one: ZIP data shorter than its samples
// divided by this cannot hold them.
constexpr int64_t kDeflateMaxRatio = 1032;

// Reads a channel's compression word, leaving the file at its samples. False when the
// data lies beyond the end of the file, has no compression word or one this reader does
// not know, or is shorter than the smallest encoding of width x height samples: the
// pixels are not in the file.
bool ChannelFits(PSDRead::File& f, const PSDRead::ChannelRecord& ch, int64_t width, int64_t height, int bytes,
                 int& compression)
{
    width *= bytes; // the samples' bytes of a row
    compression = -1;
    if (ch.position < 0 || ch.position + int64_t(ch.length) > f.Size() || !f.Seek(ch.position))
        return false;
    if (ch.length < 2)
        return false;
    compression = int(f.U16());
    const int64_t length = ch.length;
    switch (compression)
    {
    case kRaw:
        if (length < 2 + width * height)
            return false;
        break;
    case kPackBits:
        if (length < 2 + 2 * height + height * 2 * ((width + 127) / 128))
            return false;
        break;
    case kZip:
    case kZipPredicted:
        if (length < 2 + width * height / kDeflateMaxRatio)
            return false;
        break;
    default:
        return false;
    }
    return f.Ok();
}

// Decodes a channel of width x height samples of `bytes` bytes each (big-endian; a 16-bit
// sample keeps its high byte). For every row y that has data, sink(y, row) receives the
// row's columns [keepFrom, keepTo) (zeros where the data ends). Rows after the data has
// run out are not delivered. False where ChannelFits is; ZIP data, which this reader does
// not unpack, delivers nothing (a plane of 0).
template <typename Sink>
bool DecodeChannel(PSDRead::File& f, const PSDRead::ChannelRecord& ch, int64_t width, int64_t height,
                   int64_t keepFrom, int64_t keepTo, int bytes, Sink sink)
{
    if (width <= 0 || height <= 0)
        return true;
    int compression = -1;
    if (!ChannelFits(f, ch, width, height, bytes, compression))
        return false;
    if (compression == kZip || compression == kZipPredicted)
        return true;
    if (bytes > 1)
    {
        // The row is decoded as bytes; each kept sample is the first byte of its group.
        const int64_t from = std::clamp<int64_t>(keepFrom, 0, width), to = std::clamp<int64_t>(keepTo, from, width);
        // (One sink type for the byte rows, so the template does not nest without end.)
        std::vector<BYTE> samples(size_t(to - from));
        const std::function<void(int64_t, const BYTE*)> highBytes = [&](int64_t y, const BYTE* row) {
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = row[i * size_t(bytes)];
            sink(y, samples.data());
        };
        return DecodeChannel(f, ch, width * bytes, height, from * bytes, to * bytes, 1, highBytes);
    }
    ChannelBytes data(f, int64_t(ch.length) - 2);
    keepFrom = std::clamp<int64_t>(keepFrom, 0, width);
    keepTo = std::clamp<int64_t>(keepTo, keepFrom, width);
    std::vector<BYTE> row(size_t(keepTo - keepFrom));
    if (compression == kRaw)
    {
        for (int64_t y = 0; y < height && !data.Exhausted(); ++y)
        {
            std::fill(row.begin(), row.end(), 0);
            data.Skip(keepFrom);
            data.Read(row.data(), row.size());
            data.Skip(width - keepTo);
            sink(y, row.data());
        }
    }
    else if (compression == kPackBits)
    {
        data.Skip(2 * height); // row lengths: rows are decoded one after the other instead
        // PackBits into a row buffer of twice the width; only [keepFrom, keepTo) is kept.
        const int64_t capacity = 2 * width;
        for (int64_t y = 0; y < height && !data.Exhausted(); ++y)
        {
            std::fill(row.begin(), row.end(), 0);
            auto put = [&](int64_t at, BYTE v, int64_t count) {
                const int64_t from = std::max(at, keepFrom), to = std::min(at + count, keepTo);
                if (from < to)
                    std::memset(row.data() + (from - keepFrom), v, size_t(to - from));
            };
            int64_t n = 0;
            BYTE header = 0;
            while (n < width && data.Next(header))
            {
                const int h = int8_t(header);
                BYTE v = 0;
                if (h >= 0)
                {
                    // A literal run is consumed whole so that the next header is found.
                    for (int k = 0; k <= h && data.Next(v); ++k)
                        if (n < capacity)
                            put(n++, v, 1);
                }
                else if (h != -128 && data.Next(v))
                {
                    const int64_t count = std::min<int64_t>(1 - h, capacity - n);
                    put(n, v, count);
                    n += count;
                }
            }
            sink(y, row.data());
        }
    }
    return true;
}

// Pixel (x, yTop from the top) of a bottom-up 32-bit image.
inline BYTE* PixelAt(CQuickBitmap& bmp, int64_t x, int64_t yTop)
{
    return bmp.GetBits() + ((int64_t(bmp.GetHeight()) - 1 - yTop) * bmp.GetWidth() + x) * 4;
}

// Component offsets in B, G, R, A pixels.
enum
{
    kBlue = 0,
    kGreen = 1,
    kRed = 2,
    kAlpha = 3
};

// Decodes a channel of the layer's size into one component of the layer.
bool DecodeComponent(PSDRead::File& f, const PSDRead::ChannelRecord& ch, CQuickBitmap& bmp, int component,
                     int bytes)
{
    const int w = bmp.GetWidth();
    return DecodeChannel(f, ch, w, bmp.GetHeight(), 0, w, bytes, [&](int64_t y, const BYTE* row) {
        BYTE* px = PixelAt(bmp, 0, y) + component;
        for (int x = 0; x < w; ++x, px += 4)
            *px = row[x];
    });
}
} // namespace

PSDRead::PSDRead() = default;

PSDRead::~PSDRead()
{
    Clear();
}

void PSDRead::Clear()
{
    while (!m_LayerList.IsEmpty())
        delete m_LayerList.RemoveHead();
    m_GroupNames.RemoveAll();
    m_EmptiedLayers.RemoveAll();
    m_Layers.clear();
    m_strMessage.Empty();
    m_nLayerCount = 0;
    m_nColorMode = 0;
    m_nDocWidth = m_nDocHeight = 0;
    m_nBytesPerSample = 1;
    m_nImageDataAt = -1;
    m_nGroupCounter = 0;
    m_bInGroup = false;
}

int PSDRead::BlendKeyToMode(const char* key)
{
    static const struct
    {
        char key[5];
        int mode;
    } kModes[] = {
        {"norm", 0},  {"dark", 2},  {"mul ", 3},  {"idiv", 5},  {"lite", 6},  {"scrn", 7},  {"lddg", 8},
        {"div ", 9},  {"over", 10}, {"sLit", 11}, {"hLit", 12}, {"vLit", 13}, {"lLit", 14}, {"pLit", 15},
        {"hMix", 16}, {"diff", 17}, {"smud", 18}, {"fsub", 23}, {"hue ", 27}, {"sat ", 28}, {"colr", 29},
        {"lum ", 30},
    };
    if (!key)
        return 0;
    for (const auto& m : kModes)
        if (std::memcmp(key, m.key, 4) == 0)
            return m.mode;
    return 0;
}

void PSDRead::Load(const char* path)
{
    Clear();
    File f(path);
    char signature[4] = {};
    if (!f.IsOpen() || !f.Read(signature, 4) || std::memcmp(signature, "8BPS", 4) != 0)
        return;
    const uint32_t version = f.U16();
    f.Skip(6);
    const uint32_t compositeChannels = f.U16();
    const uint32_t height = f.U32();
    const uint32_t width = f.U32();
    const uint32_t depth = f.U16();
    m_nColorMode = UINT16(f.U16());
    if (!f.Ok())
        return;
    m_nDocWidth = int(width);
    m_nDocHeight = int(height);

    ReadLayerSection(f);
    f.ClearError();
    if (m_Layers.empty())
    {
        m_strMessage = kNoLayersMessage;
        return;
    }
    if (m_nColorMode == 1)
    {
        m_strMessage = kGrayMessage;
        return;
    }
    // Only RGB layers of the original format are decoded, 8- or 16-bit.
    if (m_nColorMode != 3 || version != 1)
        return;
    if (depth != 8 && depth != 16)
    {
        m_strMessage.Format(kDepthMessage, unsigned(depth));
        return;
    }
    m_nBytesPerSample = int(depth / 8);
    // The canvas is allocated from the header's size: it is held to the format's limit
    // and to the composite picture that must follow the layers in the file.
    if (width == 0 || height == 0 || width > uint32_t(kMaxSide) || height > uint32_t(kMaxSide))
    {
        m_strMessage.Format(kTooLargeMessage, unsigned(width), unsigned(height));
        return;
    }
    if (!CompositeFits(f, compositeChannels))
    {
        m_strMessage.Format(kShortMessage, unsigned(width), unsigned(height));
        return;
    }
    for (const LayerRecord& rec : m_Layers)
        ProduceLayer(f, rec);
    // Layers with ZIP-compressed channels are imported, their planes empty: say which.
    if (!m_EmptiedLayers.IsEmpty())
    {
        m_strMessage = kZipMessage;
        for (INT_PTR i = 0; i < m_EmptiedLayers.GetSize(); ++i)
            m_strMessage += (i ? u", " : u"") + m_EmptiedLayers[i];
    }
}

// Reads one layer record; false when it breaks off or does not fit the tables.
static bool ReadLayerRecord(PSDRead::File& f, PSDRead::LayerRecord& rec)
{
    const int top = f.S32(), left = f.S32(), bottom = f.S32(), right = f.S32();
    const uint32_t channels = f.U16();
    if (!f.Ok() || channels > uint32_t(PSDRead::kMaxChannels))
        return false;
    rec.left = left;
    rec.top = top;
    rec.width = Extent(left, right);
    rec.height = Extent(top, bottom);
    rec.channelCount = int(channels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        rec.channels[c].id = f.S16();
        rec.channels[c].length = f.U32();
        rec.channels[c].width = rec.width;
        rec.channels[c].height = rec.height;
    }
    char signature[4] = {};
    f.Read(signature, 4);
    f.Read(rec.blendKey, 4);
    rec.opacity = BYTE(f.U8());
    f.Skip(3); // clipping, flags, filler
    const int64_t extraLength = f.U32();
    const int64_t extraStart = f.Tell();
    const int64_t extraEnd = extraStart + extraLength;
    if (!f.Ok() || std::memcmp(signature, "8BIM", 4) != 0 || extraEnd > f.Size())
        return false;

    // Mask data, blending ranges and the name, each only as far as the extra data reaches.
    if (extraLength >= 4)
    {
        const int64_t maskLength = f.U32();
        const int64_t maskStart = f.Tell();
        if (maskLength >= 16 && maskStart + 16 <= extraEnd)
        {
            const int mTop = f.S32(), mLeft = f.S32(), mBottom = f.S32(), mRight = f.S32();
            const int mw = Extent(mLeft, mRight), mh = Extent(mTop, mBottom);
            if (mw >= 0 && mh >= 0)
            {
                rec.maskLeft = mLeft;
                rec.maskTop = mTop;
                rec.maskWidth = mw;
                rec.maskHeight = mh;
            }
        }
        if (maskStart + maskLength + 4 <= extraEnd && f.Seek(maskStart + maskLength))
        {
            const int64_t rangesLength = f.U32();
            const int64_t rangesStart = f.Tell();
            if (rangesStart + rangesLength + 1 <= extraEnd && f.Seek(rangesStart + rangesLength))
            {
                const size_t nameLength = f.U8();
                if (f.Tell() + int64_t(nameLength) <= extraEnd)
                {
                    rec.name.resize(nameLength);
                    f.Read(rec.name.data(), nameLength);
                }
            }
        }
    }
    return f.Seek(extraEnd);
}

bool PSDRead::ReadLayerSection(File& f)
{
    f.Skip(f.U32()); // colour-mode data
    f.Skip(f.U32()); // image resources
    const uint32_t sectionLength = f.U32();
    if (!f.Ok() || sectionLength == 0)
        return false;
    m_nImageDataAt = f.Tell() + int64_t(sectionLength);
    const uint32_t infoLength = f.U32();
    const int count = std::abs(f.S16());
    if (!f.Ok() || infoLength == 0)
        return false;
    m_nLayerCount = count;

    // Records past the table's 100 are read only to find where the channel data starts.
    // A record that breaks off ends the reading; the data walk then starts where it began.
    int64_t dataStart = f.Tell();
    for (int i = 0; i < count; ++i)
    {
        LayerRecord rec;
        if (!ReadLayerRecord(f, rec))
        {
            f.ClearError();
            break;
        }
        if (int(m_Layers.size()) < kMaxLayers)
            m_Layers.push_back(std::move(rec));
        dataStart = f.Tell();
    }

    // The channel data follows the records: layer by layer, channel by channel.
    int64_t pos = dataStart;
    for (LayerRecord& rec : m_Layers)
        for (int c = 0; c < rec.channelCount; ++c)
        {
            rec.channels[c].position = pos;
            pos += rec.channels[c].length;
        }
    return !m_Layers.empty();
}

// The composite picture after the layer section: its compression word and at least the
// smallest encoding of channels x width x height samples must be in the file.
bool PSDRead::CompositeFits(File& f, uint32_t channels)
{
    if (m_nImageDataAt < 0 || channels == 0 || !f.Seek(m_nImageDataAt))
        return false;
    const int compression = int(f.U16());
    if (!f.Ok())
        return false;
    const int64_t rows = int64_t(channels) * m_nDocHeight;
    const int64_t rowBytes = int64_t(m_nDocWidth) * m_nBytesPerSample;
    int64_t least = 0;
    switch (compression)
    {
    case kRaw:
        least = rows * rowBytes;
        break;
    case kPackBits:
        least = rows * 2 + rows * 2 * ((rowBytes + 127) / 128);
        break;
    case kZip:
    case kZipPredicted:
        least = rows * rowBytes / kDeflateMaxRatio;
        break;
    default:
        return false;
    }
    return f.Size() - f.Tell() >= least;
}

void PSDRead::ProduceLayer(File& f, const LayerRecord& rec)
{
    bool transparency = false;
    for (int c = 0; c < rec.channelCount; ++c)
        transparency = transparency || rec.channels[c].id == -1;

    if (rec.width == 0 && rec.height == 0)
    {
        // A group marker: "</Layer set>" opens a group, the next named marker closes it.
        if (!transparency)
            return;
        if (rec.name == kGroupStart)
        {
            ++m_nGroupCounter;
            m_bInGroup = true;
        }
        else if (m_bInGroup)
        {
            m_GroupNames.Add(CString::FromCp1252(rec.name));
            m_bInGroup = false;
        }
        return;
    }
    if (rec.width <= 0 || rec.height <= 0 || rec.width > kMaxSide || rec.height > kMaxSide)
        return; // no pixels to be had, or more than the format holds

    // The channels decoded into the layer and their components: with transparency the
    // first four by their ids, else the first three by position.
    int components[4] = {-1, -1, -1, -1};
    const int decoded = std::min(rec.channelCount, transparency ? 4 : 3);
    for (int c = 0; c < decoded; ++c)
    {
        const int id = transparency ? rec.channels[c].id : c;
        components[c] = id == 0 ? kRed : id == 1 ? kGreen : id == 2 ? kBlue : id == -1 ? kAlpha : -1;
    }
    // A damaged record may claim any size: a layer none of whose channels carries pixels,
    // or with a channel whose data cannot hold the layer's size or is compressed in a way
    // unknown here, is refused before its pixels are allocated.
    bool carried = false, zip = false;
    for (int c = 0; c < decoded; ++c)
    {
        if (components[c] < 0)
            continue;
        int compression = -1;
        if (!ChannelFits(f, rec.channels[c], rec.width, rec.height, m_nBytesPerSample, compression))
        {
            f.ClearError();
            return;
        }
        carried = true;
        zip = zip || compression == kZip || compression == kZipPredicted;
    }
    if (!carried)
        return;

    CPSDLayer* layer = nullptr;
    try
    {
        layer = new CPSDLayer;
        layer->Create(rec.width, rec.height);
        bool ok = true;
        for (int c = 0; c < decoded && ok; ++c)
            if (components[c] >= 0)
                ok = DecodeComponent(f, rec.channels[c], *layer, components[c], m_nBytesPerSample);
        if (!transparency)
            layer->SetAlpha(255);
        ok = ok && ApplyUserMasks(f, rec, *layer, zip);
        f.ClearError();
        if (!ok)
        {
            delete layer;
            return;
        }
        if (zip)
            m_EmptiedLayers.Add(CString::FromCp1252(rec.name));
        layer->m_nLeft = rec.left;
        layer->m_nTop = rec.top;
        layer->m_strName = CString::FromCp1252(rec.name);
        layer->m_nBlendMode = BlendKeyToMode(rec.blendKey);
        layer->m_nOpacity = rec.opacity;
        layer->m_nGroup = transparency && m_bInGroup ? m_nGroupCounter : 0;
        m_LayerList.AddTail(layer);
    }
    catch (const std::bad_alloc&)
    {
        delete layer;
    }
}

// Every user-mask channel replaces the layer's alpha: inside the mask rectangle by the
// mask's value, outside it by 0. zip is set when a mask's data is ZIP-compressed.
bool PSDRead::ApplyUserMasks(File& f, const LayerRecord& rec, CPSDLayer& layer, bool& zip)
{
    const int w = layer.GetWidth(), h = layer.GetHeight();
    // Mask column of layer column 0, and mask row of layer row 0.
    const int64_t dx = int64_t(rec.left) - rec.maskLeft, dy = int64_t(rec.top) - rec.maskTop;
    for (int c = 0; c < rec.channelCount; ++c)
    {
        if (rec.channels[c].id != -2)
            continue;
        for (int y = 0; y < h; ++y)
        {
            BYTE* px = PixelAt(layer, 0, y) + kAlpha;
            for (int x = 0; x < w; ++x, px += 4)
                *px = 0;
        }
        int compression = -1;
        zip = zip || (rec.maskWidth > 0 && rec.maskHeight > 0 &&
                      ChannelFits(f, rec.channels[c], rec.maskWidth, rec.maskHeight, m_nBytesPerSample, compression) &&
                      (compression == kZip || compression == kZipPredicted));
        const bool ok = DecodeChannel(f, rec.channels[c], rec.maskWidth, rec.maskHeight, dx, dx + w, m_nBytesPerSample,
                                      [&](int64_t my, const BYTE* row) {
                                          const int64_t y = my - dy;
                                          if (y < 0 || y >= h)
                                              return;
                                          // The row holds mask columns from max(dx, 0).
                                          const int64_t x0 = std::max<int64_t>(0, -dx);
                                          const int64_t x1 = std::min<int64_t>(w, rec.maskWidth - dx);
                                          BYTE* px = PixelAt(layer, x0, y) + kAlpha;
                                          for (int64_t x = x0; x < x1; ++x, px += 4)
                                              *px = row[x - x0];
                                      });
        if (!ok)
            return false;
    }
    return true;
}
