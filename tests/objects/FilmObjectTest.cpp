// Film Simulation: the preset list from both folders, the stored preset, lookup
// images of both depths and levels, and the mapping.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "flow/GraphMaster.h"
#include "objects/adjust/looks/GraphFilm.h"
#include "objects/common/UserData.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "platform/files/Paths.h"
#include "platform/base/Simd.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace objtest;
using namespace filtertest;

namespace
{
// Both preset folders inside one temporary folder: <tmp>/program/film and
// <tmp>/docs/GlowFurnace/film.
struct PresetFolders
{
    // Members are destroyed after the destructor body runs, so both overrides are cleared before
    // this temporary folder goes away.
    TempDir dir;
    PresetFolders()
    {
        // Only docs is made here, not docs/GlowFurnace/film:
        // ListsPresetsOfBothFoldersSortedAndNamed expects building the preset list to create the
        // user folder itself.
        std::filesystem::create_directories(dir.Utf8("program/film"));
        std::filesystem::create_directories(dir.Utf8("docs"));
        // Each override takes the parent folder; Program and User add the film subfolder that the
        // object's lists are expected to come from.
        CGraphFilm::SetProgramFolderOverride(dir / "program");
        CUserData::SetDocumentsFolderOverride(dir / "docs");
    }
    ~PresetFolders()
    {
        // An empty CString clears each override, so a later test that makes no PresetFolders does
        // not see this test's folders.
        CGraphFilm::SetProgramFolderOverride(CString());
        CUserData::SetDocumentsFolderOverride(CString());
    }
    // Full path of a preset file in the program film folder, joined onto the temporary folder.
    CString Program(const char* name) const { return dir / (std::string("program/film/") + name).c_str(); }
    // Full path of a preset file in the user film folder under docs/GlowFurnace.
    CString User(const char* name) const
    {
        return dir / (std::string("docs/GlowFurnace/film/") + name).c_str();
    }
};

// Writes an RGB PNG of 8 or 16 bits per channel; rgb(x, y, out) gives the values
// in the range of that depth.
void WritePng(const CString& path, int w, int h, int depth,
              const std::function<void(int, int, unsigned*)>& rgb)
{
    const std::string file = path.ToUtf8();
    FILE* fp = std::fopen(file.c_str(), "wb");
    // ASSERT_NE returns from this void function on failure, so a file that cannot be opened stops
    // the write without touching libpng.
    ASSERT_NE(fp, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    // The lowest compression level keeps large tables quick to write: a level 16 table is 4096
    // pixels on a side.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, w, h, depth, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One byte per channel at depth 8 and two at depth 16, so a row holds w * 3 * bytes bytes.
    const int bytes = depth / 8;
    std::vector<png_byte> row(static_cast<size_t>(w) * 3 * bytes);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            unsigned v[3];
            rgb(x, y, v);
            for (int c = 0; c < 3; ++c)
            {
                // Channel c of pixel x starts at byte (x * 3 + c) * bytes; for example x = 2, c =
                // 1 at 16 bits gives byte 14.
                png_byte* p = &row[(static_cast<size_t>(x) * 3 + c) * bytes];
                if (bytes == 1)
                    p[0] = static_cast<png_byte>(v[c]);
                else
                {
                    p[0] = static_cast<png_byte>(v[c] >> 8); // PNG is big-endian
                    p[1] = static_cast<png_byte>(v[c]);
                }
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    // The structs are freed before the file is closed, after png_write_end has written the end of
    // the image.
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
}

// A Hald table of level L whose entry (r, g, b) holds map(r, g, b) in 0..1, as
// values of the depth.
void WriteHald(const CString& path, int level, int depth,
               const std::function<void(double, double, double, double*)>& map)
{
    // n is the number of steps per channel and the image is n * level pixels square; level 2 gives
    // 4 steps on an 8 by 8 image, whose 64 pixels are the 4^3 entries.
    const int n = level * level, side = n * level;
    // Largest value of the depth, so a map result of 1 becomes 255 or 65535.
    const double top = depth == 8 ? 255 : 65535;
    WritePng(path, side, side, depth,
             [&](int x, int y, unsigned* v)
             {
                 // Pixels are numbered row by row as one index i; red changes fastest, then green,
                 // then blue. For level 2, x = 5, y = 2 gives i = 21, so r = 1, g = 1, b = 1.
                 const long long i = static_cast<long long>(y) * side + x;
                 const int r = static_cast<int>(i % n), g = static_cast<int>(i / n % n),
                           b = static_cast<int>(i / n / n);
                 double out[3];
                 // Each step becomes a fraction of n - 1, so step 0 maps to 0 and step n - 1 maps
                 // to 1.
                 map(r / double(n - 1), g / double(n - 1), b / double(n - 1), out);
                 for (int c = 0; c < 3; ++c)
                     v[c] = static_cast<unsigned>(out[c] * top + 0.5);
             });
}

// The map that leaves every entry at its own colour, giving an identity table.
void Identity(double r, double g, double b, double* out)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
}

std::unique_ptr<CGraphFilm> MakeFilm()
{
    // A film object made on its own, outside any flow.
    return Make<CGraphFilm>(NODE_FILM);
}

// Index of the preset whose display text is name, after building the list.
int Select(CGraphFilm& film, const char16_t* name)
{
    // Walks indices 0 to dMax of record 2, inclusive, and selects the first one whose list text
    // equals name.
    for (int k = 0; k <= static_cast<int>(film.GetParamRecord(2)->dMax); ++k)
        if (film.GetParamListItem(CGraphFilm::kRowPresets, k) == CString(name))
        {
            film.SetParamValue(CGraphFilm::kRowPresets, k);
            return k;
        }
    // ADD_FAILURE marks the test failed but lets it go on, so callers get -1.
    ADD_FAILURE() << "no preset";
    return -1;
}

TEST(FilmObject, PassesTheHarness)
{
    // The override folders exist but hold no preset while the shared object checks run.
    PresetFolders folders;
    const ObjectEntry entry = {.type = NODE_FILM, .isClass = IsA<CGraphFilm>};
    CheckObjects({&entry, 1});
}

TEST(FilmObject, ListsPresetsOfBothFoldersSortedAndNamed)
{
    PresetFolders folders;
    // Both names show the display text: the extension is dropped, underscores become spaces and
    // the first letter is capitalised.
    WriteHald(folders.Program("zeta_film.png"), 2, 8, Identity);
    WriteHald(folders.Program("Alpha_film.png"), 2, 8, Identity);
    // A text file, and a folder whose name ends in .png, must both be left out of the list.
    std::ofstream(folders.Program("notes.txt").ToUtf8()) << "not a preset";
    std::filesystem::create_directories(folders.Program("folder.png").ToUtf8());
    auto film = MakeFilm();
    film->BuildPresetList();
    // The label joins the display names with '|' in list order.
    EXPECT_EQ(film->GetParamLabel(CGraphFilm::kRowPresets), CString(u"Alpha film|Zeta film"));
    // With two presets the record's maximum is 2.
    EXPECT_EQ(film->GetParamRecord(2)->dMax, 2);
    EXPECT_TRUE(gf::FolderExists(folders.dir / "docs/GlowFurnace/film")) << "the user folder is made";

    // The user's presets sort by their full path too: docs/... before program/...
    WriteHald(folders.User("my_look.PNG"), 2, 8, Identity);
    // Index 2 is selected before the rebuild so the test can show that a rebuild puts the
    // selection back at 0.
    film->SetParamValue(CGraphFilm::kRowPresets, 2);
    film->BuildPresetList();
    EXPECT_EQ(film->GetParamLabel(CGraphFilm::kRowPresets), CString(u"My look|Alpha film|Zeta film"));
    EXPECT_EQ(film->GetParamValue(CGraphFilm::kRowPresets), 0) << "the selection starts again at the first";
    const std::vector<CString> list = film->GetPresetList();
    ASSERT_EQ(list.size(), 3u);
    // GetPresetList holds full paths in the same order as the label; the upper case .PNG still
    // counts as a preset.
    EXPECT_EQ(list[0], folders.User("my_look.PNG"));
    EXPECT_EQ(list[2], folders.Program("zeta_film.png"));

    // text starts as "kept" so an untouched value shows: export 1 leaves it alone, while export 2
    // replaces it with a fixed placeholder instead of the list.
    CString text = u"kept";
    film->GetExportedParamText(1, text);
    EXPECT_EQ(text, CString(u"kept"));
    film->GetExportedParamText(2, text);
    EXPECT_EQ(text, CString(u"<loaded on runtime>"));
    GraphParameterItem item;
    film->SetParamValue(CGraphFilm::kRowPresets, 1);
    // Exported parameter 2 carries the row's label, the current index and a maximum of 3 for three
    // presets.
    film->GetExportedParam(2, &item);
    EXPECT_EQ(item.strLabel, film->GetParamLabel(CGraphFilm::kRowPresets));
    EXPECT_EQ(item.dValue, 1);
    EXPECT_EQ(item.dMax, 3);
    // Export 0 is asked for with a null item; the test only requires that the call returns.
    film->GetExportedParam(0, nullptr);
}

// The worker may build the list while the UI thread shows row 2 and stores the
// flow: it sees the whole list or none of it.
TEST(FilmObject, ListBuiltOnAnotherThreadIsSeenWhole)
{
    PresetFolders folders;
    WriteHald(folders.Program("zeta_film.png"), 2, 8, Identity);
    WriteHald(folders.Program("Alpha_film.png"), 2, 8, Identity);
    auto film = MakeFilm();
    // An atomic flag, so the reading loop sees the worker's store of true and stops.
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            // Thirty rebuilds widen the window in which the reading loop could catch the list part
            // way through a build.
            for (int i = 0; i < 30; ++i)
                film->BuildPresetList();
            done = true;
        });
    // Each read must see either nothing or both presets; a half list, such as "Alpha film" alone
    // or a count of 1, fails the test.
    while (!done)
    {
        const CString label = film->GetParamLabel(CGraphFilm::kRowPresets);
        EXPECT_TRUE(label.IsEmpty() || label == CString(u"Alpha film|Zeta film")) << label.ToUtf8();
        const size_t count = film->GetPresetList().size();
        EXPECT_TRUE(count == 0 || count == 2) << count;
    }
    worker.join();
    // After join, the last build's full list must be in place.
    EXPECT_EQ(film->GetParamLabel(CGraphFilm::kRowPresets), CString(u"Alpha film|Zeta film"));
}

