/*
 * Maps each offered filter index to a library resize mode through a fixed table.
 */
#include "objects/compose/geometry/ResizeFilters.h"

#include <iterator>

namespace
{
const int kModes[] = {17, 16, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
} // namespace

int ResizeModeOfFilter(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kModes)))
        return kModes[0];
    return kModes[index];
}
