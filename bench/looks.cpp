// The look objects processing the 24-megapixel photo as a flow runs them (input
// copied into the object's own output, reused between runs), on one thread
// (argument 1) and on every thread the pool allows (argument 0). Peers:
// bench/peers/looks_peers.py (OpenCV CLAHE and a pyrDown / pyrUp Laplacian pyramid)
// and cv2.LUT of bench/peers/cv_table.py ("levels").
//
// Shock Smoothing runs on a quarter of the photo (1500 x 1000): on the whole photo
// one run takes minutes, which is why the object advises a resized image.
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "imaging/ISImageEx.h"
#include "objects/adjust/looks/GraphFilm.h"
#include "objects/common/UserData.h"
#include "platform/base/Parallel.h"

#include "BenchPhoto.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;

// The top-left 1500 x 1000 of the photo.
const CQuickBitmap& QuarterBitmap()
{
    static const std::unique_ptr<CQuickBitmap> image = []
    {
        constexpr int w = kWidth / 4, h = kHeight / 4;
        std::vector<BYTE> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            std::copy_n(&bench::Photo()[size_t(y) * kWidth * 4], w * 4, &px[size_t(y) * w * 4]);
        auto b = std::make_unique<CQuickBitmap>();
        b->SetFromBGRA(px.data(), w, h);
        return b;
    }();
    return *image;
}

// A film folder with one level-8 preset (a warm S-curve), in a temporary folder that
// also stands for the documents folder.
void MakeFilmPreset()
{
    static const std::string folder = []
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gf-looks-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        std::filesystem::create_directories(tmpl + "/film");
        constexpr int n = 64, side = 512;
        std::vector<BYTE> bgra(size_t(side) * side * 4);
        auto curve = [](double v, double lift) { return 255 * (v + lift * std::sin(v * 2 * M_PI)); };
        for (int i = 0; i < side * side; ++i)
        {
            const double r = (i % n) / 63.0, g = (i / n % n) / 63.0, b = (i / n / n) / 63.0;
            // WriteBGRAasPNG takes bottom-up rows: entry i is pixel i from the top.
            BYTE* p = &bgra[(size_t(side - 1 - i / side) * side + i % side) * 4];
            p[2] = static_cast<BYTE>(std::clamp(curve(r, -0.04), 0.0, 255.0));
            p[1] = static_cast<BYTE>(std::clamp(curve(g, -0.03), 0.0, 255.0));
            p[0] = static_cast<BYTE>(std::clamp(curve(b, -0.02) * 0.95, 0.0, 255.0));
            p[3] = 255;
        }
        CISImageEx::WriteBGRAasPNG(CString::FromUtf8(tmpl + "/film/warm_curve.png"), bgra.data(), side, side);
        return tmpl;
    }();
    CGraphFilm::SetProgramFolderOverride(CString::FromUtf8(folder));
    CUserData::SetDocumentsFolderOverride(CString::FromUtf8(folder));
}

template <class Op> void Timed(benchmark::State& state, const CQuickBitmap& image, Op&& op)
{
    bench::TimeLoop(state, state.range(0) == 1, size_t(image.GetWidth()) * image.GetHeight(), op);
}

// Arguments: threads, type id.
void BM_LookObject(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(1));
    if (type == NODE_FILM)
        MakeFilmPreset();
    CGraphMaster flow;
    std::unique_ptr<CGraphNode> node(flow.CreateNode(type, 1));
    CQuickBitmap& input = const_cast<CQuickBitmap&>(type == NODE_SMOOTH ? QuarterBitmap() : bench::PhotoAsBitmap());
    switch (type)
    {
    case NODE_HARMONICSHARP: // every harmonic changed
        for (int j = 0; j < 8; ++j)
            node->SetParamValue(j, j % 2 ? 40 : -30);
        break;
    case NODE_SHOCKSHARP:
    case NODE_SMOOTH: // every run computes
        node->SetParamValue(type == NODE_SMOOTH ? 7 : 0, 0);
        break;
    default:
        break;
    }
    const bool two = node->GetNumInputs() == 2;
    auto run = [&] { return two ? node->ProcessTwo(&input, &input) : node->Process(&input); };
    if (!run()) // the output exists before timing, as in repeated preview runs
    {
        state.SkipWithError(node->m_strError.ToUtf8().c_str());
        return;
    }
    state.SetLabel(node->m_strName.ToUtf8());
    Timed(state, input,
          [&]
          {
              run();
              benchmark::DoNotOptimize(node->m_bmpOutput.GetBits());
          });
}
BENCHMARK(BM_LookObject)
    ->ArgsProduct({{1, 0},
                   {NODE_LOCAL, NODE_DRAMATICTONE, NODE_TONEMAPBLENDER, NODE_FILM, NODE_HARMONICSHARP,
                    NODE_PYRAMIDBLEND, NODE_SMUDGE}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LookObject)
    ->ArgsProduct({{0}, {NODE_SHOCKSHARP, NODE_SMOOTH}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
} // namespace
BENCHMARK_MAIN();
