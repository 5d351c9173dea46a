// The memory an export takes and gives back, through the document as the program runs it:
//
//   bench_export_memory [WIDTH HEIGHT]     default 12500 x 8000 (100 megapixels)
//
// A photo-like main image of that size, a flow of three objects (Levels, Gaussian Blur,
// Unsharp Mask), the preview run at a screen scale (1200 pixels wide); then "Export Output
// Image" to a JPEG in a temporary folder: the document's full-size run and the final image
// written as the "Save Final Image" dialog writes it (the dialog itself is left out), the
// export's end as the program has it, and the preview run again once the flow takes
// requests. Prints the process's resident memory before the export, its peak, and after
// the export, in MiB. (Google Benchmark is linked but not used.)
#include "BenchFlows.h"
#include "document/DocumentSeams.h"
#include "document/GlowFurnaceDoc.h"
#include "platform/files/Profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
// The process's resident memory now ("VmRSS") or at its peak ("VmHWM"), in MiB.
double ResidentMiB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    double kb = 0;
    const std::string format = std::string(key) + ": %lf kB";
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, format.c_str(), &kb) == 1)
            break;
    if (f)
        std::fclose(f);
    return kb / 1024;
}

void WaitForWorker(CGraphMaster& flow)
{
    while (flow.m_hThread.load())
        WaitForThreadEnd(&flow.m_hThread, 1000);
}

// Smooth gradients with some noise, B, G, R, A, alpha 255.
void FillPhoto(CQuickBitmap& image, int w, int h)
{
    image.Create(w, h);
    BYTE* p = image.GetBits();
    unsigned state = 42;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4)
        {
            state = state * 1664525u + 1013904223u;
            const unsigned n = (state >> 24) & 15;
            p[0] = static_cast<BYTE>((x / 48 + n) & 0xFF);
            p[1] = static_cast<BYTE>((y / 32 + n) & 0xFF);
            p[2] = static_cast<BYTE>(((x + y) / 80 + n) & 0xFF);
            p[3] = 255;
        }
}
} // namespace

int main(int argc, char** argv)
{
    const int w = argc == 3 ? std::atoi(argv[1]) : 12500, h = argc == 3 ? std::atoi(argv[2]) : 8000;
    if (w <= 0 || h <= 0)
    {
        std::fprintf(stderr, "usage: %s [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    char name[] = "/tmp/gf-bench-export-XXXXXX";
    const char* folder = mkdtemp(name);
    if (!folder)
        return 1;
    // None of the user's settings are read or changed.
    setenv("XDG_CONFIG_HOME", folder, 1);
    gf::ResetProfileStore();
    const CString target = CString::FromUtf8(std::string(folder) + "/final.jpg");

    // The export's dialog runs the flow at full size and writes the image when the run ends.
    DocumentDialogs dialogs = GetDocumentDialogs();
    dialogs.showFinalExport = [](CGlowFurnaceDoc& doc, const CString& path)
    {
        doc.RunFullSize();
        WaitForWorker(doc.m_Flow);
        if (!doc.SaveFinalImage(path, nullptr, 0))
            std::fprintf(stderr, "the final image was not written\n");
    };
    SetDocumentDialogs(dialogs);

    int status = 0;
    {
        CGlowFurnaceDoc doc;
        doc.OnNewDocument();
        FillPhoto(doc.m_MainImage, w, h);
        CGraphMaster& flow = doc.m_Flow;
        CGraphNode* levels = bench::AddObject(flow, NODE_LEVELS, flow.m_nMainImageID, 0, {{2, 20}, {3, 1.2}, {4, 235}});
        CGraphNode* blur = bench::AddObject(flow, NODE_GAUSSIANBLUR, levels->m_nID, 0, {{0, bench::RadiusForSigma(3) / 5}});
        CGraphNode* sharp =
            bench::AddObject(flow, NODE_UNSHARPMASK, blur->m_nID, 0, {{0, 0.5}, {1, bench::RadiusForSigma(1)}});
        bench::ConnectToOutput(flow, sharp);

        doc.SetPreviewRegionAndProcess(0, 0, w, h, 1200.0 / w);
        WaitForWorker(flow);
        const double before = ResidentMiB("VmRSS");

        const auto t0 = std::chrono::steady_clock::now();
        doc.RunFinalExport(target);
        WaitForWorker(flow);
        const double exported =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // The preview the export's end asked for comes once the flow takes requests again.
        std::this_thread::sleep_for(std::chrono::milliseconds(CGraphMaster::kRunDebounceMs + 50));
        doc.ProcessPreview();
        WaitForWorker(flow);
        const double after = ResidentMiB("VmRSS");
        const double peak = ResidentMiB("VmHWM");
        if (!std::filesystem::exists(target.ToUtf8()))
            status = 1;
        std::fprintf(stderr,
                     "%dx%d (%.1f MP), 3 objects: export %.0f ms; resident MiB before the export %.0f, peak %.0f, "
                     "after %.0f (%+.1f%%)\n",
                     w, h, double(w) * h / 1e6, exported, before, peak, after, (after - before) / before * 100);
    }
    std::filesystem::remove_all(folder);
    return status;
}
