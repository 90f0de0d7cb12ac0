// FileWatcherC on Linux: inotify on the files' folders, events filtered by
// the files' names in each; the descriptor is non-blocking and read only
// when polled.
#include "viewer/file_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace zx::viewer {

namespace {

// IN_MODIFY reports writes before the writer closes the file, so one save can show in several
// polls. The move events catch a rename over the old file.
constexpr uint32_t EVENTS = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;

// Owns the inotify descriptor; closing it also drops the folder watches. create() fills m_rNames,
// and poll_changed() looks up each event's folder and name there.
class InotifyWatcherC final : public FileWatcherC {
public:
    explicit InotifyWatcherC(int fd) : m_iFd(fd) {}
    ~InotifyWatcherC() override { ::close(m_iFd); }

    bool poll_changed() override
    {
        bool changed = false;
        alignas(inotify_event) char buffer[16384];
        // Reads until the queue is empty, when the non-blocking read fails with EAGAIN, so a burst
        // of events gives a single true and leaves nothing for the next poll.
        for (;;) {
            const ssize_t n = ::read(m_iFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events about the folder itself carry no name and have len 0.
                if (e->len > 0) {
                    const auto names = m_rNames.find(e->wd);
                    if (names != m_rNames.end() && names->second.count(e->name))
                        changed = true;
                }
                // Records vary in size: len counts the name with its padding of null bytes, so the
                // next header starts after both.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return changed;
    }

    // Watch descriptor of each folder -> the names looked for in it.
    std::map<int, std::set<std::string>> m_rNames;

private:
    int m_iFd;
};

} // namespace

std::unique_ptr<FileWatcherC> FileWatcherC::create(const std::vector<std::string>& paths, std::string* error)
{
    namespace fs = std::filesystem;
    error->clear();
    if (paths.empty()) {
        *error = "nothing to watch";
        return nullptr;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot watch files: ") + std::strerror(errno);
        return nullptr;
    }
    // From here the watcher owns fd, so the early return below closes it as well.
    auto watcher = std::make_unique<InotifyWatcherC>(fd);
    for (size_t i = 0; i < paths.size(); ++i) {
        const fs::path p(paths[i]);
        const std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
        // The same folder gives the same descriptor, so names collect.
        const int wd = ::inotify_add_watch(fd, folder.c_str(), EVENTS);
        if (wd < 0) {
            const std::string why = "cannot watch \"" + folder + "\": " + std::strerror(errno);
            // Only the first path, the document, is essential. Failures for later paths are joined
            // with "; " and the loop goes on.
            if (i == 0) {
                *error = why;
                return nullptr;
            }
            *error += (error->empty() ? "" : "; ") + why;
            continue;
        }
        // For "a/x.dmo" the folder is "a" and the name kept is "x.dmo", the bare form in which
        // inotify reports it.
        watcher->m_rNames[wd].insert(p.filename().string());
    }
    return watcher;
}

} // namespace zx::viewer
