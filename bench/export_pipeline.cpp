// The export pipeline as one whole command, JPEG file to JPEG file (q90), for timing the
// whole process beside `vips_bench pipeline IN OUT` (bench/peers/flow_vs_vips.sh):
//
//   bench_export_pipeline IN.jpg OUT.jpg [--checksum]     load, final run of the flow, save
//
// Threads: GF_THREADS, else the processors the process may run on. Prints the phases'
// milliseconds to stderr, and with --checksum a checksum of the Output's pixels, so that
// a change can be shown to leave every output byte as it was. The checksum is one serial
// pass over the whole picture after the save, no part of an export: a timed run goes
// without it. (Google Benchmark is linked but not used.)
//
// A second line splits the times: the load into the decode and the main image's set-up,
// the run into each object's time (the flow's own per-object clock, whole milliseconds),
// and the save, whose JPEG writer converts the Output to 24 bits row by row as it encodes;
// that conversion alone is timed apart with --checksum, into a buffer of its own after the
// save (outside the total), as the writers of other file types do it.
#include "BenchFlows.h"
#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace
{
// The process's peak resident memory so far, in MiB.
double PeakMiB()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    double kb = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1)
            break;
    if (f)
        std::fclose(f);
    return kb / 1024;
}

// CPU milliseconds of the whole process so far (all threads, user and system).
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

int main(int argc, char** argv)
{
    const bool checksum = argc == 4 && std::strcmp(argv[3], "--checksum") == 0;
    if (argc != 3 && !checksum)
    {
        std::fprintf(stderr, "usage: %s IN.jpg OUT.jpg [--checksum]\n", argv[0]);
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    CGraphMaster flow;
    bench::BuildPipeline(flow, false);
    int w = 0, h = 0;
    double decoded = 0;
    {
        // What the program does with a main image file: decoded straight into the main
        // image's block, then the flow's copy (the document keeps its picture for the
        // preview, and a final run may write over the flow's).
        CISImageEx file;
        CQuickBitmap main;
        int read = file.LoadJpegInto(CString::FromUtf8(argv[1]), main);
        if (read < 0)
        {
            // Not a plain colour JPEG: the file's own buffer, then the main image.
            read = file.Load(CString::FromUtf8(argv[1]), IMAGEFILE_AUTO, 0);
            if (read == 0)
                read = file.ConvertTo24();
            if (read == 0)
                main.SetFromRGB24(file.GetBits(), file.m_nWidth, file.m_nHeight);
            file.Clear();
        }
        if (read != 0 || !main.IsValid())
        {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        w = main.GetWidth();
        h = main.GetHeight();
        decoded = MsSince(t0);
        flow.SetMainImage(main.GetBits(), w, h);
    }
    const double loaded = MsSince(t0), cpuLoaded = CpuMs();
    const double peakLoaded = PeakMiB();
    bench::RunFlow(flow, true);
    const double ran = MsSince(t0), cpuRan = CpuMs();
    const double peakRan = PeakMiB();
    const CQuickBitmap& out = flow.FindNode(flow.m_nOutputID)->m_bmpOutput;
    if (!out.IsValid())
    {
        std::fprintf(stderr, "the flow gave no output\n");
        return 1;
    }
    {
        // Written from the Output's own block, as the program's export writes it.
        CISImageEx file;
        file.m_nJpegQuality = 90;
        if (file.SaveFromBitmap(CString::FromUtf8(argv[2]), IMAGEFILE_AUTO, out) != 0)
        {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
    }
    const double saved = MsSince(t0), cpuSaved = CpuMs();
    // Not part of the export, and only in the checksum's run (a timed run's process ends
    // here): the conversion to 24 bits alone, and the checksum.
    char converted[32] = "-";
    if (checksum)
    {
        std::vector<BYTE> rgb(size_t(out.GetWidth()) * out.GetHeight() * 3);
        const auto c0 = std::chrono::steady_clock::now();
        out.ToRGB24(rgb.data(), out.GetWidth(), out.GetHeight());
        std::snprintf(converted, sizeof converted, "%.1f", MsSince(c0));
    }
    std::string objects;
    for (CGraphNode* node : flow.m_Nodes)
        if (node != nullptr && node->m_nID != flow.m_nMainImageID && node->m_nID != flow.m_nOutputID)
            objects += " " + node->m_strName.ToUtf8() + " " + std::to_string(node->m_nTimeMs) + ",";
    char sum[32] = "not summed";
    if (checksum)
        std::snprintf(sum, sizeof sum, "%016" PRIx64,
                      bench::Checksum(out.GetBits(), size_t(out.GetWidth()) * out.GetHeight() * 4));
    std::fprintf(stderr,
                 "%dx%d load %.1f ms, run %.1f ms, save %.1f ms, total %.1f ms; cpu ms load %.0f, run %.0f, save %.0f; "
                 "peak MiB after load %.0f, run %.0f, save %.0f; output %s\n",
                 w, h, loaded, ran - loaded, saved - ran, saved, cpuLoaded, cpuRan - cpuLoaded, cpuSaved - cpuRan,
                 peakLoaded, peakRan, PeakMiB(), sum);
    std::fprintf(stderr,
                 "split ms: decode %.1f, set main image %.1f; objects:%s output written in %.1f; to 24 bits alone "
                 "%s (apart, with --checksum)\n",
                 decoded, loaded - decoded, objects.c_str(), saved - ran, converted);
    return 0;
}
