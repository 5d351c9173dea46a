// PSD layer reader: fields, planes, groups, masks and messages on files the tests build,
// and a corpus of damaged files that must load without harm.

#include "imaging/PSDRead.h"
#include "tests/DataFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;
using Plane = std::function<int(int x, int y)>;

// Appends the low n bytes of v, high byte first, as the format stores numbers.
void Be(Bytes& b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back(BYTE(v >> (8 * i)));
}

Bytes RawChannel(int w, int h, const Plane& p)
{
    // Compression word 0 (raw), then the plane row by row.
    Bytes b = {0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.push_back(BYTE(p(x, y)));
    return b;
}

// PackBits: repeats of two or more become runs, everything else literals.
Bytes PackBitsChannel(int w, int h, const Plane& p)
{
    // The format wants all row byte counts before the rows, so the rows are built apart and joined
    // behind the table.
    Bytes table, rows;
    for (int y = 0; y < h; ++y)
    {
        Bytes row;
        int x = 0;
        while (x < w)
        {
            int run = 1;
            // A run is at most 128 bytes, the longest one header can describe.
            while (x + run < w && run < 128 && p(x + run, y) == p(x, y))
                ++run;
            if (run >= 2)
            {
                // 1 - run as a byte is the run header: a run of 4 gives 253, followed by the
                // repeated value once.
                row.push_back(BYTE(1 - run));
                row.push_back(BYTE(p(x, y)));
                x += run;
                continue;
            }
            int lit = 1;
            // A literal stops before two equal bytes so that they can start a run. Green's row 0
            // at width 10 encodes as 253, 50 for the four 50s, then 5, 12, 15, 18, 21, 24, 27 for
            // the six bytes after.
            while (x + lit < w && lit < 128 && !(x + lit + 1 < w && p(x + lit, y) == p(x + lit + 1, y)))
                ++lit;
            row.push_back(BYTE(lit - 1));
            for (int k = 0; k < lit; ++k)
                row.push_back(BYTE(p(x + k, y)));
            x += lit;
        }
        Be(table, uint32_t(row.size()), 2);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    // Compression word 1 (PackBits).
    Bytes b = {0, 1};
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

struct Channel
{
    int id;
    Bytes data; // compression word first
};

struct Layer
{
    // Position and size on the canvas; Build writes them as top, left, bottom and right.
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<Channel> channels;
    // Four-character blend key, written after 8BIM.
    std::string key = "norm";
    int opacity = 255;
    std::string name;
    // Adds a user mask rectangle to the record; the mask plane itself is a channel with id -2.
    bool hasMask = false;
    int maskLeft = 0, maskTop = 0, maskWidth = 0, maskHeight = 0;
};

struct Doc
{
    // Colour mode 3 is RGB.
    int mode = 3;
    int depth = 8;
    int width = 40, height = 30;
    std::vector<Layer> layers;
    bool flattened = false;
    bool composite = true; // false: only the compositeCompression word
    // Written as the composite's compression word even when the composite itself is left out.
    int compositeCompression = 1;
};

// Offsets of a built file that the damage tests patch.
struct Layout
{
    size_t count = 0;                 // the layer count
    std::vector<size_t> records;      // each record's start
    std::vector<size_t> channelCount; // each record's channel count
    std::vector<size_t> data;         // each layer's first channel data
};

Bytes Build(const Doc& d, Layout* layout = nullptr)
{
    Layout lay;
    // Header: signature, version 1, six reserved bytes, three channels, height, width, depth and
    // mode, 26 bytes in all.
    Bytes f = {'8', 'B', 'P', 'S'};
    Be(f, 1, 2);
    Be(f, 0, 4);
    Be(f, 0, 2);
    Be(f, 3, 2);
    Be(f, uint32_t(d.height), 4);
    Be(f, uint32_t(d.width), 4);
    Be(f, uint32_t(d.depth), 2);
    Be(f, uint32_t(d.mode), 2);
    Be(f, 0, 4); // colour-mode data
    Be(f, 12, 4); // image resources, skipped by length
    for (char c : std::string("8BIM\x04\x04\0\0\0\0\0\0", 12))
        f.push_back(BYTE(c));

    Bytes info;
    Be(info, uint32_t(uint16_t(d.layers.size())), 2);
    for (const Layer& l : d.layers)
    {
        lay.records.push_back(info.size());
        // The rectangle goes in as top, left, bottom, right, so width and height are differences
        // of these fields.
        Be(info, uint32_t(l.top), 4);
        Be(info, uint32_t(l.left), 4);
        Be(info, uint32_t(l.top + l.height), 4);
        Be(info, uint32_t(l.left + l.width), 4);
        lay.channelCount.push_back(info.size());
        Be(info, uint32_t(l.channels.size()), 2);
        for (const Channel& c : l.channels)
        {
            // Channel ids go in as 16 bits, so -1 and -2 become 0xFFFF and 0xFFFE, followed by the
            // data length including the compression word.
            Be(info, uint32_t(uint16_t(c.id)), 2);
            Be(info, uint32_t(c.data.size()), 4);
        }
        for (char c : std::string("8BIM") + l.key)
            info.push_back(BYTE(c));
        // Opacity, then clipping, flags and a filler byte, all zero.
        info.insert(info.end(), {BYTE(l.opacity), 0, 0, 0});
        Bytes extra;
        if (l.hasMask)
        {
            // 20 bytes of mask data: the rectangle and four further zero bytes.
            Be(extra, 20, 4);
            Be(extra, uint32_t(l.maskTop), 4);
            Be(extra, uint32_t(l.maskLeft), 4);
            Be(extra, uint32_t(l.maskTop + l.maskHeight), 4);
            Be(extra, uint32_t(l.maskLeft + l.maskWidth), 4);
            Be(extra, 0, 4);
        }
        else
            Be(extra, 0, 4);
        // Followed by two 4-byte blending ranges.
        Be(extra, 8, 4); // blending ranges
        Be(extra, 0xFFFF0000u, 4);
        Be(extra, 0x0000FFFFu, 4);
        extra.push_back(BYTE(l.name.size()));
        extra.insert(extra.end(), l.name.begin(), l.name.end());
        // The extra data before the name is 16 or 36 bytes, so both tests agree and the length
        // byte and name are padded to a multiple of four. The name L with its length byte takes 2
        // bytes and gets 2 of padding.
        while ((l.name.size() + 1) % 4 && extra.size() % 4)
            extra.push_back(0);
        Be(info, uint32_t(extra.size()), 4);
        info.insert(info.end(), extra.begin(), extra.end());
    }
    for (const Layer& l : d.layers)
    {
        // Channel data follows all records, layer by layer in record order.
        lay.data.push_back(info.size());
        for (const Channel& c : l.channels)
            info.insert(info.end(), c.data.begin(), c.data.end());
    }
    // The layer info is kept to an even length.
    if (info.size() % 2)
        info.push_back(0);

    if (d.flattened)
        Be(f, 0, 4);
    else
    {
        // The section length counts the 4-byte info length and the 4-byte global mask field as
        // well as the info.
        Be(f, uint32_t(info.size() + 8), 4);
        Be(f, uint32_t(info.size()), 4);
        const size_t at = f.size();
        f.insert(f.end(), info.begin(), info.end());
        Be(f, 0, 4); // global layer mask
        // The offsets gathered so far are relative to the info, whose first field is the layer
        // count; each is shifted by where the info landed in the file.
        lay.count = at;
        for (size_t& o : lay.records)
            o += at;
        for (size_t& o : lay.channelCount)
            o += at;
        for (size_t& o : lay.data)
            o += at;
    }
    // The composite: PackBits rows of zeros, as short as the format allows. The reader
    // only checks that it is there.
    const int rows = 3 * d.height;
    Bytes row;
    // Each row holds width x bytes-per-sample zeros, cut into runs of at most 128. 0x81 is a full
    // run of 128, 257 - left is a shorter run, and a one-byte literal covers a single leftover
    // byte. Width 40 at 8 bits gives the two bytes 217, 0.
    for (int left = d.width * std::max(d.depth / 8, 1); left > 0; left -= 128)
        row.insert(row.end(), {BYTE(left >= 128 ? 0x81 : left > 1 ? 257 - left : 0), 0});
    // The compression word is always written; with composite false the file ends right after it.
    Be(f, d.compositeCompression, 2);
    // One table entry per row of each of the three channels, then the rows.
    for (int i = 0; i < rows && d.composite; ++i)
        Be(f, uint32_t(row.size()), 2);
    for (int i = 0; i < rows && d.composite; ++i)
        f.insert(f.end(), row.begin(), row.end());
    if (layout)
        *layout = lay;
    return f;
}

// Sample planes: distinct per channel and position.
int Red(int x, int y) { return x * 10 + y; }
int Green(int x, int y) { return x < 4 ? 50 : x * 3 + y; } // runs and literals
int Blue(int x, int y) { return 255 - x * y; }
int Alpha(int x, int y) { return 100 + x + y; }

// A layer with transparency and R, G (PackBits), B planes.
Layer RgbaLayer(int left, int top, int w, int h, std::string name = "L")
{
    Layer l;
    l.left = left;
    l.top = top;
    l.width = w;
    l.height = h;
    l.name = std::move(name);
    // Alpha comes first, as id -1; green is the only PackBits plane, so each layer goes through
    // both decoders.
    l.channels = {{-1, RawChannel(w, h, Alpha)},
                  {0, RawChannel(w, h, Red)},
                  {1, PackBitsChannel(w, h, Green)},
                  {2, RawChannel(w, h, Blue)}};
    return l;
}

// A group marker: no pixels, a transparency channel.
Layer Marker(std::string name)
{
    Layer l;
    l.name = std::move(name);
    // Each channel is a bare raw compression word, all that a 0 x 0 layer needs.
    l.channels = {{-1, {0, 0}}, {0, {0, 0}}, {1, {0, 0}}, {2, {0, 0}}};
    return l;
}

// Pixel (x, y from the top) of a bottom-up layer.
const BYTE* Px(const CPSDLayer* l, int x, int y)
{
    // Layer bits are four bytes a pixel (blue, green, red, alpha), and the last row in memory is
    // the top row.
    return l->GetBits() + ((l->GetHeight() - 1 - y) * l->GetWidth() + x) * 4;
}

std::vector<CPSDLayer*> Layers(PSDRead& r)
{
    std::vector<CPSDLayer*> v;
    for (POSITION pos = r.m_LayerList.GetHeadPosition(); pos;)
        v.push_back(r.m_LayerList.GetNext(pos));
    return v;
}

class PSDReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The damage tests write thousands of small files: memory-backed when there is one.
        std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/gf_psd_XXXXXX" : "/tmp/gf_psd_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    // Removes the folder with every file the test wrote in it.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string Write(const Bytes& b, const char* name = "t.psd") const
    {
        const std::string path = m_dir + "/" + name;
        // Each Write to the same name replaces the file before the next load.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return path;
    }
    // Writes the bytes to t.psd in the test folder and loads that path.
    void Load(PSDRead& r, const Bytes& b) const { r.Load(Write(b).c_str()); }

    std::string m_dir;
};
} // namespace

TEST(PSDReadBlendKeys, MapToBlendLayersModes)
{
    const std::pair<const char*, int> table[] = {
        {"norm", 0},  {"dark", 2},  {"mul ", 3},  {"idiv", 5},  {"lite", 6},  {"scrn", 7},  {"lddg", 8},
        {"div ", 9},  {"over", 10}, {"sLit", 11}, {"hLit", 12}, {"vLit", 13}, {"lLit", 14}, {"pLit", 15},
        {"hMix", 16}, {"diff", 17}, {"smud", 18}, {"fsub", 23}, {"hue ", 27}, {"sat ", 28}, {"colr", 29},
        {"lum ", 30}, {"lbrn", 0},  {"mul_", 0},  {"NORM", 0},  {"pass", 0},
    };
    for (auto [key, mode] : table)
        EXPECT_EQ(PSDRead::BlendKeyToMode(key), mode) << key;
    EXPECT_EQ(PSDRead::BlendKeyToMode("mul extra"), 3); // only four characters count
}

TEST_F(PSDReadTest, LayerReadsBackWithItsFieldsAndPlanes)
{
    Doc d;
    // The byte 0xE4 in the name comes back as U+00E4, one byte to one character.
    Layer l = RgbaLayer(5, 7, 10, 10, "Ebene 1 \xE4");
    l.opacity = 128;
    l.key = "mul ";
    d.layers = {l};
    PSDRead r;
    Load(r, Build(d));
    EXPECT_TRUE(r.m_strMessage.IsEmpty());
    EXPECT_EQ(r.m_nDocWidth, 40);
    EXPECT_EQ(r.m_nDocHeight, 30);
    EXPECT_EQ(r.m_nLayerCount, 1);
    const auto layers = Layers(r);
    ASSERT_EQ(layers.size(), 1u);
    const CPSDLayer* p = layers[0];
    EXPECT_EQ(p->m_nLeft, 5);
    EXPECT_EQ(p->m_nTop, 7);
    EXPECT_EQ(p->m_nOpacity, 128);
    EXPECT_EQ(p->m_nBlendMode, 3);
    // Group 0 means no group.
    EXPECT_EQ(p->m_nGroup, 0);
    EXPECT_EQ(std::u16string(p->m_strName), u"Ebene 1 \u00E4");
    ASSERT_EQ(p->GetWidth(), 10);
    ASSERT_EQ(p->GetHeight(), 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const BYTE* px = Px(p, x, y);
            // Layer bits hold blue, green, red and alpha in that order.
            ASSERT_EQ(px[0], BYTE(Blue(x, y))) << x << "," << y;
            ASSERT_EQ(px[1], BYTE(Green(x, y))) << x << "," << y;
            ASSERT_EQ(px[2], BYTE(Red(x, y))) << x << "," << y;
            ASSERT_EQ(px[3], BYTE(Alpha(x, y))) << x << "," << y;
        }
}

TEST_F(PSDReadTest, LayersWithoutTransparencyTakeTheirFirstThreeChannelsAndAreOpaque)
{
    Doc d;
    Layer full;
    full.width = 3;
    full.height = 2;
    // By position, whatever the ids say.
    full.channels = {{2, RawChannel(3, 2, Red)}, {0, RawChannel(3, 2, Green)}, {1, RawChannel(3, 2, Blue)},
                     {1, RawChannel(3, 2, Alpha)}};
    // A copy cut down to its first channel: only red, and no transparency.
    Layer single = full;
    single.channels.resize(1);
    d.layers = {full, single};
    PSDRead r;
    Load(r, Build(d));
    const auto layers = Layers(r);
    ASSERT_EQ(layers.size(), 2u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const BYTE* a = Px(layers[0], x, y);
            EXPECT_EQ(a[2], Red(x, y));
            EXPECT_EQ(a[1], Green(x, y));
            EXPECT_EQ(a[0], Blue(x, y));
            // Without a transparency channel, alpha is 255.
            EXPECT_EQ(a[3], 255);
            const BYTE* b = Px(layers[1], x, y);
            EXPECT_EQ(b[2], Red(x, y));
            // Missing colour planes read as 0.
            EXPECT_EQ(b[1], 0);
            EXPECT_EQ(b[0], 0);
            EXPECT_EQ(b[3], 255);
        }
}

TEST_F(PSDReadTest, GroupMarkersNumberTheLayersBetweenThem)
{
    {
        Doc d;
        // In record order, the </Layer set> marker opens a group and A and B fall into group 1.
        // The G1 marker closes the group and gives its name, and C after it is in no group.
        // Markers themselves give no layer.
        d.layers = {Marker("</Layer set>"), RgbaLayer(0, 0, 2, 2, "A"), RgbaLayer(1, 1, 2, 2, "B"), Marker("G1"),
                    RgbaLayer(0, 0, 3, 3, "C")};
        PSDRead r;
        Load(r, Build(d));
        const auto layers = Layers(r);
        ASSERT_EQ(layers.size(), 3u);
        EXPECT_EQ(layers[0]->m_nGroup, 1);
        EXPECT_EQ(layers[1]->m_nGroup, 1);
        EXPECT_EQ(layers[2]->m_nGroup, 0);
        // Groups are numbered from 1, and m_GroupNames holds the name of group 1 at index 0.
        ASSERT_EQ(r.m_GroupNames.GetSize(), 1);
        EXPECT_EQ(std::u16string(r.m_GroupNames[0]), u"G1");
    }
    // Layers without transparency, a marker without it, and a marker outside any group.
    Doc d;
    Layer plain = RgbaLayer(0, 0, 2, 2, "D");
    plain.channels.erase(plain.channels.begin()); // no transparency: never in a group
    Layer silent = Marker("</Layer set>");
    silent.channels.erase(silent.channels.begin()); // a marker without transparency does nothing
    // The silent marker gives neither a layer nor a group. The Stray marker at the end has no open
    // group to close, so no second name is added.
    d.layers = {Marker("</Layer set>"), RgbaLayer(0, 0, 2, 2, "A"), plain,  silent,
                RgbaLayer(1, 1, 2, 2, "B"), Marker("G1"),            RgbaLayer(0, 0, 3, 3, "C"),
                Marker("Stray")};
    PSDRead r;
    Load(r, Build(d));
    const auto layers = Layers(r);
    ASSERT_EQ(layers.size(), 4u);
    const std::pair<const char16_t*, int> expected[] = {{u"A", 1}, {u"D", 0}, {u"B", 1}, {u"C", 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(std::u16string(layers[i]->m_strName), expected[i].first);
        EXPECT_EQ(layers[i]->m_nGroup, expected[i].second) << i;
    }
    ASSERT_EQ(r.m_GroupNames.GetSize(), 1);
    EXPECT_EQ(std::u16string(r.m_GroupNames[0]), u"G1");

    // A second load starts counting afresh.
    Load(r, Build(d));
    EXPECT_EQ(r.m_GroupNames.GetSize(), 1);
    EXPECT_EQ(Layers(r)[0]->m_nGroup, 1);
}

TEST_F(PSDReadTest, UserMaskReplacesAlphaInsideItsRectangleAndClearsItOutside)
{
    // A mask value distinct for each mask position.
    auto mask = [](int mx, int my) { return 10 + mx * 20 + my; };
    struct Case
    {
        const char* what;
        int maskLeft, maskTop, maskWidth, maskHeight;
    };
    // Masks are placed in canvas coordinates, like the layer at (5, 7). The third starts two
    // pixels left of the layer, so layer pixel x = 0 takes mask column 2.
    const Case cases[] = {
        {"left half", 5, 7, 5, 10},
        {"shifted right and down", 7, 8, 5, 4},
        {"starting left of the layer", 3, 7, 5, 10},
        {"empty", 5, 7, 0, 0},
    };
    for (const Case& c : cases)
    {
        Doc d;
        Layer l = RgbaLayer(5, 7, 10, 10);
        l.hasMask = true;
        l.maskLeft = c.maskLeft;
        l.maskTop = c.maskTop;
        l.maskWidth = c.maskWidth;
        l.maskHeight = c.maskHeight;
        // The mask plane is PackBits-encoded at the mask's own size.
        l.channels.push_back({-2, PackBitsChannel(c.maskWidth, c.maskHeight, mask)});
        d.layers = {l};
        PSDRead r;
        Load(r, Build(d));
        const auto layers = Layers(r);
        ASSERT_EQ(layers.size(), 1u) << c.what;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
            {
                // Mask coordinates of layer pixel (x, y), shifted by the difference between the
                // two rectangles' corners.
                const int mx = x + 5 - c.maskLeft, my = y + 7 - c.maskTop;
                const bool inside = mx >= 0 && my >= 0 && mx < c.maskWidth && my < c.maskHeight;
                // Outside the mask rectangle alpha becomes 0, so an empty mask leaves every pixel
                // transparent.
                ASSERT_EQ(Px(layers[0], x, y)[3], inside ? mask(mx, my) : 0) << c.what << " " << x << "," << y;
                // The mask does not touch the colour planes.
                ASSERT_EQ(Px(layers[0], x, y)[2], Red(x, y)) << c.what;
            }
    }
}

TEST_F(PSDReadTest, MessagesSayWhyNothingWasImported)
{
    Doc gray;
    // Mode 1 is greyscale, which has its own message.
    gray.mode = 1;
    gray.layers = {RgbaLayer(0, 0, 2, 2)};
    Doc flat;
    flat.flattened = true;
    Doc noLayers; // a layer section without records
    Doc cmyk;
    cmyk.mode = 4;
    cmyk.layers = {RgbaLayer(0, 0, 2, 2)};
    Doc deep;
    deep.depth = 32;
    // The 32-bit message is expected even with the composite left out.
    deep.composite = false;
    deep.layers = {RgbaLayer(0, 0, 2, 2)};
    Bytes notPsd = Build(gray);
    // A broken signature.
    notPsd[3] = 'X';
    const std::u16string noLayersText = u"There are no layers present. Please import it as a single object.";
    const std::pair<Bytes, std::u16string> cases[] = {
        {Build(gray), u"Grayscale - expecting RGB + Alpha"},
        {Build(flat), noLayersText},
        {Build(noLayers), noLayersText},
        {Build(cmyk), u""},
        {Build(deep), u"The layers have 32 bits per channel; only 8 and 16 bits per channel can be imported."},
        {notPsd, u""},
        {Bytes{}, u""},
    };
    for (const auto& [file, message] : cases)
    {
        PSDRead r;
        // Each load must replace or clear a message left from before.
        r.m_strMessage = u"stale";
        Load(r, file);
        EXPECT_TRUE(r.m_LayerList.IsEmpty());
        EXPECT_EQ(std::u16string(r.m_strMessage), message);
    }
    PSDRead r;
    // A missing file gives no layers and no message.
    r.Load((m_dir + "/missing.psd").c_str());
    EXPECT_TRUE(r.m_LayerList.IsEmpty());
    EXPECT_TRUE(r.m_strMessage.IsEmpty());
}

TEST_F(PSDReadTest, ZipChannelsAreLeftEmptyAndNamedUnknownCompressionsRefuseTheLayer)
{
    struct Case
    {
        const char* what;
        int channel; // of RgbaLayer: 0 alpha, 1 red, 2 green, 3 blue
        Bytes data;
        bool imported;
    };
    // Compression words 2 and 3 keep the layer with that plane at 0 and name it in the message.
    // Any other unknown word, or a channel too short to hold one, drops the layer without a
    // message, and the layers after it still load.
    const Case cases[] = {
        {"ZIP red", 1, {0, 2, 0x78, 0x9C, 1, 2}, true},
        {"ZIP with prediction alpha", 0, {0, 3, 0x78, 0x9C}, true},
        {"compression 4", 1, {0, 4, 1, 2, 3, 4}, false},
        {"compression 7", 1, {0, 7, 1, 2, 3, 4}, false},
        {"compression 0xFFFF", 3, {0xFF, 0xFF, 1, 2, 3, 4}, false},
        {"no compression word", 2, {}, false},
    };
    for (const Case& c : cases)
    {
        Doc d;
        Layer odd = RgbaLayer(0, 0, 4, 3, "Odd one");
        odd.channels[size_t(c.channel)].data = c.data;
        d.layers = {RgbaLayer(0, 0, 2, 2, "Before"), odd, RgbaLayer(0, 0, 5, 1, "After")};
        PSDRead r;
        Load(r, Build(d));
        const auto layers = Layers(r);
        ASSERT_EQ(layers.size(), c.imported ? 3u : 2u) << c.what;
        EXPECT_EQ(std::u16string(layers.back()->m_strName), u"After") << c.what;
        if (!c.imported)
        {
            EXPECT_TRUE(r.m_strMessage.IsEmpty()) << c.what;
            continue;
        }
        EXPECT_EQ(std::u16string(r.m_strMessage),
                  u"ZIP-compressed layer data is not supported. Layers left empty: Odd one")
            << c.what;
        // Maps a channel index of RgbaLayer to its byte in the layer's pixels: alpha is byte 3,
        // blue byte 0.
        const int component[] = {3, 2, 1, 0}; // of the channel in B, G, R, A
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
            {
                EXPECT_EQ(Px(layers[1], x, y)[component[c.channel]], 0) << c.what;
                // Green is PackBits and stays as decoded.
                EXPECT_EQ(Px(layers[1], x, y)[1], Green(x, y)) << c.what;
            }
    }

    // A ZIP-compressed user mask empties the layer too; every such layer is named.
    Doc d;
    Layer masked = RgbaLayer(0, 0, 4, 3, "Masked");
    masked.hasMask = true;
    masked.maskWidth = 4;
    masked.maskHeight = 3;
    masked.channels.push_back({-2, {0, 2, 0x78, 0x9C}});
    Layer zipped = RgbaLayer(0, 0, 4, 3, "Zipped");
    zipped.channels[3].data = {0, 2, 0x78, 0x9C};
    d.layers = {masked, RgbaLayer(0, 0, 2, 2, "Plain"), zipped};
    PSDRead r;
    Load(r, Build(d));
    EXPECT_EQ(r.m_LayerList.GetCount(), 3);
    // Names are joined with a comma in record order; Plain, between them, is not named.
    EXPECT_EQ(std::u16string(r.m_strMessage), u"ZIP-compressed layer data is not supported. Layers left empty: Masked, Zipped");
    // The ZIP mask leaves the masked layer transparent.
    EXPECT_EQ(Px(Layers(r)[0], 2, 1)[3], 0);
    d.layers = {RgbaLayer(0, 0, 2, 2, "Plain")};
    Load(r, Build(d));
    EXPECT_TRUE(r.m_strMessage.IsEmpty()) << "a second load starts without the names";
}

TEST_F(PSDReadTest, OnlyTheFirstHundredLayersAreKeptWithTheirOwnPixels)
{
    Doc d;
    for (int i = 0; i < 103; ++i)
        d.layers.push_back(RgbaLayer(i, 0, 2 + i % 3, 2, "n" + std::to_string(i)));
    PSDRead r;
    Load(r, Build(d));
    // The count read from the file stays 103 though only 100 layers are built.
    EXPECT_EQ(r.m_nLayerCount, 103);
    const auto layers = Layers(r);
    ASSERT_EQ(layers.size(), 100u);
    const CPSDLayer* last = layers[99];
    // Layer 99 is the last one kept; its pixels must come from its own channel data, behind the
    // data of the 99 before it.
    EXPECT_EQ(std::u16string(last->m_strName), u"n99");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < last->GetWidth(); ++x)
        {
            EXPECT_EQ(Px(last, x, y)[2], Red(x, y));
            EXPECT_EQ(Px(last, x, y)[1], Green(x, y));
            EXPECT_EQ(Px(last, x, y)[3], Alpha(x, y));
        }
}

// ---- Damaged files ----

namespace
{
Doc GoodDoc()
{
    Doc d;
    // A mask over the layer's left three columns and full height, encoded from the Red plane.
    Layer masked = RgbaLayer(2, 3, 6, 5, "masked");
    masked.hasMask = true;
    masked.maskLeft = 2;
    masked.maskTop = 3;
    masked.maskWidth = 3;
    masked.maskHeight = 5;
    masked.channels.push_back({-2, PackBitsChannel(3, 5, Red)});
    // Five records giving three layers: a and masked in group 1 between the two markers, and c
    // outside any group.
    d.layers = {Marker("</Layer set>"), RgbaLayer(0, 0, 7, 4, "a"), masked, Marker("g"), RgbaLayer(1, 1, 9, 3, "c")};
    return d;
}

// What every load must give, whatever the file: whole layers with pixels, and nothing
// that the file's records could not have described.
void ExpectSane(PSDRead& r, const char* what)
{
    // kMaxLayers bounds the records kept, whatever count the file claims.
    ASSERT_LE(r.m_Layers.size(), size_t(PSDRead::kMaxLayers)) << what;
    // A record can be kept without giving a layer, but the list may not outnumber the records.
    ASSERT_LE(size_t(r.m_LayerList.GetCount()), r.m_Layers.size()) << what;
    for (CPSDLayer* l : Layers(r))
    {
        ASSERT_TRUE(l->IsValid()) << what;
        ASSERT_GT(l->GetWidth(), 0) << what;
        ASSERT_GT(l->GetHeight(), 0) << what;
    }
    for (const PSDRead::LayerRecord& rec : r.m_Layers)
        ASSERT_LE(rec.channelCount, PSDRead::kMaxChannels) << what;
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
    // Writes v big-endian over four bytes at `at`, which must already be in b.
    for (int i = 0; i < 4; ++i)
        b[at + i] = BYTE(v >> (24 - 8 * i));
}
} // namespace

TEST_F(PSDReadTest, EveryTruncationLoadsWithoutHarm)
{
    const Bytes good = Build(GoodDoc());
    {
        PSDRead r;
        Load(r, good);
        // The undamaged file gives its three layers, so every cut below starts from a file that
        // loads.
        ASSERT_EQ(r.m_LayerList.GetCount(), 3);
    }
    PSDRead r;
    // One reader serves every cut, so each load must also clear whatever the one before it left.
    for (size_t n = 0; n < good.size(); ++n)
    {
        // Every prefix, from the empty file to one byte short.
        Load(r, Bytes(good.begin(), good.begin() + n));
        ExpectSane(r, ("cut at " + std::to_string(n)).c_str());
    }
}

TEST_F(PSDReadTest, AbsurdCountsAndSizesLoadWithoutHarm)
{
    Layout at;
    const Bytes good = Build(GoodDoc(), &at);
    // Each patched file starts from a fresh copy of the good one.
    auto patched = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    auto setCount = [&](int16_t n) {
        return patched([&](Bytes& b) {
            // The count is a signed 16-bit field, written high byte first.
            b[at.count] = BYTE(uint16_t(n) >> 8);
            b[at.count + 1] = BYTE(n);
        });
    };
    struct Case
    {
        const char* what;
        Bytes file;
        int layers; // expected produced layers, -1: not pinned
    };
    // Among the records, index 0 is the opening marker, 1 layer a, 2 the masked layer, 3 the g
    // marker and 4 layer c.
    const Case cases[] = {
        // The records end where the channel data begins; the three layers keep their data.
        {"30000 layers", setCount(30000), 3},
        {"-32768 layers", setCount(-32768), 3},
        {"-5 layers", setCount(-5), 3},
        // A record that breaks the tables ends the reading; the layers before it stay.
        {"200 channels in the second record", patched([&](Bytes& b) { b[at.channelCount[1]] = 0, b[at.channelCount[1] + 1] = 200; }), -1},
        {"200 channels in the first record", patched([&](Bytes& b) { b[at.channelCount[0] + 1] = 200; }), 0},
        {"100000-pixel layer", patched([&](Bytes& b) {
             // Offsets 8 and 12 of a record are its bottom and right, making layer a 100000 x
             // 100000.
             Put32(b, at.records[1] + 8, 100000);
             Put32(b, at.records[1] + 12, 100000);
         }), 2},
        {"inverted layer", patched([&](Bytes& b) { Put32(b, at.records[1] + 8, 0xFFFFFFF0u); }), 2},
        {"extreme layer", patched([&](Bytes& b) {
             // Top at -2^31 and bottom at 2^31 - 1: a height that does not fit in 32 signed bits.
             Put32(b, at.records[1], 0x80000000u);
             Put32(b, at.records[1] + 8, 0x7FFFFFFFu);
         }), 2},
        {"mask of 2^31", patched([&](Bytes& b) {
             // Past the 16-byte rectangle and 2-byte channel count come five 6-byte channel
             // entries and 16 bytes of 8BIM, key, opacity and flags, and extra length. Then comes
             // the 4-byte mask length, which lands on the mask's top, with its bottom 8 bytes on.
             const size_t mask = at.records[2] + 18 + 6 * 5 + 16 + 4;
             Put32(b, mask, 0x80000000u);
             Put32(b, mask + 8, 0x7FFFFFFFu);
         }), -1},
        {"channel data past the end", patched([&](Bytes& b) { Put32(b, at.channelCount[1] + 2 + 2, 0xFFFFFFF0u); }), 0},
        {"last channel past the end", patched([&](Bytes& b) { Put32(b, at.channelCount[4] + 2 + 3 * 6 + 2, 0x7FFFFFF0u); }), 2},
        // Layers whose pixels are compressed in a way unknown here are refused.
        {"compression 7 everywhere", patched([&](Bytes& b) { b[at.data[1] + 1] = 7; b[at.data[4] + 1] = 7; }), 1},
        {"no 8BIM", patched([&](Bytes& b) { b[at.channelCount[2] + 2 + 5 * 6] = 'X'; }), -1},
    };
    for (const Case& c : cases)
    {
        PSDRead r;
        Load(r, c.file);
        ExpectSane(r, c.what);
        // Cases marked -1 only have to load sanely.
        if (c.layers >= 0)
        {
            EXPECT_EQ(r.m_LayerList.GetCount(), c.layers) << c.what;
        }
    }
}

// A record claiming a 20000 x 20000 layer (1.6 GB of pixels) whose few bytes of data cannot
// hold it: the layer is refused before its pixels are allocated, and the others load.
TEST_F(PSDReadTest, LayersLargerThanTheirDataAllocateNothing)
{
    Layout at;
    Bytes b = Build(GoodDoc(), &at);
    // Bottom 20000 and right 20000 on layer a, which starts at 0, 0.
    Put32(b, at.records[1] + 8, 20000);
    Put32(b, at.records[1] + 12, 20000);
    const std::string path = Write(b);
    // With threadsafe the child runs the test binary anew up to this test, so its peak memory is
    // measured apart from the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto peakMb = []
            {
                rusage u{};
                getrusage(RUSAGE_SELF, &u);
                // ru_maxrss is the peak resident size in kilobytes on Linux, so this gives
                // megabytes.
                return u.ru_maxrss / 1024;
            };
            const long before = peakMb();
            PSDRead r;
            r.Load(path.c_str());
            const bool small = peakMb() - before < 256;
            const bool two = r.m_LayerList.GetCount() == 2;
            // The child made its own folder in SetUp and leaves without TearDown.
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
            std::_Exit(small && two ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The damaged layered files of tests/data/psdlayers, each loaded in a child process whose
// peak memory is measured: records that claim 20000 x 20000 pixels in a few
// hundred bytes allocate nothing. "bad-" files give no layer, "ok-" files at least one.
TEST(PSDReadDataFiles, DamagedFilesStayWithinMemory)
{
    const auto files = datafiles::FilesOf("psdlayers");
    ASSERT_FALSE(files.empty());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& f : files)
    {
        // Each file loads in its own child process, so a file that runs out of memory or crashes
        // fails only its own check.
        EXPECT_EXIT(
            {
                auto peakMb = []
                {
                    rusage u{};
                    getrusage(RUSAGE_SELF, &u);
                    return u.ru_maxrss / 1024;
                };
                const long before = peakMb();
                PSDRead r;
                r.Load(f.path.c_str());
                const bool bounded = peakMb() - before < 256;
                const int layers = int(r.m_LayerList.GetCount());
                const bool expected = f.expect == datafiles::Expect::Fail   ? layers == 0
                                      : f.expect == datafiles::Expect::Read ? layers > 0
                                                                            : true;
                std::_Exit(bounded && expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << f.name;
    }
}

TEST(PSDReadDataFiles, ZipLayerOfAnotherProgramIsImportedEmptyAndNamed)
{
    PSDRead r;
    r.Load((datafiles::Folder("psdlayers") + "/ok-zip-layer-left-empty.psd").c_str());
    ASSERT_EQ(r.m_LayerList.GetCount(), 2);
    EXPECT_EQ(std::u16string(r.m_strMessage), u"ZIP-compressed layer data is not supported. Layers left empty: Zipped");
    // The ZIP layer is last in the list, and every byte of its pixels is 0.
    const CPSDLayer* zipped = r.m_LayerList.GetTail();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(*reinterpret_cast<const uint32_t*>(Px(zipped, x, y)), 0u);
    EXPECT_EQ(Px(r.m_LayerList.GetHead(), 1, 0)[2], 1);
    EXPECT_EQ(Px(r.m_LayerList.GetHead(), 1, 0)[3], 200);
}

TEST_F(PSDReadTest, RunawayPackBitsStaysInsideTheRowAndTheChannel)
{
    struct Case
    {
        const char* what;
        int width;
        Bytes packed;  // the red channel after its row-length table (two rows)
        Bytes firstRow; // red of row 0 as decoded
    };
    // Header 0x7F asks for a literal of 128 bytes, which follow it.
    Bytes literal = {0x7F};
    literal.insert(literal.end(), 128, 0x33);
    // 0x81 is the header of a run of 128, here of the byte 0x81 itself, and 0x80 is the PackBits
    // code that does nothing. A row takes no more than its width from either. In the third case
    // the literal asks for 128 bytes with three left in the channel, and the rest of the row stays
    // 0.
    const Case cases[] = {
        {"repeats far past the width", 3, Bytes(300, 0x81), {0x81, 0x81, 0x81}},
        {"a 128-byte literal into a 1-pixel row", 1, literal, {0x33}},
        // The green channel's data follows; none of it may show up here.
        {"literal cut by the channel end", 8, {0x7F, 0x44, 0x44, 0x7F}, {0x44, 0x44, 0x7F, 0, 0, 0, 0, 0}},
        {"only skip codes", 4, Bytes(50, 0x80), {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Doc d;
        Layer l = RgbaLayer(0, 0, c.width, 2);
        // Compression 1 and a row table claiming 9 bytes for each of the two rows, then the
        // runaway bytes.
        Bytes data = {0, 1, 0, 9, 0, 9};
        data.insert(data.end(), c.packed.begin(), c.packed.end());
        l.channels[1].data = data;
        d.layers = {l};
        PSDRead r;
        Load(r, Build(d));
        ExpectSane(r, c.what);
        const auto layers = Layers(r);
        ASSERT_EQ(layers.size(), 1u) << c.what;
        for (int x = 0; x < c.width; ++x)
        {
            EXPECT_EQ(Px(layers[0], x, 0)[2], c.firstRow[x]) << c.what << " x " << x;
            // Row 1 of green comes from its own data, whatever the red rows did.
            EXPECT_EQ(Px(layers[0], x, 1)[1], Green(x, 1)) << c.what << " x " << x;
        }
    }

    // Channels too short for their size: the layer's pixels are not in the file.
    for (const Bytes& data : {Bytes{0, 0, 1, 2, 3}, Bytes{0, 1, 0, 2, 0, 2, 0x00, 7}})
    {
        Doc d;
        Layer l = RgbaLayer(0, 0, 3, 2);
        // Raw data with 3 bytes for 6 pixels, or a PackBits table of 2 and 2 bytes with only 2
        // bytes behind it. Either way the first layer is dropped and the 2-wide layer after it
        // loads.
        l.channels[1].data = data;
        d.layers = {l, RgbaLayer(0, 0, 2, 2)};
        PSDRead r;
        Load(r, Build(d));
        ASSERT_EQ(r.m_LayerList.GetCount(), 1);
        EXPECT_EQ(r.m_LayerList.GetHead()->GetWidth(), 2);
    }
}

TEST_F(PSDReadTest, RandomlyDamagedFilesLoadWithoutHarm)
{
    const Bytes good = Build(GoodDoc());
    std::mt19937 rng(12345);
    PSDRead r;
    for (int i = 0; i < 1000; ++i)
    {
        Bytes b = good;
        const int changes = 1 + int(rng() % 4);
        for (int k = 0; k < changes; ++k)
        {
            // Changes start at byte 30, past the 26-byte header and the colour-mode length, which
            // stay as built.
            const size_t at = 30 + rng() % (b.size() - 30);
            // One change in three writes 0xFF, which turns fields into large or negative values.
            b[at] = (rng() % 3 == 0) ? BYTE(0xFF) : BYTE(rng());
        }
        Load(r, b);
        ExpectSane(r, ("mutation " + std::to_string(i)).c_str());
    }
}

// A 16-bit file: every sample keeps its high byte, raw and PackBits alike, masks too.
TEST_F(PSDReadTest, SixteenBitLayersKeepTheHighByteOfEachSample)
{
    // Doubles each plane to two bytes a pixel. The even byte is the original value, read as the
    // high byte, and the odd byte a different value, so taking the wrong byte shows.
    auto wide = [](const Plane& p) { return [p](int x, int y) { return x % 2 ? (p(x / 2, y) * 7 + 3) & 0xFF : p(x / 2, y); }; };
    const int w = 6, h = 4;
    Layer l;
    l.left = 1;
    l.top = 2;
    l.width = w;
    l.height = h;
    l.name = "Deep";
    // Rows are 2 x w bytes; alpha and green are raw, red and blue PackBits.
    l.channels = {{-1, RawChannel(2 * w, h, wide(Alpha))},
                  {0, PackBitsChannel(2 * w, h, wide(Red))},
                  {1, RawChannel(2 * w, h, wide(Green))},
                  {2, PackBitsChannel(2 * w, h, wide(Blue))}};
    Doc d;
    d.depth = 16;
    d.layers = {l};
    PSDRead r;
    Load(r, Build(d));
    EXPECT_TRUE(r.m_strMessage.IsEmpty());
    const auto layers = Layers(r);
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0]->GetWidth(), w);
    ASSERT_EQ(layers[0]->GetHeight(), h);
    EXPECT_EQ(layers[0]->m_nLeft, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const BYTE* p = Px(layers[0], x, y);
            EXPECT_EQ(p[2], Red(x, y)) << x << "," << y;
            EXPECT_EQ(p[1], Green(x, y)) << x << "," << y;
            EXPECT_EQ(p[0], Blue(x, y)) << x << "," << y;
            EXPECT_EQ(p[3], Alpha(x, y)) << x << "," << y;
        }

    // 8-bit data in a 16-bit file is half of what the layer needs: refused.
    d.layers = {RgbaLayer(0, 0, w, h)};
    PSDRead half;
    Load(half, Build(d));
    EXPECT_TRUE(half.m_LayerList.IsEmpty());
}

// The canvas comes from the header: beyond 30,000 pixels a side, or without the composite
// picture the header promises, the file is refused with its cause before any layer is read.
TEST_F(PSDReadTest, CanvasLargerThanTheFormatOrItsDataIsRefused)
{
    struct Case
    {
        const char* what;
        int width, height;
        bool composite;
        int compression;
        const char16_t* message;
    };
    // Compression 9 is unknown, so the picture behind the header counts as missing. A canvas of
    // 30000 by 2 with its composite loads normally.
    const Case cases[] = {
        {"20000 square, no picture", 20000, 20000, false, 1,
         u"The file is damaged: it is too short to hold its picture of 20000 x 20000 pixels."},
        {"20000 square, raw, no picture", 20000, 20000, false, 0,
         u"The file is damaged: it is too short to hold its picture of 20000 x 20000 pixels."},
        {"unknown compression", 40, 30, false, 9, u"The file is damaged: it is too short to hold its picture of 40 x 30 pixels."},
        {"wider than the format", 30001, 10, true, 1,
         u"The picture is 30001 x 10 pixels, larger than a PSD file can hold (30,000 pixels per side)."},
        {"taller than the format", 10, 30001, true, 1,
         u"The picture is 10 x 30001 pixels, larger than a PSD file can hold (30,000 pixels per side)."},
        {"30000 a side, with its picture", 30000, 2, true, 1, u""},
    };
    for (const Case& c : cases)
    {
        Doc d;
        d.width = c.width;
        d.height = c.height;
        d.composite = c.composite;
        d.compositeCompression = c.compression;
        d.layers = {RgbaLayer(0, 0, 3, 2)};
        PSDRead r;
        Load(r, Build(d));
        EXPECT_EQ(std::u16string(r.m_strMessage), c.message) << c.what;
        // A message means no layers at all.
        EXPECT_EQ(r.m_LayerList.GetCount(), c.message[0] ? 0 : 1) << c.what;
    }
    // A layer wider than the format is refused on its own, though its data is all there.
    Doc d;
    // The wide layer comes second and is dropped on its own; the first keeps its default name L.
    d.layers = {RgbaLayer(0, 0, 3, 2), RgbaLayer(0, 0, 30001, 1, "Wide")};
    PSDRead r;
    Load(r, Build(d));
    ASSERT_EQ(r.m_LayerList.GetCount(), 1);
    EXPECT_EQ(std::u16string(r.m_LayerList.GetHead()->m_strName), u"L");
}
