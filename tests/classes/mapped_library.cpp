// A Windows library for the in-memory loader's tests, built with the
// toolchain's own runtime linked in: static constructors, a C++ exception
// thrown and caught inside, a thread_local counter, a TLS callback and a
// DllMain whose calls (process and thread news) the host can read. Built with
// ZX_REFUSE_ATTACH its DllMain refuses to load.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Announcements in the order they came: "t" TLS callback, "d" DllMain;
// upper case for process attach, lower case for process detach.
char g_aEvents[16] = {};
// Where detach announcements are copied: the library's own memory is gone
// once it is closed.
char* g_pDetachLog = nullptr;

void note(char event)
{
    const size_t n = std::strlen(g_aEvents);
    if (n + 1 < sizeof(g_aEvents))
        g_aEvents[n] = event;
    if (g_pDetachLog) {
        const size_t m = std::strlen(g_pDetachLog);
        if (m < 7)
            g_pDetachLog[m] = event;
    }
}

void NTAPI on_tls(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        note('T');
    else if (reason == DLL_PROCESS_DETACH)
        note('t');
}

// A dynamic initialiser: runs only if the runtime's start-up ran.
const std::string g_sGreeting = std::string("mapped") + " library";

// The last thread each announcement came for, and how many thread_local
// objects were destroyed as their threads ended.
DWORD g_uThreadAttached = 0;
DWORD g_uThreadDetached = 0;
int g_i32ThreadLocalsDestroyed = 0;

struct CallCountC {
    int m_i32Calls = 0;
    ~CallCountC() { ++g_i32ThreadLocalsDestroyed; }
};
thread_local CallCountC t_rCalls;

struct DepthError : std::runtime_error {
    int m_i32Depth;
    explicit DepthError(int depth) : std::runtime_error("too deep"), m_i32Depth(depth) {}
};

// Deep enough that the unwinder walks several frames of the library.
__attribute__((noinline)) int descend(int depth, int limit)
{
    if (depth == limit)
        throw DepthError(depth);
    return descend(depth + 1, limit) + 1;
}

} // namespace

// In the loader's list of TLS callbacks, before the runtime's own.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK zx_mapped_tls_callback = on_tls;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        note('D');
#if defined(ZX_REFUSE_ATTACH)
        return FALSE;
#endif
    } else if (reason == DLL_PROCESS_DETACH) {
        note('d');
    } else if (reason == DLL_THREAD_ATTACH) {
        g_uThreadAttached = ::GetCurrentThreadId();
    } else if (reason == DLL_THREAD_DETACH) {
        g_uThreadDetached = ::GetCurrentThreadId();
    }
    return TRUE;
}

extern "C" __declspec(dllexport) int zx_mapped_add(int a, int b)
{
    return a + b;
}

extern "C" __declspec(dllexport) const char* zx_mapped_events()
{
    return g_aEvents;
}

extern "C" __declspec(dllexport) void zx_mapped_log_detach(char* log)
{
    g_pDetachLog = log;
}

extern "C" __declspec(dllexport) const char* zx_mapped_greeting()
{
    return g_sGreeting.c_str();
}

// Calls made on the calling thread, this one included.
extern "C" __declspec(dllexport) int zx_mapped_count()
{
    return ++t_rCalls.m_i32Calls;
}

// 0: the thread last announced as started, 1: as ended, 2: thread_local
// objects destroyed.
extern "C" __declspec(dllexport) DWORD zx_mapped_thread_news(int what)
{
    return what == 0 ? g_uThreadAttached : what == 1 ? g_uThreadDetached : DWORD(g_i32ThreadLocalsDestroyed);
}

// Throws from `limit` frames down and catches by base class; the depth the
// exception carries, plus the length of its text, or -1 if nothing came.
extern "C" __declspec(dllexport) int zx_mapped_throw_and_catch(int limit)
{
    try {
        descend(0, limit);
    } catch (const std::runtime_error& e) {
        const auto* deep = dynamic_cast<const DepthError*>(&e);
        return deep ? deep->m_i32Depth * 100 + static_cast<int>(std::strlen(e.what())) : -2;
    }
    return -1;
}

extern "C" __declspec(dllexport) DWORD zx_mapped_thread_id()
{
    return ::GetCurrentThreadId();
}