TEST(FilmObject, NoPresetsGiveAnEmptyListAndTheInput)
{
    PresetFolders folders;
    CQuickBitmap input;
    // A 9 by 7 input; there are no presets, because the folders are empty.
    Noise(input, 9, 7, 3);
    auto film = MakeFilm();
    // With no preset, Process still returns 1, the output equals the input and the status row
    // shows plain "CLUT".
    ASSERT_EQ(film->Process(&input), 1);
    EXPECT_EQ(film->GetParamLabel(CGraphFilm::kRowPresets), CString(u""));
    EXPECT_EQ(film->GetParamRecord(2)->dMax, 0);
    EXPECT_EQ(Pixels(film->m_bmpOutput), Pixels(input));
    EXPECT_EQ(film->GetParamLabel(CGraphFilm::kRowStatus), CString(u"CLUT"));
}

// Stores the flow into a memory file and copies out its bytes; the archive is closed in its own
// scope so everything it wrote is in the file before the length is read.
std::vector<BYTE> StoreFlow(CGraphMaster& flow)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        flow.Serialize(ar, 0);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void LoadFlow(CGraphMaster& flow, const std::vector<BYTE>& bytes)
{
    // Wraps the stored bytes for loading; const_cast is used because the constructor takes a
    // non-const buffer.
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    flow.Serialize(ar, 0);
}

