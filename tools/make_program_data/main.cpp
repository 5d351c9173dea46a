// make_program_data: draws and writes the program folder's generated data.
//
//     make_program_data <folder>          writes them into <folder> (the repository's data/)
//     make_program_data --check <folder>  compares <folder> with what it would write;
//                                         exit 1, with a line per difference, when any differs
//
// What it makes: Modules/<keyword>.png for every object kind the factory knows
// (types 2 to 117), Modules/library.png, Modules/saveproject.png, the example
// projects in Examples/, done.wav, the manual tonequilt.pdf and the program's
// icon desktop/glowfurnace.png, the film presets in film/ and the textures in
// textures/. Run it after a change to an object's keyword,
// name or description, to the flow format, or to a picture:
//     build/tools/make_program_data/make_program_data data

#include "tools/make_program_data/Generated.h"
#include "tools/make_program_data/Pictures.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using namespace datagen;

// Width and height passed to DrawProgramIcon for desktop/glowfurnace.png; changing it changes that
// file's size, which Check then reports as "other size".
constexpr int kIconSize = 128;

using Picture = NamedPicture;

std::vector<Picture> AllPictures(const std::vector<Kind>& kinds)
{
    std::vector<Picture> pictures;
    // Keywords already given a picture: a second kind with the same keyword, or a kind with an
    // empty keyword, adds no file, so each Modules/<keyword>.png is drawn once.
    std::set<std::string> done;
    for (const Kind& kind : kinds)
        if (!kind.keyword.empty() && done.insert(kind.keyword).second)
            pictures.push_back({"Modules/" + kind.keyword + ".png", DrawKindPicture(kind.keyword)});
    // The fixed pictures follow the kind pictures; every surface in the result belongs to the
    // caller, which must destroy it, as Write and Check do after use.
    pictures.push_back({"Modules/library.png", DrawLibraryPicture()});
    pictures.push_back({"Modules/saveproject.png", DrawSaveProjectPicture()});
    pictures.push_back({"desktop/glowfurnace.png", DrawProgramIcon(kIconSize)});
    for (Picture& p : LookPictures())
        pictures.push_back(p);
    return pictures;
}

// Reads the whole file as raw bytes; false only when it cannot be opened, so an empty file reads
// as an empty text.
bool ReadFile(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

// Makes the missing folders first, then replaces the file; create_directories without an error
// code throws when it cannot make a folder, and the result reports whether the stream is still
// good after writing.
bool WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A difference between two pictures, or an empty text when they agree within what
// another build of the drawing library may shift (edges of anti-aliased strokes).
std::string ComparePictures(cairo_surface_t* made, const fs::path& path)
{
    // An absent or non-PNG file gives a surface in an error state rather than null, which the
    // status test catches; that surface is still destroyed at the end.
    cairo_surface_t* stored = cairo_image_surface_create_from_png(path.c_str());
    std::string problem;
    if (cairo_surface_status(stored) != CAIRO_STATUS_SUCCESS)
        problem = "missing or unreadable";
    else if (cairo_image_surface_get_width(stored) != cairo_image_surface_get_width(made) ||
             cairo_image_surface_get_height(stored) != cairo_image_surface_get_height(made))
        problem = "other size";
    else
    {
        cairo_surface_flush(stored);
        const int w = cairo_image_surface_get_width(made), h = cairo_image_surface_get_height(made);
        // Four channels are compared for an ARGB32 drawing, three (shifts 16, 8, 0) for any other
        // format, whatever the stored file's format.
        const bool alpha = cairo_image_surface_get_format(made) == CAIRO_FORMAT_ARGB32;
        long total = 0;
        int worst = 0;
        for (int y = 0; y < h; ++y)
        {
            // Each row is found through its surface's own stride, as a row may be padded past
            // width times four bytes.
            const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(made) +
                                                              y * cairo_image_surface_get_stride(made));
            const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(stored) +
                                                              y * cairo_image_surface_get_stride(stored));
            for (int x = 0; x < w; ++x)
                for (int shift = alpha ? 24 : 16; shift >= 0; shift -= 8)
                {
                    const int d = std::abs(static_cast<int>((a[x] >> shift) & 0xFF) -
                                           static_cast<int>((b[x] >> shift) & 0xFF));
                    total += d;
                    worst = std::max(worst, d);
                }
        }
        // Mean difference per channel value: for a 128 by 128 ARGB32 picture a total of 65536
        // gives 1.00, still accepted, while a single channel off by 49 fails on its own.
        const double mean = static_cast<double>(total) / (static_cast<double>(w) * h * (alpha ? 4 : 3));
        if (worst > 48 || mean > 1.0)
        {
            char text[96];
            std::snprintf(text, sizeof text, "pixels differ (mean %.2f, largest %d)", mean, worst);
            problem = text;
        }
    }
    cairo_surface_destroy(stored);
    return problem;
}

