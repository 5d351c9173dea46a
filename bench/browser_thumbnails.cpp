// The folder browser's thumbnails of 200 photographs of 24 megapixels: from
// OpenFolder until all 200 thumbnails are in the pool, in a browser window 310 pixels
// wide (thumbnail box 140 x 92) tall enough to show every cell, so one paint asks for
// all of them. Beside it, BM_VipsThumbnail runs `vipsthumbnail --size 140x92` over the
// same files in one process (skipped when vipsthumbnail is not on PATH).
//
// The files: the folder GF_BENCH_BROWSER_FOLDER names (its JPEG files, at least 200),
// else 200 names for one generated 6000 x 4000 JPEG at quality 92 in
// $TMPDIR/gf-bench-browser (hard links, made once and kept).

#include "browser/MultipleSelectorBrowser.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Time.h"
#include "platform/files/Paths.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// The process environment, handed to posix_spawnp so the child inherits PATH and the rest.
extern char** environ;

namespace
{
namespace fs = std::filesystem;
// The number of thumbnails each run waits for, and the least a folder must hold for either
// benchmark to run.
constexpr int kFiles = 200;
constexpr int kW = 6000, kH = 4000;

// Smooth gradients with a little texture: compresses like a photograph.
bool WritePhoto(const std::string& path)
{
    CISImageEx image;
    if (image.Create(kW, kH, 24) != 0)
        return false;
    // A fixed-seed linear congruential generator makes every written file identical. The top 4
    // bits minus 8 give noise from -8 to 7.
    uint32_t seed = 7;
    for (int y = 0; y < kH; ++y)
    {
        BYTE* row = image.GetBits() + size_t(y) * image.GetRowBytes();
        for (int x = 0; x < kW; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            // Each channel is a gradient plus noise, clamped to 0..255. For example, x = 3000
            // gives 3000 * 255 / 6000 = 127 before noise.
            row[3 * x] = BYTE(std::clamp(x * 255 / kW + noise, 0, 255));
            row[3 * x + 1] = BYTE(std::clamp(y * 255 / kH + noise, 0, 255));
            row[3 * x + 2] = BYTE(std::clamp((x + y) * 255 / (kW + kH) + noise, 0, 255));
        }
    }
    // Both Create and Save report success as 0.
    return image.Save(CString::FromUtf8(path), IMAGEFILE_JPG) == 0;
}

// The folder of the photographs and their paths; empty when they cannot be made.
const std::pair<std::string, std::vector<std::string>>& Photos()
{
    // Built once, on the first call from either benchmark, and shared by both.
    static const std::pair<std::string, std::vector<std::string>> photos = []
    {
        std::pair<std::string, std::vector<std::string>> out;
        // A named folder is taken as is: its .jpg and .JPG files, sorted, with no count check
        // here. The benchmarks skip when fewer than 200 are found. A folder that cannot be read
        // leaves the list empty.
        if (const char* named = std::getenv("GF_BENCH_BROWSER_FOLDER"); named && *named)
        {
            out.first = named;
            std::error_code ec;
            for (const auto& f : fs::directory_iterator(named, ec))
                if (f.path().extension() == ".jpg" || f.path().extension() == ".JPG")
                    out.second.push_back(f.path().string());
            std::sort(out.second.begin(), out.second.end());
            return out;
        }
        const std::string folder = gf::GetTempFolder().ToUtf8() + "gf-bench-browser";
        fs::create_directories(folder);
        const std::string first = folder + "/photo000.jpg";
        // An existing first file is reused without looking at it. If it is missing and cannot be
        // written, both members stay empty.
        if (!fs::exists(first) && !WritePhoto(first))
            return out;
        out.first = folder;
        for (int i = 0; i < kFiles; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "/photo%03d.jpg", i);
            const std::string path = folder + name;
            std::error_code ec;
            // Existing names are kept. A missing one is hard-linked to the first file, and copied
            // from it where the link fails.
            if (!fs::exists(path))
                fs::create_hard_link(first, path, ec);
            if (ec)
                fs::copy_file(first, path, ec);
            out.second.push_back(path);
        }
        return out;
    }();
    return photos;
}

