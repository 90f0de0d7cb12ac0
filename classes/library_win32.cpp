// Windows back end of LibraryC: LoadLibraryW / GetProcAddress for files, and
// for images in memory our own loader on top of the platform-free PE mapper,
// so nothing is ever written to disk. The only engine file that talks to the
// Windows loader.
//
// A library from memory is what the system loader would make of it, as far
// as a library the loader does not know can be: sections mapped, relocated
// and protected page by page, imports bound from the libraries the loader
// gives us (loaded if need be, released with the library), the unwind table
// registered so exceptions thrown inside the library are caught there, TLS
// callbacks and then the entry point told of the process attaching, and in
// the same order of its detaching on close.
//
// Thread-local storage: mingw-w64's GCC keeps `thread_local` variables out
// of the image's TLS directory (emulated TLS through its runtime's thread
// keys), which works in a mapped library as it does anywhere. The directory
// itself is the runtime's: its callbacks run; its template block (the
// runtime's empty markers) gets no per-thread copy, since the system's
// per-thread TLS arrays belong to the loader, so code compiled for native
// TLS (MSVC's __declspec(thread)) must not be loaded this way.
//
// Threads starting and ending are announced to the libraries from memory as
// the system loader announces them to its own (TLS callbacks, then the entry
// point): the program's own TLS callback, which the system calls, passes the
// news on. That is where the runtime inside a library frees a finished
// thread's thread_local objects.
#include "classes/library.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "classes/pe_image.h"
#include "classes/pe_mapping.h"
#include "classes/pe_protections.h"
#include "foundation/utf16.h"

