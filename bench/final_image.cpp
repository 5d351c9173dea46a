// The final image writer: SaveFinalImage of a 6000 x 4000 picture to a JPEG at quality
// 92 with a flow of about 50 kB embedded (written as ".farch", read back, LZF-packed
// into the APP2 segment), beside a plain libjpeg-turbo encode of the same pixels
// (top-down R, G, B, as the writer hands them to the encoder) to a file, with the same
// quality and no segments. The program's writer keeps full chroma at quality 90 and
// above, so the peer runs both with libjpeg-turbo's defaults (4:2:0) and with full
// chroma. The settings and the files live in a temporary folder, removed at the end.

#include "BenchPhoto.h"
#include "document/GlowFurnaceDoc.h"
#include "platform/files/Profile.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// INT32 is already the platform's type; XMD_H keeps libjpeg from defining its own.
#define XMD_H
#include <jpeglib.h>

namespace
{
const std::string& Folder()
{
    // Never destroyed: the removal at exit still reads it.
    static const std::string& folder = *[]
    {
        char name[] = "/tmp/gf-bench-final-XXXXXX";
        const char* made = mkdtemp(name);
        auto* f = new std::string(made ? made : "/tmp");
        if (made)
            std::atexit([] { std::filesystem::remove_all(Folder()); });
        // Before the first use of the settings: none of the user's are read or changed.
        setenv("XDG_CONFIG_HOME", f->c_str(), 1);
        gf::ResetProfileStore();
        return f;
    }();
    return folder;
}

// A document whose Output holds the photo and whose ".farch" is about 50 kB: the
// main image path carries varied text, as a flow's names and settings would.
CGlowFurnaceDoc& Document()
{
    static CGlowFurnaceDoc* doc = []
    {
        Folder();
        auto* d = new CGlowFurnaceDoc;
        d->OnNewDocument();
        CQuickBitmap* out = d->m_Flow.GetOutputImage();
        out->SetFromBGRA(bench::Photo().data(), bench::kPhotoWidth, bench::kPhotoHeight);
        std::u16string path;
        unsigned state = 5;
        while (path.size() < 24000)
        {
            state = state * 1103515245u + 12345u;
            path += u"layer";
            path += char16_t(u'a' + (state >> 16) % 26);
            path += char16_t(u'0' + (state >> 8) % 10);
            path += u'/';
        }
        d->m_strMainImagePath = CString(path.c_str());
        WriteProfileInt(u"Settings", u"EmbedData", 1);
        WriteProfileInt(u"Settings", u"KeepFarch", 0);
        return d;
    }();
    return *doc;
}

void BM_SaveFinalImageJpegWithFlow(benchmark::State& state)
{
    CGlowFurnaceDoc& doc = Document();
    const CString path = CString::FromUtf8(Folder() + "/final.jpg");
    doc.m_strExportTarget = path;
    for (auto _ : state)
        if (!doc.SaveFinalImage(path, nullptr, 0))
            state.SkipWithError("not written");
    // The flow must have gone in, else the figure times a plain save.
    UINT32 count = 0, length = 0, type = 0, segment = 0;
    if (HISSRC source = _is5_OpenFileSourceW(path))
    {
        _is5_ReadJPGMarkers(source, 0);
        _is5_CloseSource(source);
        for (UINT32 i = 0; i < _is5_GetJPGInputMarkerCount(); ++i)
            if (_is5_GetJPGInputMarkerInfo(i, &length, &type) && type == 226)
                ++count, segment = length;
        _is5_ClearJPGInputMarkers();
    }
    if (count != 1)
        state.SkipWithError("no embedded flow");
    state.counters["segmentBytes"] = double(segment);
    state.SetItemsProcessed(state.iterations() * int64_t(bench::kPhotoWidth) * bench::kPhotoHeight);
}
BENCHMARK(BM_SaveFinalImageJpegWithFlow)->Unit(benchmark::kMillisecond)->UseRealTime();

// fullChroma 1: no chroma subsampling, as the program's writer encodes at quality 90
// and above; 0: libjpeg-turbo's defaults (4:2:0).
void BM_LibjpegTurboEncodePeer(benchmark::State& state)
{
    const bool fullChroma = state.range(0) != 0;
    CGlowFurnaceDoc& doc = Document();
    const int w = bench::kPhotoWidth, h = bench::kPhotoHeight;
    std::vector<BYTE> rgb(size_t(w) * h * 3);
    doc.m_Flow.GetOutputImage()->ToRGB24(rgb.data(), w, h);
    const std::string path = Folder() + "/peer.jpg";
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
        {
            state.SkipWithError("cannot write");
            break;
        }
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, file);
        c.image_width = JDIMENSION(w);
        c.image_height = JDIMENSION(h);
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 92, TRUE);
        if (fullChroma)
            for (int i = 0; i < c.num_components; ++i)
                c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height)
        {
            JSAMPROW row = rgb.data() + size_t(c.next_scanline) * w * 3;
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_LibjpegTurboEncodePeer)
    ->ArgName("fullChroma")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
