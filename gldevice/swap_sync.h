// Whether a window's buffer swaps wait for the display's refresh. Windows
// and full screen do by default, adaptive vsync first (a late frame is shown
// at once instead of waiting a whole refresh), plain vsync where the driver
// lacks it; ZORBANEX_VSYNC=0 turns waiting off. Headless surfaces never wait.
#pragma once

#include <cstdint>
#include <functional>

// The wish a value of ZORBANEX_VSYNC gives: off for "0", "off", "no" and
// "false" (any case), on for anything else and when it is not set.
bool vsync_wanted(const char* envValue);
// The same, read from the environment.
bool vsync_wanted_by_environment();

// Asks the driver (setInterval answers whether it took the interval) for -1
// then 1 when vsync is wanted, for 0 otherwise. The interval in force
// afterwards: 0 when every request was refused.
int32_t apply_swap_sync(bool wanted, const std::function<bool(int32_t)>& setInterval);
