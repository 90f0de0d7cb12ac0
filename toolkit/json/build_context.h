// What the JSON readers of `build` share while one document is made: the
// class registry, the file list's handles by index and by label, and the
// tick-rate factor of the scene being read (for times given in beats).
// File references in JSON are a label (text), an index (number) or null.
// Times are ticks (an integer) or {"beat": n}, n × 256 × the scene's
// tick-rate factor, rounded to the nearest tick. One document, one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "toolkit/json/json_reader.h"

class ClassRegistryC;
class FileHandleC;

namespace zx::tools {

class BuildContextC {
public:
    explicit BuildContextC(ClassRegistryC* registry) : m_pRegistry(registry) {}

    ClassRegistryC* registry() const { return m_pRegistry; }

    // Declares the label of the file at index (first pass over the list).
    void add_label(const JsonNodeC& node, int32_t index);
    // The index a label or number names; -1 for null.
    int32_t file_index(const JsonNodeC& node) const;
    void set_handles(std::vector<FileHandleC*> handles) { m_rHandles = std::move(handles); }
    int32_t file_count() const { return static_cast<int32_t>(m_rHandles.size()); }
    // The handle a reference names (null for null); a folder or a missing
    // file is refused.
    FileHandleC* file(const JsonNodeC& node) const;
    // The handle at an index the document stores (a folder's too); null
    // when there is none, as the document loader leaves it.
    FileHandleC* handle_at(uint32_t index) const
    {
        return index < m_rHandles.size() ? m_rHandles[index] : nullptr;
    }

    int32_t time(const JsonNodeC& node) const;
    int32_t tick_rate_factor() const { return m_i32TickRateFactor; }
    void set_tick_rate_factor(int32_t factor) { m_i32TickRateFactor = factor; }

private:
    ClassRegistryC* m_pRegistry;
    std::map<std::string, int32_t> m_rLabels;
    std::vector<FileHandleC*> m_rHandles;
    int32_t m_i32TickRateFactor = 4;
};

} // namespace zx::tools
