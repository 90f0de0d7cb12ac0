// GLDeviceWindowC: the message queue of the OpenGL driver's window, as the
// run loop sees it (DeviceWindowC). Input from the surface is turned into
// messages numbered like the Windows messages they stand for; each message
// taken from the queue is handed to the driver's window procedure
// (GLDeviceC::handle_message), which posts WM_DEVICE_QUIT back to this queue
// on Escape or a close request. Platform-free.
//
// Owned by the driver while its window exists. Main thread only.
#pragma once

#include <cstdint>
#include <deque>

#include "device/device_window.h"

class GLDeviceC;
class GLSurfaceC;

constexpr uint32_t DEVICE_MSG_SIZE = 0x0005;
constexpr uint32_t DEVICE_MSG_CLOSE = 0x0010;
constexpr uint32_t DEVICE_MSG_KEYDOWN = 0x0100;
constexpr uint32_t DEVICE_MSG_KEYUP = 0x0101;
constexpr uint32_t DEVICE_MSG_CHAR = 0x0102;
constexpr uint32_t DEVICE_MSG_MOUSEMOVE = 0x0200;
constexpr uint32_t DEVICE_MSG_LBUTTONDOWN = 0x0201;
constexpr uint32_t DEVICE_MSG_LBUTTONUP = 0x0202;
constexpr uint32_t DEVICE_MSG_RBUTTONDOWN = 0x0204;
constexpr uint32_t DEVICE_MSG_RBUTTONUP = 0x0205;

struct DeviceMessageC {
    uint32_t m_ui32Id = 0;
    int32_t m_i32A = 0; // character, key, width or x
    int32_t m_i32B = 0; // height or y
};

class GLDeviceWindowC final : public DeviceWindowC {
public:
    GLDeviceWindowC(GLDeviceC* device, GLSurfaceC* surface) : m_pDevice(device), m_pSurface(surface) {}

    // Collects the surface's waiting input, then removes the oldest message
    // and dispatches it to the driver.
    bool peek_message(uint32_t* message) override;
    void post_message(uint32_t message) override { post({message, 0, 0}); }
    void post(const DeviceMessageC& message) { m_rQueue.push_back(message); }
    void get_message_params(int32_t* a, int32_t* b) override
    {
        *a = m_rLast.m_i32A;
        *b = m_rLast.m_i32B;
    }

private:
    void collect_input();

    GLDeviceC* m_pDevice;
    GLSurfaceC* m_pSurface;
    std::deque<DeviceMessageC> m_rQueue;
    DeviceMessageC m_rLast;
};
