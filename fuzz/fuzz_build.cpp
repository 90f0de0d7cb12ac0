// Fuzz target: arbitrary text given to `build` (no files read). Bad input
// must end in a JsonErrorC, never a crash. When the result loads, it must
// survive the round trip: dump it, build again, and get the same bytes.
// Raw bodies ("chunks", "hex") go through a class's own load, which accepts
// states that `build` refuses on purpose (two track keys at one time, a file
// the parameter's filter would not take); for input with raw content a
// refused rebuild is therefore not a failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/message_sink.h"
#include "toolkit/json/document_build.h"
#include "toolkit/json/document_dump.h"
#include "toolkit/json/json_reader.h"
#include "toolkit/json/json_writer.h"
#include "toolkit/session/tool_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zx::set_message_presenter([](const zx::MessageC&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zx::tools;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool raw = text.find("\"chunks\"") != std::string::npos || text.find("\"hex\"") != std::string::npos;
    BuildOptionsC options;
    options.m_bReadSources = false;
    ToolSessionC session;
    std::vector<uint8_t> first;
    try {
        first = build_document(session.registry(), text, options);
    } catch (const JsonErrorC&) {
        return 0;
    }
    try {
        session.load(first, "first");
    } catch (const ToolErrorC&) {
        return 0;
    }
    std::string json;
    try {
        json = write_json(dump_document(session.player(), first));
    } catch (const ToolErrorC&) {
        return 0;
    }
    ToolSessionC again;
    std::vector<uint8_t> second;
    try {
        second = build_document(again.registry(), json, options);
    } catch (const JsonErrorC& e) {
        if (raw)
            return 0;
        std::fprintf(stderr, "rebuilding the dump failed: %s\n", e.what());
        std::abort();
    }
    if (second != first) {
        std::fprintf(stderr, "rebuilding the dump gave other bytes\n");
        std::abort();
    }
    return 0;
}
