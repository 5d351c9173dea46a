// done.wav: two soft sine notes (a rising fifth) with a quick attack and a long
// decay, 0.6 s of 16-bit mono PCM at 22050 Hz.

#include "tools/make_program_data/Generated.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace datagen
{
namespace
{
void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

std::string DoneSound()
{
    constexpr int kRate = 22050;
    constexpr int kSamples = kRate * 6 / 10;
    constexpr double kPi = 3.14159265358979323846;
    std::string pcm;
    for (int i = 0; i < kSamples; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        // The first note at once, the second 0.12 s later.
        const double notes[2][2] = {{0.0, 659.25}, {0.12, 987.77}};
        for (const auto& note : notes)
        {
            const double u = t - note[0];
            if (u < 0)
                continue;
            const double envelope = std::min(1.0, u / 0.005) * std::exp(-u * 7);
            v += 0.35 * envelope * std::sin(2 * kPi * note[1] * u);
        }
        const long sample = std::lround(std::clamp(v, -1.0, 1.0) * 32767);
        Put16(pcm, static_cast<uint32_t>(sample) & 0xFFFF);
    }
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(36 + pcm.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);         // PCM
    Put16(out, 1);         // mono
    Put32(out, kRate);
    Put32(out, kRate * 2); // bytes a second
    Put16(out, 2);         // bytes a frame
    Put16(out, 16);        // bits a sample
    out += "data";
    Put32(out, static_cast<uint32_t>(pcm.size()));
    return out + pcm;
}
} // namespace datagen
