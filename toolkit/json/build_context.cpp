// File references and times of `build`: see build_context.h.
#include "toolkit/json/build_context.h"

#include <cmath>

#include "document/file_handle.h"

namespace zx::tools {

namespace {
// Resolves the file references and times that JSON nodes hold. Labels are collected first, the
// handles follow through set_handles, and only then can numeric references be checked, because
// file_count() is the size of the handle list. A reference that cannot be resolved fails at its
// own node.
constexpr double TICKS_PER_BEAT_UNIT = 256.0;
}

void BuildContextC::add_label(const JsonNodeC& node, int32_t index)
{
    const std::string label = node.as_text();
    // emplace leaves an existing entry alone, so the message can still name the file that took the
    // label first.
    if (!m_rLabels.emplace(label, index).second)
        node.fail("the label \"" + label + "\" is already taken by files[" + std::to_string(m_rLabels[label]) + "]");
}

int32_t BuildContextC::file_index(const JsonNodeC& node) const
{
    if (node.is_null())
        return -1;
    if (node.is_string()) {
        const std::string label = node.as_text();
        const auto it = m_rLabels.find(label);
        if (it == m_rLabels.end())
            node.fail("no file has the label \"" + label + "\"");
        return it->second;
    }
    if (!node.is_integer())
        node.fail("expected a file label, a file index or null");
    const int32_t index = node.as_i32();
    if (index < 0 || index >= file_count())
        node.fail("there is no file with index " + std::to_string(index));
    return index;
}

FileHandleC* BuildContextC::file(const JsonNodeC& node) const
{
    const int32_t index = file_index(node);
    if (index < 0)
        return nullptr;
    FileHandleC* handle = m_rHandles[static_cast<size_t>(index)];
    if (!handle || !handle->get_importable())
        node.fail("files[" + std::to_string(index) + "] is a folder, not a file");
    return handle;
}

int32_t BuildContextC::time(const JsonNodeC& node) const
{
    if (!node.is_object())
        return node.as_i32();
    node.expect_object({"beat"});
    const double ticks = double(node.at("beat").as_f32()) * TICKS_PER_BEAT_UNIT * double(m_i32TickRateFactor);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // With the default factor 4, {"beat": 1.5} gives 1.5 × 256 × 4 = 1536 ticks.
    if (!(ticks >= -2147483648.0 && ticks <= 2147483647.0))
        node.fail("the time is outside the 32-bit tick range");
    return static_cast<int32_t>(std::lround(ticks));
}

} // namespace zx::tools
