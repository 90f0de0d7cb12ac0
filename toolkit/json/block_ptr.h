// Owning pointer for objects a class descriptor or the engine creates: they
// are given back through their own `release`, never `delete`, so that memory
// of a plug-in library is freed by that library. For the toolbox's temporary
// objects, so that an error half-way through building releases what was made.
#pragma once

#include <memory>

namespace zx::tools {

struct ReleaseBlockD {
    template <class T>
    void operator()(T* block) const
    {
        if (block)
            block->release();
    }
};

template <class T>
using BlockPtrT = std::unique_ptr<T, ReleaseBlockD>;

} // namespace zx::tools
