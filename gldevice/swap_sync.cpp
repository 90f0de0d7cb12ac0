#include "gldevice/swap_sync.h"

#include <cstdlib>
#include <strings.h>

bool vsync_wanted(const char* value)
{
    if (!value)
        return true;
    for (const char* off : {"0", "off", "no", "false"})
        if (strcasecmp(value, off) == 0)
            return false;
    return true;
}

bool vsync_wanted_by_environment() { return vsync_wanted(std::getenv("ZORBANEX_VSYNC")); }

int32_t apply_swap_sync(bool wanted, const std::function<bool(int32_t)>& setInterval)
{
    if (wanted) {
        for (const int32_t interval : {-1, 1})
            if (setInterval(interval))
                return interval;
    }
    // Refused vsync leaves the driver's own default, which may wait: ask for
    // none so that a refusal means the same everywhere.
    setInterval(0);
    return 0;
}
