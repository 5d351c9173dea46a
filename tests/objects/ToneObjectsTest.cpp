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
constexpr int kGreyed = TYPE_DISABLED;

const ObjectEntry kBasicTone[] = {
    {.type = NODE_INVERT,
     .name = u"Invert",
     .description = u"Inverts Image - That's All.",
     .keyword = u"invert",
     .width = 70,
     .flags = kUpdateImmediately,
     .isClass = IsA<CGraphInvert>},
    {.type = NODE_BW,
     .name = u"Desaturate",
     .description = u"Desaturate image while allowing you to set the weighting of the channels. The default "
                    u"weighting is the common intensity formula that heavily favors green channel",
     .keyword = u"bw",
     .tags = u"bw",
     .width = 70,
     .flags = kUpdateImmediately,
     .rows = {{u"Desaturation %", TYPE_SLIDER, 100, 0, 100, 0},
              {u"Color Weights", TYPE_LABEL, 0, 0, 1, 0},
              {u"Red", TYPE_SLIDER, 0.2126, 0, 1, 0},
              {u"Green", TYPE_SLIDER, 0.7152, 0, 1, 0},
              {u"Blue", TYPE_SLIDER, 0.0722, 0, 1, 0},
              {u"Reset", TYPE_PUSHBUTTON, 1, 0, 1, 0}},
     .isClass = IsA<CGraphBW>},
    {.type = NODE_CONTRAST,
     .name = u"Brightness && Contrast",
     .description = u"Brightness and Contrast settings, good for quick adjustments.",
     .keyword = u"Contrast",
     .flags = kUpdateImmediately,
     .rows = {{u"Brightness", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Contrast", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Apply to Luminance Only", TYPE_CHECKBOX, 1, 0, 1, 0},
              {u"Reset", TYPE_PUSHBUTTON, 1, 0, 1, 0}},
     .isClass = IsA<CGraphContrast>},
    {.type = NODE_COLORBOOST,
     .name = u"Color Boost",
     .description = u"Boosts color by increasing color difference. THis is not the same as saturation.",
     .keyword = u"boost",
     .width = 50,
     .box = 0x000099,
     .text = 0x000000,
     .flags = kUpdateImmediately,
     .rows = {{u"Color Boost", TYPE_SLIDER, 40, 0, 150, 0}},
     .isClass = IsA<CGraphColorBoost>},
    {.type = NODE_EXPOSURE,
     .name = u"Exposure",
     .description = u"Change Exposure of the image either all RGB channels or each separately",
     .keyword = u"exposure",
     .width = 70,
     .box = 0x000080,
     .flags = kUpdateImmediately,
     .rows = {{u"Exposure RGB", TYPE_SLIDER, 0, -4, 4, 30},
              {u"Exposure Green", TYPE_SLIDER + kGreyed, 0, -4, 4, 0},
              {u"Exposure Blue", TYPE_SLIDER + kGreyed, 0, -4, 4, 0},
              {u"All Channels Move Together", TYPE_CHECKBOX, 1, 0, 1, 0},
              {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1, 0}},
     .isClass = IsA<CGraphExposure>},
    {.type = NODE_GAMMASAT,
     .name = u"Gamma Saturation",
     .description = u"Increase Saturation by changing gamma of color differential",
     .keyword = u"gammasat",
     .width = 80,
     .box = 0x000080,
     .flags = kUpdateImmediately,
     .rows = {{u"Effect", TYPE_SLIDER, 20, 0, 100, 0},
              {u"All Colors|Blue Light|Red Light|Green Light", TYPE_ONEOFMANY, 0, 0, 3, 0}},
     .isClass = IsA<CGraphGammaSat>},
};

