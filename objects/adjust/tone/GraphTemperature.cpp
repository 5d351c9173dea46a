/*
 * Registers the Temperature Correction node. The one combo chooses among 18 light sources. The
 * three gains in that source's row of tone::kLightSourceGains each build one channel's table
 * through tone::TemperatureTable, and tone::ApplyChannelTables then runs those tables over the
 * image.
 */
#include "objects/adjust/tone/GraphTemperature.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_TEMPERATURE, CGraphTemperature);

namespace
{
constexpr NodeFrame kTemperatureFrame{
    .category = CATEGORY_PROCESSING, .tags = u"white kelvin balance", .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kTemperatureRows[] = {
    {u"3200K Tungsten|3500K After Sunrise|4300K Early Morning|4800K Daylight|5200K Carbon Arc|5400K "
     u"Summer Noon|5800K Mid Summer|6000K Overcast|6300K Flourescent|6400K Xenon|6500K Sunlight|7100K "
     u"Slightly Overcast|8000K Hazy Sky|8400K Foggy|8800K Slight Shade|9400K Shade|10000K Rainy "
     u"day|12000K Twilight",
     TYPE_ONEOFMANY, 10, 0, 17},
};
} // namespace

CGraphTemperature::CGraphTemperature()
    : CGraphNode(u"Temperature Correction", u"Corrects Image using Kelvin temperature", u"Temperature")
{
    ApplyFrame(*this, kTemperatureFrame);
    AddRows(*this, kTemperatureRows);
}

int CGraphTemperature::Process(CQuickBitmap* input)
{
    const int source = static_cast<int>(GetParamValue(kRow0));
    // A stored choice outside 0 to kLightSources - 1 would index past the gain table, so such a
    // value sends the image through BeginProcess instead.
    if (source < 0 || source >= tone::kLightSources)
        return BeginProcess(*this, input);
    tone::ChannelTables t;
    // Column 0 of the gain row feeds red, column 1 green and column 2 blue.
    tone::TemperatureTable(tone::kLightSourceGains[source][0], t.red);
    tone::TemperatureTable(tone::kLightSourceGains[source][1], t.green);
    tone::TemperatureTable(tone::kLightSourceGains[source][2], t.blue);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::ApplyChannelTables(input->GetBits(), out, PixelCount(*input), t);
    return 1;
}

void CGraphTemperature::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Kelvin", u"Temperature Correction", dc, sx, sy, selectedId, z);
}

// Entry 0 is the first light source in the combo's list; the row itself declares entry 10.
void CGraphTemperature::ResetParams()
{
    // Not the declared default:
    ResetRows(*this, {{kRow0, 0}});
}
