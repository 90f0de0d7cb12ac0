// Base of every graphics device driver and of every interface a driver hands
// out (viewport, GUI drawing, off-screen buffers): identity, one stored
// 32-bit state value, interface lookup and the document hooks. Slot order is
// binding for plug-ins.
#pragma once

#include <cstdint>

#include "foundation/shared_block.h"
#include "foundation/types.h"

class ChunkReaderC;
class ChunkWriterC;

class DeviceBaseC : public SharedBlockC {
public:
    DeviceBaseC* create() override = 0;                                   // slot 0
    ~DeviceBaseC() override = default;                                    // slot 4
    virtual FamilyIdentC get_super_class_id() = 0;                        // slot 5
    virtual ClassIdentC get_class_id() = 0;                               // slot 6
    virtual const char* get_class_name() = 0;                             // slot 7
    virtual bool is_device() { return false; }                            // slot 8
    virtual int32_t get_state() { return m_i32State; }                    // slot 9
    virtual void set_state(int32_t state) { m_i32State = state; }         // slot 10
    virtual DeviceBaseC* get_interface(const FamilyIdentC&) { return nullptr; } // slot 11
    virtual int32_t save(ChunkWriterC* writer) = 0;                       // slot 12
    virtual int32_t load(ChunkReaderC* reader) = 0;                       // slot 13

private:
    int32_t m_i32State = 0;
};
