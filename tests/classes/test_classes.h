// Small classes and descriptors built into the test program, for the
// registry tests: a block that counts its live objects, and a descriptor
// whose class id and name are given at construction.
#pragma once

#include <cstdint>

#include "classes/class_desc.h"
#include "foundation/shared_block.h"

namespace zxtest {

class CountedBlockC : public SharedBlockC {
public:
    // Counts the object as live; the destructor takes it off again, so `live()` falls only when a
    // block is really destroyed, not merely released by one of several holders.
    explicit CountedBlockC(int32_t maker) : m_i32Maker(maker) { ++s_i32Live; }
    ~CountedBlockC() override { --s_i32Live; }
    // The sibling keeps the same maker number and is counted too: one block plus one made from it
    // gives `live()` 2.
    SharedBlockC* create() override { return new CountedBlockC(m_i32Maker); }

    int32_t maker() const { return m_i32Maker; }
    static int32_t live() { return s_i32Live; }

private:
    int32_t m_i32Maker;
    // One count for the whole program, since `inline` shares it between all sources including this
    // header; it is not atomic.
    static inline int32_t s_i32Live = 0;
};

class TestDescC : public PluginClass::ClassDescC {
public:
    // Keeps the name pointer without copying the text, so the text must outlive the descriptor.
    TestDescC(ClassIdentC id, const char* name, int32_t maker) : m_rId(id), m_pName(name), m_i32Maker(maker) {}

    SharedBlockC* create() override
    {
        // Counts blocks made through this descriptor only; `CountedBlockC::create` bypasses it.
        ++m_i32Creates;
        return new CountedBlockC(m_i32Maker);
    }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_EFFECT; }
    ClassIdentC get_class_id() override
    {
        // A test's own direct calls raise this count as well.
        ++m_i32IdQueries;
        return m_rId;
    }
    FamilyIdentC get_super_class_id() override { return FAMILY_EFFECT; }
    const char* get_name() override { return m_pName; }
    const char* get_description() override { return "test class"; }
    const char* get_author() override { return "tests"; }
    const char* get_rights_notice() override { return ""; }
    const char* get_web_address() override { return ""; }
    const char* get_help_file() override { return ""; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    // Ignores the index and never returns null; the pointer is valid only while the descriptor
    // lives.
    const ClassIdentC* get_required_device(int32_t) override { return &m_rNone; }

    int32_t creates() const { return m_i32Creates; }
    int32_t id_queries() const { return m_i32IdQueries; }

private:
    ClassIdentC m_rId;
    ClassIdentC m_rNone;
    const char* m_pName;
    int32_t m_i32Maker;
    int32_t m_i32Creates = 0;
    int32_t m_i32IdQueries = 0;
};

} // namespace zxtest
