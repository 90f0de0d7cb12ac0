/*
 * Turns surface events into queued messages and gives them out oldest first, one a call. Each goes
 * to the driver before the caller sees the answer.
 */
#include "gldevice/gl_device_window.h"

#include "gldevice/gl_device.h"
#include "gldevice/gl_surface.h"

void GLDeviceWindowC::collect_input()
{
    SurfaceEventC e;
    while (m_pSurface && m_pSurface->poll_event(&e)) {
        switch (e.m_eType) {
        case SurfaceEventE::CLOSE: post({DEVICE_MSG_CLOSE, 0, 0}); break;
        case SurfaceEventE::KEY_DOWN: post({DEVICE_MSG_KEYDOWN, e.m_i32A, e.m_i32B}); break;
        case SurfaceEventE::KEY_UP: post({DEVICE_MSG_KEYUP, e.m_i32A, e.m_i32B}); break;
        case SurfaceEventE::CHAR: post({DEVICE_MSG_CHAR, e.m_i32A, 0}); break;
        case SurfaceEventE::RESIZE: post({DEVICE_MSG_SIZE, e.m_i32A, e.m_i32B}); break;
        case SurfaceEventE::MOUSE_MOVE: post({DEVICE_MSG_MOUSEMOVE, e.m_i32A, e.m_i32B}); break;
        case SurfaceEventE::BUTTON_DOWN:
            // Button 3 posts the right-button message; any other number, such as 2, counts as
            // left.
            post({e.m_i32A == 3 ? DEVICE_MSG_RBUTTONDOWN : DEVICE_MSG_LBUTTONDOWN, 0, 0});
            break;
        case SurfaceEventE::BUTTON_UP:
            post({e.m_i32A == 3 ? DEVICE_MSG_RBUTTONUP : DEVICE_MSG_LBUTTONUP, 0, 0});
            break;
        }
    }
}

bool GLDeviceWindowC::peek_message(uint32_t* message)
{
    collect_input();
    if (m_rQueue.empty())
        return false;
    // A copy, because pop_front destroys the element and the handler may post to the queue.
    const DeviceMessageC m = m_rQueue.front();
    m_rQueue.pop_front();
    // Stored before dispatch, so get_message_params already answers for this message inside the
    // handler.
    m_rLast = m;
    if (message)
        *message = m.m_ui32Id;
    m_pDevice->handle_message(m);
    return true;
}
