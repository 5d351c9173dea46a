#pragma once
// The fan of directions along which CFloatImg::BlurTensorField smooths: from half the
// remainder of 360 by the whole part of the step, in steps of `da` degrees, below 360.
// A step below one degree acts as one degree.

#include <algorithm>
#include <vector>

namespace gf::floatimg
{
inline std::vector<float> FanAngles(float da)
{
    std::vector<float> angles;
    if (!(da > 0.0f))
        return angles;
    const float step = da < 1.0f ? 1.0f : da;
    const int whole = static_cast<int>(std::min(step, 720.0f));
    for (float theta = static_cast<float>(360 % whole) / 2.0f; theta < 360.0f; theta += step)
        angles.push_back(theta);
    return angles;
}
} // namespace gf::floatimg
