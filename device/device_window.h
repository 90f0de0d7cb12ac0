// The engine's view of a device window's message queue: the run loop removes
// and dispatches one waiting message at a time and watches for the quit
// message the window posts to itself on Escape or a close request. Back ends
// (SDL window, headless surface) implement it; main thread only.
#pragma once

#include <cstdint>

constexpr uint32_t WM_DEVICE_QUIT = 0x806E;

class DeviceWindowC {
public:
    virtual ~DeviceWindowC() = default;
    // Removes and dispatches one waiting message; false when none is waiting.
    // The removed message's id is stored in *message.
    virtual bool peek_message(uint32_t* message) = 0;
    // Posts a message to the window itself (as Escape and close do).
    virtual void post_message(uint32_t message) = 0;
    // The parameters of the message peek_message removed last: for key
    // messages the key and its modifier bits (gl_surface.h).
    virtual void get_message_params(int32_t* a, int32_t* b)
    {
        *a = 0;
        *b = 0;
    }
};
