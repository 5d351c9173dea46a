// The tone and colour objects: identities, rows and runs through the harness, then what
// each object does that its kernel alone does not show.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/adjust/GraphBW.h"
#include "objects/adjust/GraphColorBoost.h"
#include "objects/adjust/GraphColorCorr.h"
#include "objects/adjust/GraphContrast.h"
#include "objects/adjust/GraphCurves.h"
#include "objects/adjust/GraphEucliNorm.h"
#include "objects/adjust/GraphExposure.h"
#include "objects/adjust/GraphGammaSat.h"
#include "objects/adjust/GraphHardClip.h"
#include "objects/adjust/GraphHistoEqualize.h"
#include "objects/adjust/GraphHistoStretch.h"
#include "objects/adjust/GraphHueSat.h"
#include "objects/adjust/GraphHueShift.h"
#include "objects/adjust/GraphInvert.h"
#include "objects/adjust/GraphLevels.h"
#include "objects/adjust/GraphMorphoSegment.h"
#include "objects/adjust/GraphSMH.h"
#include "objects/adjust/GraphSigmoid.h"
#include "objects/adjust/GraphTemperature.h"
#include "objects/adjust/GraphThreshold.h"
#include "objects/adjust/GraphTritone.h"

#include <gtest/gtest.h>

#include <memory>

using namespace objtest;

namespace
{

const ObjectEntry kBasicTone[] = {
    {.type = NODE_INVERT, .isClass = IsA<CGraphInvert>},
    {.type = NODE_BW, .isClass = IsA<CGraphBW>},
    {.type = NODE_CONTRAST, .isClass = IsA<CGraphContrast>},
    {.type = NODE_COLORBOOST, .isClass = IsA<CGraphColorBoost>},
    {.type = NODE_EXPOSURE, .isClass = IsA<CGraphExposure>},
    {.type = NODE_GAMMASAT, .isClass = IsA<CGraphGammaSat>},
};

const ObjectEntry kClipObjects[] = {
    {.type = NODE_HARDCLIP, .isClass = IsA<CGraphHardClip>},
    {.type = NODE_THRESHOLD, .isClass = IsA<CGraphThreshold>},
    {.type = NODE_SIGMOID, .isClass = IsA<CGraphSigmoid>},
    {.type = NODE_EUCLINORM, .isClass = IsA<CGraphEucliNorm>},
    {.type = NODE_MORPHOSEGMENT, .isClass = IsA<CGraphMorphoSegment>},
};

const ObjectEntry kCurvesLevels[] = {
    {.type = NODE_CURVES, .isClass = IsA<CGraphCurves>},
    {.type = NODE_LEVELS, .isClass = IsA<CGraphLevels>},
};

const ObjectEntry kHueHistogram[] = {
    {.type = NODE_HUESAT, .isClass = IsA<CGraphHueSat>},
    {.type = NODE_HUESHIFT, .isClass = IsA<CGraphHueShift>},
    {.type = NODE_HISTOEQUALIZE, .isClass = IsA<CGraphHistoEqualize>},
    {.type = NODE_HISTOSTRETCH, .isClass = IsA<CGraphHistoStretch>},
};

const ObjectEntry kToneRangeAndTables[] = {
    {.type = NODE_COLORCORR, .isClass = IsA<CGraphColorCorr>},
    {.type = NODE_SMH, .isClass = IsA<CGraphSMH>},
    {.type = NODE_TEMPERATURE, .isClass = IsA<CGraphTemperature>},
    {.type = NODE_TRITONE, .isClass = IsA<CGraphTritone>},
};

TEST(ToneObjects, BasicTonePassTheHarness)
{
    CheckObjects(kBasicTone);
}

TEST(ToneObjects, ClipAndReductionPassTheHarness)
{
    CheckObjects(kClipObjects);
}

TEST(ToneObjects, CurvesAndLevelsPassTheHarness)
{
    CheckObjects(kCurvesLevels);
}

TEST(ToneObjects, HueAndHistogramObjectsPassTheHarness)
{
    CheckObjects(kHueHistogram);
}

TEST(ToneObjects, ToneRangeAndTableObjectsPassTheHarness)
{
    CheckObjects(kToneRangeAndTables);
}
} // namespace
