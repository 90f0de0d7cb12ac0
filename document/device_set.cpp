/*
 * Keeps device pointers in registration order and finds them by linear search, so the earliest
 * match wins when two share a class or family. Registering stores the caller's pointer without
 * taking another reference; that reference is given up through release, on unregistering or with
 * the set. Null entries are skipped in searches.
 */
#include "document/device_set.h"

#include <cstddef>

#include "device/device_base.h"

DeviceSetC::~DeviceSetC()
{
    for (DeviceBaseC* d : m_rDevices)
        if (d)
            d->release();
    m_rDevices.clear();
}

DeviceBaseC* DeviceSetC::query_interface_by_kind(const FamilyIdentC& family)
{
    for (DeviceBaseC* d : m_rDevices)
        if (d && d->get_super_class_id() == family)
            return d;
    return nullptr;
}

DeviceBaseC* DeviceSetC::query_interface(const ClassIdentC& id)
{
    for (DeviceBaseC* d : m_rDevices)
        if (d && d->get_class_id() == id)
            return d;
    return nullptr;
}

void DeviceSetC::register_interface(DeviceBaseC* device) { m_rDevices.push_back(device); }

void DeviceSetC::unregister_interface(const ClassIdentC& id)
{
    for (auto it = m_rDevices.begin(); it != m_rDevices.end(); ++it) {
        if (*it && (*it)->get_class_id() == id) {
            DeviceBaseC* d = *it;
            // Erasing invalidates the iterator, hence the pointer saved beforehand and the return
            // below.
            m_rDevices.erase(it);
            d->release();
            return;
        }
    }
}

int32_t DeviceSetC::get_device_count() { return static_cast<int32_t>(m_rDevices.size()); }

DeviceBaseC* DeviceSetC::get_device(int32_t index)
{
    if (index < 0 || index >= get_device_count())
        return nullptr;
    return m_rDevices[static_cast<size_t>(index)];
}
