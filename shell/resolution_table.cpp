/*
 * Both lookups accept indices 0 to 8; anything else, such as -1 for no selection, gets a fallback,
 * never an out-of-range read.
 */
#include "shell/resolution_table.h"

#include <cstddef>

namespace zx {

ResolutionC resolution_for_index(int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(RESOLUTIONS.size()))
        return RESOLUTIONS[static_cast<size_t>(index)];
    return {"", 640, 480};
}

int32_t initial_selection(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(RESOLUTIONS.size()) ? index : -1;
}

} // namespace zx