const ObjectEntry kClipObjects[] = {
    {.type = NODE_HARDCLIP,
     .name = u"Hard Clip",
     .description = u"Clips the image. The Clipping Width will adjust the range of tones. Smaller width increases "
                    u"the contrast or hardness of the clipping",
     .keyword = u"clip",
     .width = 50,
     .flags = kUpdateImmediately | kHistogramOfInput,
     .rows = {{u"RGB|Red|Green|Blue|Alpha", TYPE_ONEOFMANY, 0, 0, 4, 0},
              {u"Start Clipping", TYPE_SLIDER, 95, 0, 255, 0},
              {u"Clipping Width", TYPE_SLIDER, 95, 0, 255, 0},
              {u"Exlusion", TYPE_CHECKBOX, 0, 0, 1, 0},
              {u"Smooth Tonal Range", TYPE_CHECKBOX, 1, 0, 1, -4},
              {u"Automatic with 5% tolerance", TYPE_CHECKBOX, 0, 0, 1, 0},
              {u"Desaturate Image", TYPE_CHECKBOX, 0, 0, 1, 0}},
     .isClass = IsA<CGraphHardClip>},
    {.type = NODE_THRESHOLD,
     .name = u"Threshold",
     .description = u"Change the RGB image to use only black and white pixels in the channels and removing all "
                    u"midtones. (Note: using blocks that affect curves after threshold will therefore have no "
                    u"effect)",
     .keyword = u"threshold",
     .width = 70,
     .flags = kUpdateImmediately | kHistogramOfInput,
     .rows = {{u"Threshold RGB", TYPE_SLIDER, 128, 0, 255, 30},
              {u"Threshold G", TYPE_SLIDER + kGreyed, 128, 0, 255, 0},
              {u"Threshold B", TYPE_SLIDER + kGreyed, 128, 0, 255, 0},
              {u"All Channels Move Together", TYPE_CHECKBOX, 1, 0, 1, 0},
              {u"Use Intensity", TYPE_CHECKBOX, 0, 0, 1, 0},
              {u"Set to Middle", TYPE_PUSHBUTTON, 0, 0, 1, 0}},
     .isClass = IsA<CGraphThreshold>},
    {.type = NODE_SIGMOID,
     .name = u"Non-Linear Contrast",
     .description = u"Adjust contrast using non-linear function",
     .keyword = u"contrast",
     .tags = u"Sigmoidal",
     .width = 80,
     .box = 0x482D3F,
     .flags = kUpdateImmediately,
     .rows = {{u"Increase Contrast|Decrease Contrast", TYPE_ONEOFMANY, 0, 0, 1, 0},
              {u"Contrast", TYPE_SLIDER, 3.25, 0, 10, 0},
              {u"Midpoint", TYPE_SLIDER, 127, 0, 255, 0}},
     .isClass = IsA<CGraphSigmoid>},
    {.type = NODE_EUCLINORM,
     .name = u"Norm Euclidean",
     .description = u"Euclidean norm of the image. The effect is like a contrast desaturation",
     .keyword = u"norme",
     .width = 50,
     .isClass = IsA<CGraphEucliNorm>},
    {.type = NODE_MORPHOSEGMENT,
     .name = u"Reduce Colors",
     .description = u"Median and Morphological Color Reduction of image",
     .keyword = u"reducecol",
     .rows = {{u"Colors", TYPE_SLIDER, 18, 2, 128, 1},
              {u"Filter Mask", TYPE_LABEL, 0, 0, 1, 0},
              {u"Binary Split |Recursive Octree (slow)", TYPE_ONEOFMANY, 0, 0, 1, 0}},
     .isClass = IsA<CGraphMorphoSegment>},
};

const ObjectEntry kCurvesLevels[] = {
    {.type = NODE_CURVES,
     .name = u"Curves",
     .description = u"Apply Curves to Image. You can edit the curves in Properties Pane or In-Place by "
                    u"double-clicking on the workplace item.",
     .keyword = u"Curves",
     .height = 80,
     .flags = kUpdateImmediately,
     .rows = {{u"RGB|R Channel|G Channel|B Channel", TYPE_ONEOFMANY, 0, 0, 3, 0},
              {u"Reset Curve", TYPE_PUSHBUTTON, 0, 0, 1, 0},
              {u"Show in Devices", TYPE_CHECKBOX, 0, 0, 1, 0},
              {u"Double-Click Edit in Workplace", TYPE_CHECKBOX, 1, 0, 1, 0}},
     .isClass = IsA<CGraphCurves>},
    {.type = NODE_LEVELS,
     .name = u"Levels",
     .description = u"Adjusts and Manipulates the tonal range of an image using Histogram view.",
     .keyword = u"Levels",
     .height = 70,
     .flags = kUpdateImmediately | kHistogramOfInput,
     .rows = {{u"RGB Channels|Red Channel|Green Channel|Blue Channel", TYPE_COMBO, 0, 0, 3, 0},
              {u"Input Levels", TYPE_LABEL, 0, 0, 1, 0},
              {u"Shadow", TYPE_SLIDER, 0, 0, 255, 0},
              {u"Midtones (Gamma)", TYPE_GAMMASLIDER, 1, 0.1, 10, 0},
              {u"Highlights", TYPE_SLIDER, 255, 0, 255, 0},
              {u"Output Levels", TYPE_LABEL, 0, 0, 1, 0},
              {u"Shadow", TYPE_SLIDER, 0, 0, 255, 0},
              {u"Highlights", TYPE_SLIDER, 255, 0, 255, 0},
              {u"Reset All|Reset Gamma", TYPE_PUSHBUTTON, 0, 0, 2, 0}},
     .isClass = IsA<CGraphLevels>},
};

