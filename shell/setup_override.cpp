/*
 * Turns two environment variables into start-up choices, reading them anew on each call. The setup
 * result is written only once an answer is accepted, so after false the caller's values are
 * unchanged.
 */
#include "shell/setup_override.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace zx {

bool setup_from_environment(SetupResultC* result)
{
    const char* v = std::getenv("ZORBANEX_SETUP");
    if (!v || !*v)
        return false;
    const std::string s = v;
    if (s == "window") {
        result->m_i32Result = DIALOG_IDOK;
        result->m_bFullscreen = false;
        result->m_i32Resolution = DEFAULT_RESOLUTION;
        return true;
    }
    if (s.rfind("fullscreen", 0) == 0) {
        int32_t index = DEFAULT_RESOLUTION;
        // "fullscreen" has 10 characters, so "fullscreen:3" is parsed from offset 11 and gives 3;
        // "fullscreen:" without a number is refused.
        if (s.size() > 11 && s[10] == ':')
            index = std::atoi(s.c_str() + 11);
        else if (s.size() != 10)
            return false;
        result->m_i32Result = DIALOG_IDOK;
        result->m_bFullscreen = true;
        result->m_i32Resolution = index;
        return true;
    }
    return false;
}

bool messages_to_stderr_only()
{
    const char* v = std::getenv("ZORBANEX_MESSAGES");
    return v && std::strcmp(v, "stderr") == 0;
}

} // namespace zx
