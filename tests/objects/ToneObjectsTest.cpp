// The tone and colour objects: identities, rows and runs through the harness, then what
// each object does that its kernel alone does not show.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/adjust/tone/GraphBW.h"
#include "objects/adjust/tone/GraphColorBoost.h"
#include "objects/adjust/tone/GraphColorCorr.h"
#include "objects/adjust/tone/GraphContrast.h"
#include "objects/adjust/tone/GraphCurves.h"
#include "objects/adjust/filters/GraphEucliNorm.h"
#include "objects/adjust/tone/GraphExposure.h"
#include "objects/adjust/tone/GraphGammaSat.h"
#include "objects/adjust/tone/GraphHardClip.h"
#include "objects/adjust/tone/GraphHistoEqualize.h"
#include "objects/adjust/tone/GraphHistoStretch.h"
#include "objects/adjust/tone/GraphHueSat.h"
#include "objects/adjust/tone/GraphHueShift.h"
#include "objects/adjust/tone/GraphInvert.h"
#include "objects/adjust/tone/GraphLevels.h"
#include "objects/adjust/filters/GraphMorphoSegment.h"
#include "objects/adjust/tone/GraphSMH.h"
#include "objects/adjust/tone/GraphSigmoid.h"
#include "objects/adjust/tone/GraphTemperature.h"
#include "objects/adjust/tone/GraphThreshold.h"
#include "objects/adjust/tone/GraphTritone.h"

#include <gtest/gtest.h>

#include <memory>

using namespace objtest;

namespace
{

// Each entry pairs a node type id with an IsA check for the class that id must build; CheckObjects
// takes the whole array, so adding an object to a group needs one entry here and its header above.
const ObjectEntry kBasicTone[] = {
    {.type = NODE_INVERT, .isClass = IsA<CGraphInvert>},
    {.type = NODE_BW, .isClass = IsA<CGraphBW>},
    {.type = NODE_CONTRAST, .isClass = IsA<CGraphContrast>},
    {.type = NODE_COLORBOOST, .isClass = IsA<CGraphColorBoost>},
    {.type = NODE_EXPOSURE, .isClass = IsA<CGraphExposure>},
    {.type = NODE_GAMMASAT, .isClass = IsA<CGraphGammaSat>},
};

// NODE_EUCLINORM and NODE_MORPHOSEGMENT come from the filters headers, not the tone ones, yet they
// are checked with this group of clipping and reduction objects.
const ObjectEntry kClipObjects[] = {
    {.type = NODE_HARDCLIP, .isClass = IsA<CGraphHardClip>},
    {.type = NODE_THRESHOLD, .isClass = IsA<CGraphThreshold>},
    {.type = NODE_SIGMOID, .isClass = IsA<CGraphSigmoid>},
    {.type = NODE_EUCLINORM, .isClass = IsA<CGraphEucliNorm>},
    {.type = NODE_MORPHOSEGMENT, .isClass = IsA<CGraphMorphoSegment>},
};

// Curves and Levels sit in a group of their own, so a failure in either is reported under the
// Curves-and-Levels test name rather than mixed with the plainer objects.
const ObjectEntry kCurvesLevels[] = {
    {.type = NODE_CURVES, .isClass = IsA<CGraphCurves>},
    {.type = NODE_LEVELS, .isClass = IsA<CGraphLevels>},
};

// The two hue objects and the two histogram objects share one array and so share one test.
const ObjectEntry kHueHistogram[] = {
    {.type = NODE_HUESAT, .isClass = IsA<CGraphHueSat>},
    {.type = NODE_HUESHIFT, .isClass = IsA<CGraphHueShift>},
    {.type = NODE_HISTOEQUALIZE, .isClass = IsA<CGraphHistoEqualize>},
    {.type = NODE_HISTOSTRETCH, .isClass = IsA<CGraphHistoStretch>},
};

// Colour correction, SMH, temperature and tritone make up the last group; a type id left out of
// every array is never checked in this file.
const ObjectEntry kToneRangeAndTables[] = {
    {.type = NODE_COLORCORR, .isClass = IsA<CGraphColorCorr>},
    {.type = NODE_SMH, .isClass = IsA<CGraphSMH>},
    {.type = NODE_TEMPERATURE, .isClass = IsA<CGraphTemperature>},
    {.type = NODE_TRITONE, .isClass = IsA<CGraphTritone>},
};

// There is one test per array, so a failing entry is reported under the name of its group; the
// five tests differ only in the array they pass.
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