// Goes on past failures, printing one line per file that could not be written, and returns 1 when
// any failed; a kind without its own picture is only noted here, while Check counts it as a
// difference.
int Write(const fs::path& folder)
{
    const std::vector<Kind> kinds = FactoryKinds();
    int failures = 0;
    for (const Kind& kind : kinds)
        if (!HasOwnPicture(kind.keyword))
            std::fprintf(stderr, "note: kind %d \"%s\" has no picture of its own\n", kind.type, kind.keyword.c_str());
    for (Picture& p : AllPictures(kinds))
    {
        fs::create_directories((folder / p.name).parent_path());
        if (cairo_surface_write_to_png(p.surface, (folder / p.name).c_str()) != CAIRO_STATUS_SUCCESS)
        {
            std::fprintf(stderr, "cannot write %s\n", (folder / p.name).c_str());
            ++failures;
        }
        cairo_surface_destroy(p.surface);
    }
    std::vector<NamedBytes> files = ExampleFlows();
    files.push_back({"done.wav", DoneSound()});
    files.push_back({"tonequilt.pdf", Manual(kinds)});
    for (const NamedBytes& f : files)
        if (!WriteFile(folder / f.name, f.bytes))
        {
            std::fprintf(stderr, "cannot write %s\n", (folder / f.name).c_str());
            ++failures;
        }
    return failures ? 1 : 0;
}

// Pictures are compared within ComparePictures' tolerance, the example flows and done.wav byte for
// byte, and the manual only by its PDF header and page count; every difference is printed before
// the summary line.
int Check(const fs::path& folder)
{
    const std::vector<Kind> kinds = FactoryKinds();
    std::vector<std::string> problems;
    // With no kinds only the fixed pictures and files would be compared, so an empty list is
    // itself reported.
    if (kinds.empty())
        problems.push_back("the factory lists no kinds");
    for (const Kind& kind : kinds)
        if (!HasOwnPicture(kind.keyword))
            problems.push_back("kind " + std::to_string(kind.type) + " \"" + kind.keyword +
                               "\": no picture of its own");
    for (Picture& p : AllPictures(kinds))
    {
        const std::string problem = ComparePictures(p.surface, folder / p.name);
        if (!problem.empty())
            problems.push_back(p.name + ": " + problem);
        cairo_surface_destroy(p.surface);
    }
    std::vector<NamedBytes> exact = ExampleFlows();
    exact.push_back({"done.wav", DoneSound()});
    for (const NamedBytes& f : exact)
    {
        std::string stored;
        if (!ReadFile(folder / f.name, stored))
            problems.push_back(f.name + ": missing");
        else if (stored != f.bytes)
            problems.push_back(f.name + ": differs from what the program now writes");
    }
    // The manual's bytes follow the installed fonts; its page count follows the kinds.
    std::string manual;
    // rfind at position 0 tests only the prefix, so a file shorter than five bytes or starting
    // otherwise counts as not a PDF; the manual is drawn once more here just to count its pages.
    if (!ReadFile(folder / "tonequilt.pdf", manual) || manual.rfind("%PDF-", 0) != 0)
        problems.push_back("tonequilt.pdf: missing or not a PDF");
    else if (PdfPageCount(manual) != PdfPageCount(Manual(kinds)))
        problems.push_back("tonequilt.pdf: another number of pages than the kinds now need");
    for (const std::string& p : problems)
        std::fprintf(stderr, "%s\n", p.c_str());
    if (!problems.empty())
        std::fprintf(stderr, "%zu difference(s); run make_program_data %s to write the data again\n",
                     problems.size(), folder.c_str());
    return problems.empty() ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // A single argument starting with '-' is not taken as a folder, so a mistyped option prints
    // the usage; exit codes are 0 for success or agreement, 1 for write failures or differences, 2
    // for wrong usage.
    if (argc == 2 && argv[1][0] != '-')
        return Write(argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0)
        return Check(argv[2]);
    std::fprintf(stderr, "usage: make_program_data <folder> | --check <folder>\n");
    return 2;
}
