// Tells the viewer that a file it shows has been written, replaced, moved
// in or deleted, without reading it. The folders holding the files are
// watched, not the files themselves, so editors that save by writing a new
// file and renaming it over the old one are seen too, and a deleted file
// that comes back is picked up again. One back end per platform
// (file_watcher_inotify.cpp on Linux, file_watcher_win32.cpp on Windows,
// where the system hands its notices over a moment after the change, so a
// change may show a poll later). Main thread; never blocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zx::viewer {

class FileWatcherC {
public:
    virtual ~FileWatcherC() = default;
    // True when one of the files changed since the last call (any number of
    // changes count once).
    virtual bool poll_changed() = 0;

    // Watches every file of `paths` (the document first, then what it
    // reads). Null with `*error` saying why when the first file's folder
    // cannot be watched; a later file whose folder cannot be watched is left
    // out and named in `*error`, with the watcher made all the same.
    static std::unique_ptr<FileWatcherC> create(const std::vector<std::string>& paths, std::string* error);
};

} // namespace zx::viewer