TEST(FilmObject, ReloadedFlowSelectsItsPresetByFileName)
{
    PresetFolders folders;
    // The three presets sort as Alpha film, Beta, Zeta film, so they get indices 0, 1 and 2.
    for (const char* name : {"Alpha_film.png", "beta.png", "zeta_film.png"})
        WriteHald(folders.Program(name), 2, 8, Identity);
    CGraphMaster flow;
    CGraphFilm* film = static_cast<CGraphFilm*>(flow.CreateNode(NODE_FILM, 1));
    flow.AddNode(film);
    film->BuildPresetList();
    // Zeta film is index 2; the flow stores it together with strength 40.
    Select(*film, u"Zeta film");
    film->SetParamValue(CGraphFilm::kRowStrength, 40);
    const std::vector<BYTE> bytes = StoreFlow(flow);
    {
        CGraphMaster copy;
        LoadFlow(copy, bytes);
        const CGraphNode* loaded = copy.FindNode(film->m_nID);
        ASSERT_NE(loaded, nullptr);
        // The loaded node selects index 2 again, and storing the copy gives the same bytes as the
        // first store.
        EXPECT_EQ(loaded->GetParamValue(CGraphFilm::kRowPresets), 2);
        EXPECT_EQ(loaded->GetParamValue(CGraphFilm::kRowStrength), 40);
        EXPECT_EQ(StoreFlow(copy), bytes);
    }

    // The stored name matched without regard to case, a vanished one and names
    // that are not plain file names select the first.
    struct Case
    {
        // The preset name as the archive holds it.
        const char16_t* stored;
        // The index the object must select after loading that name.
        int index;
    } cases[] = {{u"BETA.PNG", 1}, {u"Zeta_Film.png", 2},         {u"gone.png", 0},
                 {u"", 0},         {u"../film/zeta_film.png", 0}, {u"film/beta.png", 0},
                 {u"..", 0}};
    // Each case writes only the name into an archive and loads it through SerializeData; the fresh
    // object starts at index 1, so a fallback to 0 can be seen.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.stored).ToUtf8());
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << CString(c.stored);
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        auto fresh = MakeFilm();
        // Names with a folder part or "..", such as ../film/zeta_film.png, must give 0 even when
        // the path would reach an existing preset.
        fresh->SetParamValue(CGraphFilm::kRowPresets, 1);
        fresh->SerializeData(ar, 0);
        EXPECT_EQ(fresh->GetParamValue(CGraphFilm::kRowPresets), c.index);
        // Loading also builds the list, so the label is complete after SerializeData alone.
        EXPECT_EQ(fresh->GetParamLabel(CGraphFilm::kRowPresets), CString(u"Alpha film|Beta|Zeta film"));
    }
    // A vanished file: the flow loads with the first preset.
    std::filesystem::remove(folders.Program("zeta_film.png").ToUtf8());
    // The stored flow still names zeta_film.png, which is now gone, so the node comes back at
    // index 0.
    CGraphMaster copy;
    LoadFlow(copy, bytes);
    EXPECT_EQ(copy.FindNode(film->m_nID)->GetParamValue(CGraphFilm::kRowPresets), 0);
}

