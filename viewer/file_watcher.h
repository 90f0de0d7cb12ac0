// Tells the viewer that a file it shows has been written, replaced, moved
// in or deleted, without reading it. The folder holding the file is watched,
// not the file itself, so editors that save by writing a new file and
// renaming it over the old one are seen too, and a deleted file that comes
// back is picked up again. One back end per platform (file_watcher_inotify.cpp
// on Linux). Main thread; never blocks.
#pragma once

#include <memory>
#include <string>

namespace zx::viewer {

class FileWatcherC {
public:
    virtual ~FileWatcherC() = default;
    // True when the file changed since the last call (any number of
    // changes count once).
    virtual bool poll_changed() = 0;

    // Null with `*error` saying why when the folder cannot be watched.
    static std::unique_ptr<FileWatcherC> create(const std::string& path, std::string* error);
};

} // namespace zx::viewer
