/*
 * Passes each developer text, under one lock, to the innermost live capture, to standard error
 * when the environment asks for it, and to the platform's debugger channel.
 */
#include "foundation/debug_sink.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/debugger_output.h"

namespace zx {

namespace {
std::mutex g_rMutex;
DebugCaptureC* g_pCapture = nullptr;

bool debug_to_stderr()
{
    // The environment is read once, at the first text; later changes have no effect.
    static const bool s_bOn = [] {
        const char* v = std::getenv("ZORBANEX_DEBUG");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return s_bOn;
}
} // namespace

void debug_output(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_rMutex);
    if (g_pCapture)
        g_pCapture->m_sText += text;
    if (debug_to_stderr())
        std::fputs(text.c_str(), stderr);
    // Runs with the lock held, so a back end must not call `debug_output`: the mutex is not
    // recursive.
    debugger_output(text);
}

void debug_printf(const char* format, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    debug_output(buf);
}

DebugCaptureC::DebugCaptureC()
{
    std::lock_guard<std::mutex> lock(g_rMutex);
    m_pPrevious = g_pCapture;
    g_pCapture = this;
}

// Captures must end in reverse order of their start, or the pointer could name a destroyed one.
DebugCaptureC::~DebugCaptureC()
{
    std::lock_guard<std::mutex> lock(g_rMutex);
    g_pCapture = m_pPrevious;
}

std::string DebugCaptureC::text() const
{
    std::lock_guard<std::mutex> lock(g_rMutex);
    return m_sText;
}

void DebugCaptureC::clear()
{
    std::lock_guard<std::mutex> lock(g_rMutex);
    m_sText.clear();
}

} // namespace zx
