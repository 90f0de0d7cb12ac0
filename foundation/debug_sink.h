// Debug sink: developer texts ("Loading plugin %s...\n", "Device Create\n",
// sound trace lines). Silent by default; ZORBANEX_DEBUG=1 sends them to
// standard error; a debugger watching the process sees them where the
// platform has such a channel (debugger_output.h); tests capture them with
// DebugCaptureC. Thread-safe, since
// the sound library's threads may report too.
#pragma once

#include <string>

namespace zx {

// Sends one text as it is (no newline added).
void debug_output(const std::string& text);

// printf-style convenience, formatted into a buffer of at most 255 characters
// as the system's own debug texts are.
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Captures every debug text while alive (nesting restores the outer capture).
class DebugCaptureC {
public:
    DebugCaptureC();
    ~DebugCaptureC();
    DebugCaptureC(const DebugCaptureC&) = delete;
    DebugCaptureC& operator=(const DebugCaptureC&) = delete;

    std::string text() const;
    void clear();

private:
    friend void debug_output(const std::string&);
    std::string m_sText;
    DebugCaptureC* m_pPrevious = nullptr;
};

} // namespace zx