TEST(FilmObject, IdentityTablesReturnEachByteOrOneBelow)
{
    PresetFolders folders;
    // An 8 bit table of level 8 (512 pixels square) and a 16 bit table of level 4 (64 pixels
    // square); the a_ and b_ prefixes fix their order in the list.
    WriteHald(folders.Program("a_identity8.png"), 8, 8, Identity);
    WriteHald(folders.Program("b_identity16.png"), 4, 16, Identity);
    CQuickBitmap input;
    Noise(input, 37, 23, 11);
    // Pixel (0, 0) is pure black and pixel (1, 0) pure white, so both ends of the range are
    // tested.
    At(input, 0, 0)[0] = At(input, 0, 0)[1] = At(input, 0, 0)[2] = 0;
    At(input, 1, 0)[0] = At(input, 1, 0)[1] = At(input, 1, 0)[2] = 255;
    auto film = MakeFilm();
    struct Case
    {
        const char16_t* preset;
        const char16_t* caption;
        int level;
    } cases[] = {{u"A identity8", u"24 bit CLUT loaded", 8}, {u"B identity16", u"48 bit CLUT loaded", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.preset).ToUtf8());
        film->BuildPresetList();
        Select(*film, c.preset);
        ASSERT_EQ(film->Process(&input), 1);
        EXPECT_EQ(film->GetParamLabel(CGraphFilm::kRowStatus), CString(c.caption));
        // GetLevel reports the level of the table that was read, taken from the image size.
        EXPECT_EQ(film->GetLevel(), c.level);
        int below = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
            {
                for (int ch = 0; ch < 3; ++ch)
                {
                    const int in = At(input, x, y)[ch], out = At(film->m_bmpOutput, x, y)[ch];
                    // An identity table may lose at most one step to truncation, and never raises
                    // a value.
                    EXPECT_TRUE(out == in || out == in - 1) << x << "," << y << ": " << in << " -> " << out;
                    below += out != in;
                }
                // Alpha passes through unchanged.
                EXPECT_EQ(At(film->m_bmpOutput, x, y)[3], At(input, x, y)[3]);
            }
        // Black must stay 0, and white may drop to 254 at most.
        EXPECT_EQ(At(film->m_bmpOutput, 0, 0)[0], 0);
        EXPECT_GE(At(film->m_bmpOutput, 1, 0)[0], 254);
    }
}

