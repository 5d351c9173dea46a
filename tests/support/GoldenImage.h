#pragma once
// Drawings compared with a stored picture: a binary PPM (P6) kept under tests/data.
// Set GF_REGENERATE_GOLDEN=1 to write the pictures anew from this build (after checking
// the new look by eye), then run the tests again.

#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gf::testing
{
// Fails the test unless `px` is, byte for byte, the picture stored at `golden`; a
// difference names its first pixel and keeps the drawing in an image named after `name`.
// With GF_REGENERATE_GOLDEN=1 the drawing is written to `golden` instead, and the test
// is skipped.
inline void ExpectMatchesGolden(const gf::Pixels& px, const std::filesystem::path& golden,
                                const std::string& name)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(px.width) * px.height * 3);
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
        {
            const COLORREF c = px.At(x, y);
            rgb.insert(rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    const std::string header =
        "P6\n" + std::to_string(px.width) + " " + std::to_string(px.height) + "\n255\n";
    if (const char* regen = std::getenv("GF_REGENERATE_GOLDEN"); regen && *regen == '1')
    {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream out(golden, std::ios::binary);
        out << header;
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        GTEST_SKIP() << "golden image written to " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden image " << golden;
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(stored.size(), header.size() + rgb.size()) << golden;
    ASSERT_EQ(stored.substr(0, header.size()), header) << golden;
    int differing = 0, first = -1;
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (std::memcmp(&stored[header.size() + i], &rgb[i], 3) != 0 && differing++ == 0)
            first = static_cast<int>(i / 3);
    EXPECT_EQ(differing, 0) << "first difference at (" << first % px.width << ", " << first / px.width
                            << "); picture kept in "
                            << (differing ? gf::SaveFailureImage(px, name) : std::string());
}
} // namespace gf::testing
