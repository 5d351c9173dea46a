// The tone and colour objects processing the 24-megapixel photo, as a flow runs them
// (input copied into the object's own output, which is reused between runs), each on
// one thread (argument 1) and on every thread the pool allows (argument 0), and the
// bare per-channel table pass that Levels, Curves, Exposure and Temperature share.
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "imaging/LUTfunc.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "platform/base/Parallel.h"

#include "BenchPhoto.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;

template <class Op> void Timed(benchmark::State& state, Op&& op)
{
    bench::TimeLoop(state, state.range(0) == 1, size_t(kWidth) * kHeight, op);
}

struct Setting
{
    int row;
    double value;
};

// Arguments: threads, type id. Each object gets settings that make it work.
void BM_ToneObject(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(1));
    CGraphMaster flow;
    std::unique_ptr<CGraphNode> node(flow.CreateNode(type, 1));
    std::vector<Setting> settings;
    switch (type)
    {
    case NODE_LEVELS: // levels 20..235, gamma 1.2, as the OpenCV peer's LUT
        settings = {{2, 20}, {4, 235}, {3, 1.2}};
        break;
    case NODE_CONTRAST: // brightness 10, contrast 10, on luminance (the default)
        settings = {{0, 10}, {1, 10}};
        break;
    case NODE_HUESAT:
        settings = {{0, 30}, {1, 20}, {2, 10}};
        break;
    case NODE_COLORCORR:
        settings = {{1, 200}, {2, 0.3}, {3, 0.2}, {6, 0.1}, {11, -0.2}};
        break;
    case NODE_SMH:
        settings = {{3, 20}, {4, -10}, {5, 15}};
        break;
    default:
        break;
    }
    for (const Setting& s : settings)
        node->SetParamValue(s.row, s.value);
    CQuickBitmap& input = bench::PhotoAsBitmap();
    node->Process(&input); // the output exists before timing, as in repeated preview runs
    state.SetLabel(node->m_strName.ToUtf8());
    Timed(state,
          [&]
          {
              node->Process(&input);
              benchmark::DoNotOptimize(node->m_bmpOutput.GetBits());
          });
}
BENCHMARK(BM_ToneObject)
    ->ArgsProduct({{1, 0},
                   {NODE_LEVELS, NODE_CONTRAST, NODE_CURVES, NODE_INVERT, NODE_BW, NODE_HUESAT, NODE_COLORCORR, NODE_SMH,
                    NODE_HUESHIFT, NODE_HISTOSTRETCH, NODE_TEMPERATURE, NODE_TRITONE, NODE_GAMMASAT}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Argument: threads. The table pass alone, source to destination.
void BM_ChannelTables(benchmark::State& state)
{
    tone::ChannelTables t;
    tone::ExposureTable(1, t.red);
    tone::ExposureTable(1, t.green);
    tone::ExposureTable(1, t.blue);
    const std::vector<BYTE>& src = bench::Photo();
    std::vector<BYTE> dst(src.size());
    Timed(state,
          [&]
          {
              tone::ApplyChannelTables(src.data(), dst.data(), size_t(kWidth) * kHeight, t);
              benchmark::DoNotOptimize(dst.data());
          });
}
BENCHMARK(BM_ChannelTables)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: threads, bytes per pixel. Levels' own tables (levels 20..235, gamma 1.2, as
// the OpenCV peer's LUT) over the photo; at 3 bytes per pixel on the peer's very pixels.
void BM_LevelsTables(benchmark::State& state)
{
    CLUTfunc lut;
    lut.SetRedLevels(20, 235, 0, 255, 1.2);
    lut.SetGreenLevels(20, 235, 0, 255, 1.2);
    lut.SetBlueLevels(20, 235, 0, 255, 1.2);
    tone::ChannelTables t;
    for (int i = 0; i < 256; ++i)
    {
        t.red[i] = static_cast<BYTE>(lut.m_pRed[i]);
        t.green[i] = static_cast<BYTE>(lut.m_pGreen[i]);
        t.blue[i] = static_cast<BYTE>(lut.m_pBlue[i]);
    }
    const bool bgr = state.range(1) == 3;
    const std::vector<BYTE>& src = bgr ? bench::PhotoBgr() : bench::Photo();
    std::vector<BYTE> dst(src.size());
    Timed(state,
          [&]
          {
              if (bgr)
                  tone::ApplyChannelTablesBgr(src.data(), dst.data(), size_t(kWidth) * kHeight, t);
              else
                  tone::ApplyChannelTables(src.data(), dst.data(), size_t(kWidth) * kHeight, t);
              benchmark::DoNotOptimize(dst.data());
          });
}
BENCHMARK(BM_LevelsTables)->ArgsProduct({{1, 0}, {3, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
BENCHMARK_MAIN();
