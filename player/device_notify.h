// Passes a reason to every effect of the scene and every importable of the
// file list, with a temporary frame time built from the scene's timing
// values. The run loop hands this object to each device driver at its
// initialisation; the drivers of this player only store it, a plug-in driver
// may call `notify` (reason 2, NOTIFY_DEVICE_CHANGED, makes importables give
// back their device resources). Holds no ownership. Main thread.
#pragma once

#include <cstdint>

class DeviceSetC;
class ImportListC;
class SceneC;

class DeviceNotifyC {
public:
    DeviceNotifyC() = default;
    DeviceNotifyC(const DeviceNotifyC&) = delete;
    DeviceNotifyC& operator=(const DeviceNotifyC&) = delete;
    virtual ~DeviceNotifyC() = default;      // slot 0
    // Does nothing unless scene, file list and device set are all set.
    virtual void notify(uint32_t reason);    // slot 1

    void set_scene(SceneC* scene) { m_pScene = scene; }
    void set_file_list(ImportListC* fileList) { m_pFileList = fileList; }
    void set_device_set(DeviceSetC* devices) { m_pDeviceSet = devices; }
    SceneC* get_scene() const { return m_pScene; }
    ImportListC* get_file_list() const { return m_pFileList; }
    DeviceSetC* get_device_set() const { return m_pDeviceSet; }

private:
    SceneC* m_pScene = nullptr;
    ImportListC* m_pFileList = nullptr;
    DeviceSetC* m_pDeviceSet = nullptr;
};