// The mapping step by step in double precision: red, then green, then blue, each
// byte truncated.
std::vector<BYTE> Trilinear(const CQuickBitmap& input, const std::vector<unsigned>& table, int level,
                            double top, double s)
{
    // n is the number of steps per channel, as in WriteHald.
    const int n = level * level;
    std::vector<BYTE> out = Pixels(input);
    for (size_t p = 0; p < out.size(); p += 4)
    {
        // Pixels are stored as B, G, R, A, so the colour is read back to front into red, green,
        // blue.
        const int rgb[3] = {out[p + 2], out[p + 1], out[p]};
        int i[3];
        double f[3];
        for (int c = 0; c < 3; ++c)
        {
            // t is the position along the n - 1 intervals; for n = 16, byte 255 gives t = 15.
            const double t = (n - 1) * (rgb[c] / 255.0);
            // Clamping to n - 2 keeps i + 1 inside the table: for t = 15 and n = 16, i = 14 and f
            // = 1, so the last entry gets full weight.
            i[c] = std::max(0, std::min(static_cast<int>(t), n - 2));
            f[c] = t - i[c];
        }
        auto e = [&](int dr, int dg, int db, int c)
        { return table[((i[0] + dr) + n * (i[1] + dg) + n * n * (i[2] + db)) * 3 + c] / top; };
        for (int c = 0; c < 3; ++c)
        {
            // Red is interpolated first, on the four green and blue corners.
            const double c00 = e(0, 0, 0, c) * (1 - f[0]) + e(1, 0, 0, c) * f[0];
            const double c10 = e(0, 1, 0, c) * (1 - f[0]) + e(1, 1, 0, c) * f[0];
            const double c01 = e(0, 0, 1, c) * (1 - f[0]) + e(1, 0, 1, c) * f[0];
            const double c11 = e(0, 1, 1, c) * (1 - f[0]) + e(1, 1, 1, c) * f[0];
            // Then green, which merges the four corners into two.
            const double c0 = c00 * (1 - f[1]) + c10 * f[1];
            const double c1 = c01 * (1 - f[1]) + c11 * f[1];
            // Blue last, scaled back to the byte range.
            const double result = (c0 * (1 - f[2]) + c1 * f[2]) * 255;
            // Strength 1 takes the table value as it is; any other strength blends it with the
            // input byte. For s = 0.37, input 100 and result 200: 100 * 0.63 + 200 * 0.37 = 137.
            const double v = s == 1 ? result : rgb[c] * (1 - s) + result * s;
            // Clamped to 0..255, then truncated by the cast, not rounded.
            out[p + 2 - c] = static_cast<BYTE>(std::min(255.0, std::max(0.0, v)));
        }
    }
    return out;
}