// An empty window class, used only as the top-level parent of the placeholder and the browser.
class BrowserHost : public CWnd
{
};

void BM_BrowserThumbnails(benchmark::State& state)
{
    const auto& [folder, files] = Photos();
    if (static_cast<int>(files.size()) < kFiles)
    {
        state.SkipWithError("no 200 photographs");
        return;
    }
    gf::res::InstallResources();
    BrowserHost host;
    // (200 + 2) / 2 + 2 = 103 rows of 112 pixels gives a height of 11,536 pixels.
    const int rows = (kFiles + 2) / 2 + 2;
    host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 310, rows * 112}, nullptr, 0);
    CWnd placeholder;
    placeholder.CreateEx(0, nullptr, u"", WS_CHILD, RECT{0, 0, 310, rows * 112}, &host, 77);
    CMultipleSelectorBrowser browser;
    browser.CreateAtPlaceholder(&host, &placeholder, 0);
    browser.LoadIcons();
    // Lets the messages of creation and icon loading run out before anything is timed.
    gf::testing::RunUntilIdle();
    const int listed = std::min<int>(kFiles, static_cast<int>(files.size()));
    for (auto _ : state)
    {
        // The published count keeps growing across iterations, so each run waits for 200 more than
        // before, not for a total.
        const unsigned long before = browser.Pool().GetPublished();
        browser.OpenFolder(CString::FromUtf8(folder), FALSE);
        // Paints at once instead of through the message loop, so the requests start within the
        // timed run.
        browser.UpdateWindow();
        // The ten-minute bound turns a stalled loader into an error instead of a hang.
        if (!browser.Pool().WaitForPublished(before + listed, std::chrono::minutes(10)))
            state.SkipWithError("the loader did not finish");
    }
    state.counters["thumbnails"] = listed;
    // Width and height in one number, e.g. 140 x 92 gives 140092.
    state.counters["box"] = browser.Pool().m_nThumbW.load() * 1000 + browser.Pool().m_nThumbH.load();
    browser.DestroyWindow();
    host.DestroyWindow();
}
BENCHMARK(BM_BrowserThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Splits PATH on ':' and looks for an executable `program` in each directory, using
// "/usr/bin:/bin" when PATH is unset. Empty entries are skipped, so "/a::/b" checks only /a and
// /b.
bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size())
    {
        const size_t end = dirs.find(':', at);
        const std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

void BM_VipsThumbnail(benchmark::State& state)
{
    const auto& [folder, files] = Photos();
    if (static_cast<int>(files.size()) < kFiles || !OnPath("vipsthumbnail"))
    {
        state.SkipWithError("no 200 photographs or no vipsthumbnail");
        return;
    }
    const std::string out = gf::GetTempFolder().ToUtf8() + "gf-bench-browser-vips";
    fs::create_directories(out);
    // Each thumbnail goes to the output folder as its input's name with .png.
    std::vector<std::string> args{"vipsthumbnail", "--size", "140x92", "-o", out + "/%s.png"};
    for (int i = 0; i < kFiles; ++i)
        args.push_back(files[static_cast<size_t>(i)]);
    // These pointers point into `args`, which must outlive every spawn. The null entry ends the
    // list.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state)
    {
        pid_t pid = 0;
        // A nonzero result means no process started. The loop stops because later iterations would
        // fail the same way.
        if (::posix_spawnp(&pid, "vipsthumbnail", nullptr, nullptr, argv.data(), environ) != 0)
        {
            state.SkipWithError("vipsthumbnail did not start");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A signal or a nonzero exit marks an error, but the remaining iterations still run.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("vipsthumbnail failed");
    }
    state.counters["thumbnails"] = kFiles;
}
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

BENCHMARK_MAIN();
