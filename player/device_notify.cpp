// Device notifier: see device_notify.h.
#include "player/device_notify.h"

#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/importable.h"
#include "document/scene.h"
#include "foundation/frame_time.h"

// Fans one reason out in a fixed order, the scene first and then the importables in file-list
// order, skipping entries without an importable.
void DeviceNotifyC::notify(uint32_t reason)
{
    if (!m_pScene || !m_pFileList || !m_pDeviceSet)
        return;
    // Shared by every receiver and gone when this method returns, so none may keep its address.
    FrameTimeC frameTime(m_pScene->get_beats_per_min(), m_pScene->get_tick_rate_factor(),
                         m_pScene->get_label_factor());
    m_pScene->initialize(reason, m_pDeviceSet, &frameTime);
    for (int32_t i = 0; i < m_pFileList->get_file_count(); ++i) {
        FileHandleC* h = m_pFileList->get_file(i);
        if (ImportableC* imp = h ? h->get_importable() : nullptr)
            imp->initialize(reason, m_pDeviceSet, &frameTime);
    }
}