TEST(FilmObject, MappingFollowsTheInterpolationOrderExactly)
{
    PresetFolders folders;
    struct Case
    {
        const char* file;
        int level, depth;
    } cases[] = {{"a8.png", 4, 8}, {"b16.png", 3, 16}};
    std::vector<std::vector<unsigned>> tables;
    uint32_t seed = 99;
    for (const Case& c : cases)
    {
        // Side of a level's image: 64 for level 4 and 27 for level 3.
        const int side = c.level * c.level * c.level;
        std::vector<unsigned> table(static_cast<size_t>(side) * side * 3);
        for (unsigned& v : table)
        {
            // A fixed linear step, so the tables are the same on every run.
            seed = seed * 1664525u + 1013904223u;
            // The upper bits are taken and reduced to the range of the depth.
            v = (seed >> 8) % (c.depth == 8 ? 256 : 65536);
        }
        WritePng(folders.Program(c.file), side, side, c.depth,
                 [&](int x, int y, unsigned* v)
                 {
                     for (int k = 0; k < 3; ++k)
                         v[k] = table[(static_cast<size_t>(y) * side + x) * 3 + k];
                 });
        tables.push_back(table);
    }
    // Every instruction set, with the table of fractions and with the image's values.
    CQuickBitmap inputs[2];
    // Two inputs of odd widths, 61 by 17 and 9 by 23.
    Noise(inputs[0], 61, 17, 41);
    Noise(inputs[1], 9, 23, 42);
    auto film = MakeFilm();
    film->BuildPresetList();
    // Every supported instruction set, both fraction modes, both inputs, both tables and two
    // strengths are compared with the reference.
    for (gf::SimdLevel level : gf::SupportedSimdLevels())
        for (bool fractions : {true, false})
            for (CQuickBitmap& input : inputs)
                for (int k = 0; k < 2; ++k)
                    for (double strength : {100.0, 37.0})
                    {
                        ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
                        SCOPED_TRACE(testing::Message() << gf::SimdLevelName(level) << " fractions " << fractions
                                                        << " " << cases[k].file << " " << strength);
                        film->SetParamValue(CGraphFilm::kRowPresets, k);
                        film->SetParamValue(CGraphFilm::kRowStrength, strength);
                        // The first Process runs before the fraction mode is set; only the second
                        // output, made in that mode, is compared.
                        ASSERT_EQ(film->Process(&input), 1);
                        film->SetFractionTableForTesting(fractions);
                        ASSERT_EQ(film->Process(&input), 1);
                        // Must match the double-precision reference byte for byte.
                        EXPECT_EQ(Pixels(film->m_bmpOutput),
                                  Trilinear(input, tables[k], cases[k].level,
                                            cases[k].depth == 8 ? 255.0 : 65535.0, strength * 0.01));
                    }
    // Leaves the last listed level set once the loops end.
    gf::SetSimdLevelForTesting(gf::SupportedSimdLevels().back());
}

