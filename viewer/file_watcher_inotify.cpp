// FileWatcherC on Linux: inotify on the file's folder, events filtered by the
// file's name; the descriptor is non-blocking and read only when polled.
#include "viewer/file_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zx::viewer {

namespace {

class InotifyWatcherC final : public FileWatcherC {
public:
    InotifyWatcherC(int fd, std::string name) : m_iFd(fd), m_sName(std::move(name)) {}
    ~InotifyWatcherC() override { ::close(m_iFd); }

    bool poll_changed() override
    {
        bool changed = false;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_iFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && m_sName == e->name)
                    changed = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return changed;
    }

private:
    int m_iFd;
    std::string m_sName;
};

} // namespace

std::unique_ptr<FileWatcherC> FileWatcherC::create(const std::string& path, std::string* error)
{
    namespace fs = std::filesystem;
    const fs::path p(path);
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot watch files: ") + std::strerror(errno);
        return nullptr;
    }
    if (::inotify_add_watch(fd, folder.c_str(),
                            IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        *error = "cannot watch \"" + folder + "\": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<InotifyWatcherC>(fd, p.filename().string());
}

} // namespace zx::viewer
