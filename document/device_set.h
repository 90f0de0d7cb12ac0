// The list of device interfaces handed to every initialize, evaluate and
// render call (normally one: the OpenGL device driver). Owns its devices and
// releases them when destroyed. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class DeviceBaseC;

class DeviceSetC {
public:
    DeviceSetC() = default;
    DeviceSetC(const DeviceSetC&) = delete;
    DeviceSetC& operator=(const DeviceSetC&) = delete;

    virtual ~DeviceSetC();                                               // slot 0
    virtual DeviceBaseC* query_interface_by_kind(const FamilyIdentC& family); // slot 1
    virtual DeviceBaseC* query_interface(const ClassIdentC& id);         // slot 2
    virtual void register_interface(DeviceBaseC* device);                // slot 3
    virtual void unregister_interface(const ClassIdentC& id);            // slot 4
    virtual int32_t get_device_count();                                  // slot 5
    virtual DeviceBaseC* get_device(int32_t index);                      // slot 6

private:
    std::vector<DeviceBaseC*> m_rDevices;
};