namespace zx {

using DllEntryF = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

struct MappedLibraryC {
    uint8_t* m_pBase = nullptr; // VirtualAlloc'd, size_of_image() bytes
    PeMappingC m_rMapping;
    std::vector<HMODULE> m_rDependencies; // loaded for the imports, released on close
    bool m_bFunctionTable = false;
    bool m_bAttached = false;             // process attach announced, detach owed
    MappedLibraryC* m_pNext = nullptr;    // in the list of libraries told of threads
};

namespace {

// The libraries told of threads. Plain data, so it is there before any
// constructor runs and after every destructor: threads come and go at any
// time. Changed under the exclusive lock, walked under the shared one.
SRWLOCK g_rThreadNewsLock = SRWLOCK_INIT;
MappedLibraryC* g_pThreadNews = nullptr;

// The system's text for an error code, without its line break.
std::string system_message(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD n = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (n > 0 && text)
        message = wide_to_utf8(std::wstring_view(text, n));
    if (text)
        ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

std::string module_path(HMODULE module)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return wide_to_utf8(std::wstring_view(buffer.data(), n));
        if (buffer.size() >= 32768) // the longest path Windows has
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool is_regular_file(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A file in the current folder, by its full path: a relative path would send
// LoadLibraryW through its own search.
std::wstring in_current_folder(const std::wstring& name)
{
    const DWORD n = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return {};
    std::wstring full(n, L'\0');
    const DWORD written = ::GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n)
        return {};
    full.resize(written);
    return full;
}

// Page protection for the PE_SECTION_* access bits.
DWORD page_protection(uint32_t access)
{
    const bool read = access & PE_SECTION_READ;
    const bool write = access & PE_SECTION_WRITE;
    if (access & PE_SECTION_EXECUTE)
        return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    return write ? PAGE_READWRITE : read ? PAGE_READONLY : PAGE_NOACCESS;
}

void run_tls_callbacks(const MappedLibraryC& m, DWORD reason)
{
    for (const uint64_t callback : m.m_rMapping.tls().m_rCallbacks)
        reinterpret_cast<PIMAGE_TLS_CALLBACK>(static_cast<uintptr_t>(callback))(m.m_pBase, reason, nullptr);
}

BOOL call_entry(const MappedLibraryC& m, DWORD reason)
{
    const uint64_t entry = m.m_rMapping.entry_point();
    if (!entry)
        return TRUE;
    return reinterpret_cast<DllEntryF>(static_cast<uintptr_t>(entry))(reinterpret_cast<HINSTANCE>(m.m_pBase),
                                                                       reason, nullptr);
}

void NTAPI announce_thread(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_ATTACH && reason != DLL_THREAD_DETACH)
        return;
    ::AcquireSRWLockShared(&g_rThreadNewsLock);
    for (const MappedLibraryC* m = g_pThreadNews; m; m = m->m_pNext) {
        run_tls_callbacks(*m, reason);
        call_entry(*m, reason);
    }
    ::ReleaseSRWLockShared(&g_rThreadNewsLock);
}

void start_thread_news(MappedLibraryC* m)
{
    ::AcquireSRWLockExclusive(&g_rThreadNewsLock);
    m->m_pNext = g_pThreadNews;
    g_pThreadNews = m;
    ::ReleaseSRWLockExclusive(&g_rThreadNewsLock);
}

// Waits for announcements in progress, so none reaches the library once it
// is being detached.
void stop_thread_news(MappedLibraryC* m)
{
    ::AcquireSRWLockExclusive(&g_rThreadNewsLock);
    for (MappedLibraryC** at = &g_pThreadNews; *at; at = &(*at)->m_pNext) {
        if (*at == m) {
            *at = m->m_pNext;
            break;
        }
    }
    ::ReleaseSRWLockExclusive(&g_rThreadNewsLock);
}

// Undoes whatever of the mapping was done: the library's own detach first,
// while everything it may use is still there. The TLS callbacks hear of it
// before the entry point, as on attach: the system loader's order both ways.
void release(MappedLibraryC* m)
{
    if (!m)
        return;
    if (m->m_bAttached) {
        stop_thread_news(m);
        run_tls_callbacks(*m, DLL_PROCESS_DETACH);
        call_entry(*m, DLL_PROCESS_DETACH);
    }
    if (m->m_bFunctionTable)
        ::RtlDeleteFunctionTable(
            reinterpret_cast<PRUNTIME_FUNCTION>(m->m_pBase + m->m_rMapping.exception_table_rva()));
    if (m->m_pBase)
        ::VirtualFree(m->m_pBase, 0, MEM_RELEASE);
    for (auto it = m->m_rDependencies.rbegin(); it != m->m_rDependencies.rend(); ++it)
        ::FreeLibrary(*it);
    delete m;
}

// Reserves and commits the image's memory, at its preferred base when free.
uint8_t* allocate_image(const PeImageC& image)
{
    const SIZE_T size = image.size_of_image();
    void* at = ::VirtualAlloc(reinterpret_cast<void*>(static_cast<uintptr_t>(image.image_base())), size,
                              MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!at)
        at = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    return static_cast<uint8_t*>(at);
}

// Gives each page the access of its sections and releases the pages only
// discardable sections use. False with the failing call's message.
bool protect_pages(const PeImageC& image, uint8_t* base, std::string& error)
{
    SYSTEM_INFO info {};
    ::GetSystemInfo(&info);
    for (const PeProtectionRunC& run : pe_page_protections(image, info.dwPageSize)) {
        void* at = base + run.m_u32Rva;
        DWORD old = 0;
        const bool ok = run.m_bDiscard ? ::VirtualFree(at, run.m_u32Size, MEM_DECOMMIT) != 0
                                       : ::VirtualProtect(at, run.m_u32Size, page_protection(run.m_u32Access), &old) != 0;
        if (!ok) {
            error = "cannot protect the pages at " + pe_hex(run.m_u32Rva) + ": " + system_message(::GetLastError());
            return false;
        }
    }
    return true;
}

} // namespace

// Between the runtime's first and last TLS callbacks, so the system calls it
// for every thread of the program.
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK zx_library_thread_news =
    announce_thread;

LibraryC::~LibraryC()
{
    close();
}

LibraryC::LibraryC(LibraryC&& other) noexcept
{
    *this = std::move(other);
}

LibraryC& LibraryC::operator=(LibraryC&& other) noexcept
{
    if (this != &other) {
        close();
        m_pHandle = other.m_pHandle;
        m_pMapped = other.m_pMapped;
        m_sPath = std::move(other.m_sPath);
        m_sLastError = std::move(other.m_sLastError);
        other.m_pHandle = nullptr;
        other.m_pMapped = nullptr;
        other.m_sPath.clear();
        other.m_sLastError.clear();
    }
    return *this;
}

void LibraryC::close()
{
    if (m_pMapped)
        release(m_pMapped);
    else if (m_pHandle)
        ::FreeLibrary(static_cast<HMODULE>(m_pHandle));
    m_pHandle = nullptr;
    m_pMapped = nullptr;
    m_sPath.clear();
}

void* LibraryC::symbol(const char* name) const
{
    if (!m_pHandle || !name)
        return nullptr;
    if (m_pMapped)
        return reinterpret_cast<void*>(static_cast<uintptr_t>(m_pMapped->m_rMapping.find_export(name)));
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(m_pHandle), name));
}

bool LibraryC::finish_open(void* handle, const std::string& requested)
{
    m_pHandle = handle;
    m_sPath = m_pMapped ? requested : module_path(static_cast<HMODULE>(handle));
    if (m_sPath.empty())
        m_sPath = requested;
    m_sLastError.clear();
    return true;
}

