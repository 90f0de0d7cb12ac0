// FileWatcherC on Windows: one overlapped ReadDirectoryChangesW per folder,
// its notices filtered by the files' names (compared as Windows does,
// without regard to case). Each poll collects the reads that have completed
// and starts them again; nothing waits. A folder whose notices overflowed
// counts as changed, as the change cannot be told apart then.
#include "viewer/file_watcher.h"

#include <windows.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "foundation/utf16.h"

namespace zx::viewer {

namespace {

constexpr DWORD NOTICES = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_CREATION;

struct WatchedFolderC {
    HANDLE m_hFolder = INVALID_HANDLE_VALUE;
    OVERLAPPED m_rOverlapped = {};
    bool m_bReading = false;
    std::wstring m_sKey; // the folder, absolute and normal
    std::vector<std::wstring> m_rNames;
    // DWORD-aligned, as the notices require.
    DWORD m_aBuffer[4096];

    ~WatchedFolderC()
    {
        if (m_bReading) {
            // The system writes into the buffer until the read is gone.
            CancelIoEx(m_hFolder, &m_rOverlapped);
            DWORD bytes = 0;
            GetOverlappedResult(m_hFolder, &m_rOverlapped, &bytes, TRUE);
        }
        if (m_hFolder != INVALID_HANDLE_VALUE)
            CloseHandle(m_hFolder);
        if (m_rOverlapped.hEvent)
            CloseHandle(m_rOverlapped.hEvent);
    }

    bool read()
    {
        ResetEvent(m_rOverlapped.hEvent);
        m_bReading = ReadDirectoryChangesW(m_hFolder, m_aBuffer, sizeof m_aBuffer, FALSE, NOTICES, nullptr,
                                           &m_rOverlapped, nullptr) != 0;
        return m_bReading;
    }

    bool watches(const wchar_t* name, size_t length) const
    {
        for (const std::wstring& watched : m_rNames)
            if (CompareStringOrdinal(watched.data(), static_cast<int>(watched.size()), name,
                                     static_cast<int>(length), TRUE) == CSTR_EQUAL)
                return true;
        return false;
    }

    // True when a completed read named one of the files; starts the next.
    bool collect()
    {
        bool changed = false;
        while (m_bReading) {
            DWORD bytes = 0;
            if (!GetOverlappedResult(m_hFolder, &m_rOverlapped, &bytes, FALSE)) {
                const DWORD why = GetLastError();
                if (why == ERROR_IO_INCOMPLETE)
                    break;
                m_bReading = false;
                if (why != ERROR_NOTIFY_ENUM_DIR)
                    break; // the folder went away: dropped, as inotify drops it
                changed = true;
                read();
                continue;
            }
            m_bReading = false;
            if (bytes == 0)
                changed = true;
            for (DWORD at = 0; at < bytes;) {
                const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
                    reinterpret_cast<const char*>(m_aBuffer) + at);
                if (watches(notice->FileName, notice->FileNameLength / sizeof(wchar_t)))
                    changed = true;
                if (notice->NextEntryOffset == 0)
                    break;
                at += notice->NextEntryOffset;
            }
            read();
        }
        return changed;
    }
};

class Win32WatcherC final : public FileWatcherC {
public:
    bool poll_changed() override
    {
        bool changed = false;
        for (const auto& folder : m_rFolders)
            changed = folder->collect() || changed;
        return changed;
    }

    std::vector<std::unique_ptr<WatchedFolderC>> m_rFolders;
};

std::string error_text() { return std::system_category().message(static_cast<int>(GetLastError())); }

} // namespace

std::unique_ptr<FileWatcherC> FileWatcherC::create(const std::vector<std::string>& paths, std::string* error)
{
    namespace fs = std::filesystem;
    error->clear();
    if (paths.empty()) {
        *error = "nothing to watch";
        return nullptr;
    }
    auto watcher = std::make_unique<Win32WatcherC>();
    for (size_t i = 0; i < paths.size(); ++i) {
        const fs::path p(utf8_to_wide(paths[i]));
        const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(L".");
        std::error_code ec;
        const std::wstring key = fs::absolute(folder, ec).lexically_normal().wstring();
        // One read per folder, however its name was written: the names collect.
        WatchedFolderC* watched = nullptr;
        for (const auto& f : watcher->m_rFolders)
            if (CompareStringOrdinal(f->m_sKey.data(), static_cast<int>(f->m_sKey.size()), key.data(),
                                     static_cast<int>(key.size()), TRUE) == CSTR_EQUAL)
                watched = f.get();
        if (!watched) {
            auto made = std::make_unique<WatchedFolderC>();
            made->m_sKey = key;
            made->m_hFolder = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
            if (made->m_hFolder != INVALID_HANDLE_VALUE)
                made->m_rOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            if (made->m_hFolder == INVALID_HANDLE_VALUE || !made->m_rOverlapped.hEvent || !made->read()) {
                const std::string why = "cannot watch \"" + wide_to_utf8(folder.wstring()) + "\": " + error_text();
                if (i == 0) {
                    *error = why;
                    return nullptr;
                }
                *error += (error->empty() ? "" : "; ") + why;
                continue;
            }
            watched = made.get();
            watcher->m_rFolders.push_back(std::move(made));
        }
        watched->m_rNames.push_back(p.filename().wstring());
    }
    return watcher;
}

} // namespace zx::viewer