// Processing maps in one pass, the alpha copied with the colours; it must give what a copy
// of the input mapped in place by ApplyClut8 or ApplyClut16 (by the table's depth) holds.
TEST(FilmObject, ProcessingIsTheInputMappedByTheApplyOfItsTablesDepth)
{
    PresetFolders folders;
    // r * r is not linear in r, and the swap and inversion change the colours, so the mapped copy
    // must differ from the input.
    auto swap = [](double r, double g, double b, double* out)
    {
        out[0] = b;
        out[1] = 1 - g;
        out[2] = r * r;
    };
    WriteHald(folders.Program("a8.png"), 3, 8, swap);
    WriteHald(folders.Program("b16.png"), 3, 16, swap);
    CQuickBitmap input;
    Noise(input, 19, 11, 5); // alpha varies too
    // The byte size of the input's pixels, used for the 0x5A buffers.
    const size_t bytes = Pixels(input).size();
    auto film = MakeFilm();
    film->BuildPresetList();
    for (int k = 0; k < 2; ++k)
        for (double strength : {100.0, 63.0})
        {
            // Index 1 is b16.png, the 16 bit table.
            const bool wide = k == 1;
            SCOPED_TRACE(testing::Message() << (wide ? "16" : "8") << " bits, strength " << strength);
            film->SetParamValue(CGraphFilm::kRowPresets, k);
            film->SetParamValue(CGraphFilm::kRowStrength, strength);
            ASSERT_EQ(film->Process(&input), 1);
            const double s = strength * 0.01;
            CQuickBitmap copy;
            // The copy starts as the input, so its alpha is the input's before the apply writes
            // into it.
            copy.CopyFrom(&input);
            auto apply = [&](bool deep, BYTE* out)
            {
                if (deep)
                    film->ApplyClut16(input.GetBits(), out, input.GetWidth(), input.GetHeight(), s);
                else
                    film->ApplyClut8(input.GetBits(), out, input.GetWidth(), input.GetHeight(), s);
            };
            // The apply reads the input's bits and writes into the copy.
            apply(wide, copy.GetBits());
            EXPECT_EQ(Pixels(film->m_bmpOutput), Pixels(copy));
            EXPECT_NE(Pixels(copy), Pixels(input)) << "the table changed the colours";
            // The apply of the other depth writes nothing.
            std::vector<BYTE> untouched(bytes, 0x5A);
            // Only the apply that matches the loaded table's depth writes; the other must leave
            // every byte at 0x5A.
            apply(!wide, untouched.data());
            EXPECT_EQ(untouched, std::vector<BYTE>(bytes, 0x5A));
            // Without the alpha asked for, the output's alpha is left alone.
            apply(wide, untouched.data());
            // The matching apply has now written into the 0x5A buffer: each pixel's colour bytes
            // must equal the copy's, and its alpha must still be 0x5A.
            for (size_t i = 0; i < bytes; i += 4)
            {
                ASSERT_EQ(untouched[i + 3], 0x5A) << i / 4;
                ASSERT_EQ(std::vector<BYTE>(untouched.begin() + i, untouched.begin() + i + 3),
                          std::vector<BYTE>(copy.GetBits() + i, copy.GetBits() + i + 3))
                    << i / 4;
            }
        }
}

TEST(FilmObject, MapsRedGreenBlueThroughTheTableAndMixesByStrength)
{
    PresetFolders folders;
    // Entry (r, g, b) holds (b, 1 - g, r): red and blue swap, green inverts.
    WriteHald(folders.Program("swap.png"), 4, 8,
              [](double r, double g, double b, double* out)
              {
                  out[0] = b;
                  out[1] = 1 - g;
                  out[2] = r;
              });
    CQuickBitmap input;
    Noise(input, 21, 13, 17);
    auto film = MakeFilm();
    film->BuildPresetList();
    // A full strength, a zero strength and an even blend.
    for (double strength : {100.0, 0.0, 50.0})
    {
        SCOPED_TRACE(strength);
        film->SetParamValue(CGraphFilm::kRowStrength, strength);
        ASSERT_EQ(film->Process(&input), 1);
        // At strength 0 the output must equal the input exactly.
        if (strength == 0)
        {
            EXPECT_EQ(Pixels(film->m_bmpOutput), Pixels(input));
            continue;
        }
        // Strength arrives in percent; s is the 0..1 weight of the table's colour.
        const double s = strength / 100;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 21; ++x)
            {
                const BYTE* in = At(input, x, y);
                const BYTE* out = At(film->m_bmpOutput, x, y);
                // Pixels are B, G, R: R' is the input's blue, B' its red.
                EXPECT_NEAR(out[2], in[2] * (1 - s) + in[0] * s, 1.01);
                // The table holds 1 - g, which becomes 255 - g in bytes; the tolerance of just
                // over one step allows for truncation.
                EXPECT_NEAR(out[1], in[1] * (1 - s) + (255 - in[1]) * s, 1.01);
                EXPECT_NEAR(out[0], in[0] * (1 - s) + in[2] * s, 1.01);
            }
    }
}

