// SDL's video drivers that show nothing never count as a window system:
// a program that asked for a window must fail, not play to nobody.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "gldevice/sdl_video.h"
#include "tests/support/test_program.h"

TEST(SdlVideo, DriversThatShowNoWindowAreRefusedAndLeaveNoReference)
{
    for (const char* driver : {"offscreen", "dummy"}) {
        zxtest::set_environment("SDL_VIDEODRIVER", driver);
        std::string error;
        EXPECT_FALSE(zx::start_sdl_video(&error)) << driver;
        EXPECT_EQ(error, std::string("SDL's ") + driver + " video driver shows no window");
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << driver;
    }
    zxtest::set_environment("SDL_VIDEODRIVER", std::nullopt);
}