bool LibraryC::open_file(const std::string& path)
{
    close();
    if (path.empty()) {
        // LoadLibraryW("") fails, but says nothing useful about why.
        m_sLastError = "empty library name";
        return false;
    }
    std::wstring target = utf8_to_wide(path);
    if (target.empty()) {
        m_sLastError = "library name is not UTF-8: " + path;
        return false;
    }
    if (path.find_first_of("/\\:") == std::string::npos && is_regular_file(target)) {
        // A bare name means the current folder first, as the player's
        // libraries are looked for next to it.
        const std::wstring local = in_current_folder(target);
        if (!local.empty())
            target = local;
    }
    // A missing dependency must come back as an error, not as a dialog box.
    DWORD oldMode = 0;
    const bool modeSet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode) != 0;
    HMODULE handle = ::LoadLibraryW(target.c_str());
    const DWORD error = ::GetLastError();
    if (modeSet)
        ::SetThreadErrorMode(oldMode, nullptr);
    if (!handle) {
        m_sLastError = path + ": " + system_message(error);
        return false;
    }
    return finish_open(handle, wide_to_utf8(target));
}

bool LibraryC::open_memory(const void* image, size_t size, const char* nameForDebug)
{
    close();
    if (!image || size == 0) {
        m_sLastError = "empty library image";
        return false;
    }
    const std::string name = (nameForDebug && *nameForDebug) ? nameForDebug : "library";
    const auto* file = static_cast<const uint8_t*>(image);

    PeImageC parsed;
    if (!parsed.parse(file, size)) {
        m_sLastError = parsed.reason() + " (" + name + ")";
        return false;
    }
    auto* m = new MappedLibraryC;
    m->m_pBase = allocate_image(parsed);
    if (!m->m_pBase) {
        m_sLastError = "cannot reserve " + pe_hex(parsed.size_of_image()) +
                       " bytes: " + system_message(::GetLastError()) + " (" + name + ")";
        release(m);
        return false;
    }

    // Each library named by the imports is asked for once; one the system
    // cannot load leaves its symbols unresolved, which refuses the image.
    std::map<std::string, HMODULE> libraries;
    const PeImportResolverF resolve = [m, &libraries](const PeImportC& import) -> uint64_t {
        const std::string library(import.m_sLibrary);
        auto it = libraries.find(library);
        if (it == libraries.end()) {
            HMODULE module = ::LoadLibraryA(library.c_str());
            if (module)
                m->m_rDependencies.push_back(module);
            it = libraries.emplace(library, module).first;
        }
        if (!it->second)
            return 0;
        const FARPROC address =
            import.by_ordinal() ? ::GetProcAddress(it->second, MAKEINTRESOURCEA(import.m_u16Ordinal))
                                : ::GetProcAddress(it->second, std::string(import.m_sName).c_str());
        return reinterpret_cast<uintptr_t>(address);
    };
    DWORD oldMode = 0;
    const bool modeSet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode) != 0;
    const bool mapped = m->m_rMapping.map(parsed, file, size, m->m_pBase, parsed.size_of_image(),
                                          reinterpret_cast<uintptr_t>(m->m_pBase), resolve);
    if (modeSet)
        ::SetThreadErrorMode(oldMode, nullptr);
    if (!mapped) {
        m_sLastError = m->m_rMapping.reason() + " (" + name + ")";
        release(m);
        return false;
    }

    std::string error;
    if (!protect_pages(parsed, m->m_pBase, error)) {
        m_sLastError = error + " (" + name + ")";
        release(m);
        return false;
    }
    ::FlushInstructionCache(::GetCurrentProcess(), m->m_pBase, parsed.size_of_image());

    if (const DWORD count = m->m_rMapping.exception_table_count()) {
        auto* table = reinterpret_cast<PRUNTIME_FUNCTION>(m->m_pBase + m->m_rMapping.exception_table_rva());
        if (!::RtlAddFunctionTable(table, count, reinterpret_cast<DWORD64>(m->m_pBase))) {
            m_sLastError = "cannot register the unwind table (" + name + ")";
            release(m);
            return false;
        }
        m->m_bFunctionTable = true;
    }

    // As the system loader does: TLS callbacks before the entry point, and a
    // refusal by the entry point is answered with a detach.
    m->m_bAttached = true;
    run_tls_callbacks(*m, DLL_PROCESS_ATTACH);
    if (!call_entry(*m, DLL_PROCESS_ATTACH)) {
        m_sLastError = "the library's initialisation refused to load it (" + name + ")";
        release(m);
        return false;
    }
    start_thread_news(m);
    m_pMapped = m;
    return finish_open(m->m_pBase, "memory:" + name);
}

} // namespace zx