const ObjectEntry kHueHistogram[] = {
    {.type = NODE_HUESAT,
     .name = u"Hue/Saturation",
     .description =
         u"Adjust Hue/Saturation/Lightness. Alternatively you can use colorize to make a single tone image.",
     .keyword = u"hue",
     .tags = u"colorize",
     .width = 70,
     .box = 0x202064,
     .flags = kUpdateImmediately,
     .rows = {{u"Hue", TYPE_SLIDER, 0, -180, 180, 0},
              {u"Saturation", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Lightness", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Colorize", TYPE_CHECKBOX, 0, 0, 1, 0},
              {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1, 0}},
     .isClass = IsA<CGraphHueSat>},
    {.type = NODE_HUESHIFT,
     .name = u"Hue Shift",
     .description = u"Shifts HSL at certain Hue to new values",
     .keyword = u"hueshift",
     .width = 70,
     .box = 0x000080,
     .flags = kUpdateImmediately,
     .rows = {{u"Original Hue", TYPE_LABEL, 0, 0, 1, 0},
              {u"Hue", TYPE_SLIDER, 180, 0, 360, 0},
              {u"Tolerance", TYPE_SLIDER, 0.25, 0.1, 1, 0},
              {u"Shift to", TYPE_LABEL, 0, 0, 1, 0},
              {u"Hue Shift", TYPE_SLIDER, 0, -180, 180, 0},
              {u"Saturation Shift", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Lightness Shift", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Reset Shift", TYPE_PUSHBUTTON, 0, 0, 1, 0}},
     .isClass = IsA<CGraphHueShift>},
    {.type = NODE_HISTOEQUALIZE,
     .name = u"Histogram Equalize",
     .description = u"Histogram Equalize",
     .keyword = u"histoeq",
     .width = 70,
     .rows = {{u"Low Threshold", TYPE_SLIDER, 0, 0, 255, 0}, {u"high Threshold", TYPE_SLIDER, 255, 0, 255, 0}},
     .isClass = IsA<CGraphHistoEqualize>},
    {.type = NODE_HISTOSTRETCH,
     .name = u"Histogram Auto-Stretch",
     .description = u"Automatically Stretch Histogram to remove gaps from the left and right side determined by "
                    u"the threshold. A simple tool for automatic image correction.",
     .keyword = u"histostretch",
     .width = 80,
     .height = 60,
     .box = 0x510027,
     .flags = kHistogramOfInput,
     .rows = {{u"Shadow Tolerance", TYPE_SLIDER, 2.5, 0, 10, 0},
              {u"Highlight Tolerance", TYPE_SLIDER, 2.5, 0, 10, 0},
              {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1, 0}},
     .isClass = IsA<CGraphHistoStretch>},
};

std::vector<RowEntry> ThreeWayRows()
{
    std::vector<RowEntry> rows;
    for (const char16_t* range : {u"Shadows", u"Midtones", u"Highlights"})
    {
        rows.push_back({range, TYPE_LABEL, 0, 0, 1, 0});
        rows.push_back({u"Hue Angle", TYPE_SLIDER, 180, 0, 360, 20});
        rows.push_back({u"Magnitude", TYPE_SLIDER, 0, 0, 1, 0});
        rows.push_back({u"Gain", TYPE_SLIDER, 0, -1, 1, 0});
    }
    rows.push_back({u"Reset", TYPE_PUSHBUTTON, 0, 0, 1, 0});
    return rows;
}

const ObjectEntry kToneRangeAndTables[] = {
    {.type = NODE_COLORCORR,
     .name = u"Three-Way Correction",
     .description = u"Three way color correction inspired by video editors",
     .keyword = u"colorcorr",
     .tags = u"3 magnitude gain video color colour",
     .width = 110,
     .box = 0x6D8E85,
     .text = 0x000000,
     .flags = kUpdateImmediately,
     .rows = ThreeWayRows(),
     .isClass = IsA<CGraphColorCorr>},
    {.type = NODE_SMH,
     .name = u"Tone Correction",
     .description = u"Adjust Shadow, Midtones and Highlights",
     .keyword = u"smh",
     .tags = u"Shadows midtones Highlights",
     .width = 70,
     .flags = kUpdateImmediately,
     .rows = {{u"Transfer Function", TYPE_LABEL, 0, 0, 1, 0},
              {u"Bernstein Polynomial|Gaussian", TYPE_COMBO, 0, 0, 1, 0},
              {u"Adjustment", TYPE_LABEL, 0, 0, 1, 0},
              {u"Shadows", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Midtones", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Highlights", TYPE_SLIDER, 0, -100, 100, 0},
              {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1, 0}},
     .isClass = IsA<CGraphSMH>},
    {.type = NODE_TEMPERATURE,
     .name = u"Temperature Correction",
     .description = u"Corrects Image using Kelvin temperature",
     .keyword = u"Temperature",
     .tags = u"white kelvin balance",
     .width = 70,
     .rows = {{u"3200K Tungsten|3500K After Sunrise|4300K Early Morning|4800K Daylight|5200K Carbon Arc|5400K "
               u"Summer Noon|5800K Mid Summer|6000K Overcast|6300K Flourescent|6400K Xenon|6500K Sunlight|7100K "
               u"Slightly Overcast|8000K Hazy Sky|8400K Foggy|8800K Slight Shade|9400K Shade|10000K Rainy "
               u"day|12000K Twilight",
               TYPE_ONEOFMANY, 10, 0, 17, 0}},
     .isClass = IsA<CGraphTemperature>},
    {.type = NODE_TRITONE,
     .name = u"Tritone",
     .description = u"Changes image into a duo/tri-tone",
     .keyword = u"tritone",
     .width = 70,
     .rows = {{u"Low", TYPE_COLOR, 0, 0, 16777215, 9868167},
              {u"Mid", TYPE_COLOR, 32768, 0, 16777215, 9868167},
              {u"High", TYPE_COLOR, 65535, 0, 16777215, 9868167}},
     .isClass = IsA<CGraphTritone>},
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
