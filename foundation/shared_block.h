// Lowest base of every object a class descriptor creates. Owners give an
// object back through `release`, never `delete`, so that memory allocated
// inside a plug-in library is freed by that library's code. Slot order is
// part of the plug-in binary interface.
#pragma once

#include <cstdint>

class SharedBlockC {
public:
    SharedBlockC() = default;
    SharedBlockC(const SharedBlockC&) = delete;
    SharedBlockC& operator=(const SharedBlockC&) = delete;

    virtual SharedBlockC* create() = 0;          // slot 0
    virtual void release() { delete this; }      // slot 1
    virtual bool set_block_flag(bool value)      // slot 2
    {
        m_ui8BlockFlag = value ? 1 : 0;
        return value;
    }
    virtual uint8_t get_block_flag() { return m_ui8BlockFlag; } // slot 3
    virtual ~SharedBlockC() = default;                          // slot 4

private:
    uint8_t m_ui8BlockFlag = 1;
};

// Releases a block held by an owning raw pointer and clears the pointer.
template <class T>
inline void release_block(T*& p)
{
    if (p) {
        p->release();
        p = nullptr;
    }
}