TEST(FilmObject, AcceptsOnlySquareCubeSidesFromLevelTwo)
{
    PresetFolders folders;
    // A level 16 identity table, 4096 pixels square.
    WriteHald(folders.Program("a_level16.png"), 16, 8, Identity);
    // 500 lies between 343 (level 7) and 512 (level 8), so it is no cube side.
    WritePng(folders.Program("b_500.png"), 500, 500, 8,
             [](int, int, unsigned* v) { v[0] = v[1] = v[2] = 9; });
    // A one pixel image, expected to show "Invalid CLUT!".
    WritePng(folders.Program("c_one.png"), 1, 1, 8, [](int, int, unsigned* v) { v[0] = v[1] = v[2] = 200; });
    // A wide image that is not square.
    WritePng(folders.Program("d_wide.png"), 8, 4, 8, [](int, int, unsigned* v) { v[0] = v[1] = v[2] = 9; });
    // A file with a .png name that is not a PNG.
    std::ofstream(folders.Program("e_broken.png").ToUtf8()) << "not a png at all";
    // Every entry is 0.5, so every output colour should be 128.
    WriteHald(folders.Program("f_level2.png"), 2, 8,
              [](double, double, double, double* out) { out[0] = out[1] = out[2] = 0.5; });
    CQuickBitmap input;
    Noise(input, 8, 6, 23);
    auto film = MakeFilm();
    film->BuildPresetList();
    struct Case
    {
        int index;
        int level;
        const char16_t* caption;
        bool changes;
    } cases[] = {{0, 16, u"24 bit CLUT loaded", false}, {1, 0, u"24 bit CLUT loaded", false},
                 {2, 0, u"Invalid CLUT!", false},       {3, 0, u"24 bit CLUT loaded", false},
                 {4, 0, u"Invalid CLUT!", false},       {5, 2, u"24 bit CLUT loaded", true}};
    // Level 0 means no table was taken and the output must be the input; the level 16 identity
    // table is checked only for its level and caption.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        film->SetParamValue(CGraphFilm::kRowPresets, c.index);
        ASSERT_EQ(film->Process(&input), 1);
        EXPECT_EQ(film->GetLevel(), c.level);
        EXPECT_EQ(film->GetParamLabel(CGraphFilm::kRowStatus), CString(c.caption));
        if (c.changes)
        {
            // Channel 1 of the 8 by 6 input has 48 bytes, each 128.
            EXPECT_EQ(Channel(film->m_bmpOutput, 1), std::vector<BYTE>(48, 128));
        }
        else if (c.level == 0)
        {
            EXPECT_EQ(Pixels(film->m_bmpOutput), Pixels(input));
        }
    }
}

TEST(FilmObject, ResetsStrengthAndPreset)
{
    auto film = MakeFilm();
    // A strength away from its default, so the reset can be seen.
    film->SetParamValue(CGraphFilm::kRowStrength, 20);
    film->ResetParams();
    // A reset brings strength back to 100 and the preset back to the first.
    EXPECT_EQ(film->GetParamValue(CGraphFilm::kRowStrength), 100);
    EXPECT_EQ(film->GetParamValue(CGraphFilm::kRowPresets), 0);
}
} // namespace
