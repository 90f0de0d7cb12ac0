// Fixtures for the toolbox tests: a session with the built-in classes whose
// messages are recorded, building and dumping through the library, running
// the `zorbanex` program itself, a document made in code with the engine's
// classes and the document writer (no toolbox code involved), and a small
// JPEG made with libjpeg-turbo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_path.h"
#include "foundation/message_sink.h"
#include "toolkit/session/tool_session.h"

namespace zxtools {

using BytesT = std::vector<uint8_t>;

// The session's registry when the "JPG Image " class is registered.
bool jpg_registered(zx::tools::ToolSessionC& session);

// build_document with a fresh session; the base folder is the scratch one.
BytesT build(const std::string& json);
// dump_document of bytes the engine accepts (with stand-ins for classes
// that are not available), as JSON text.
std::string dump(const BytesT& bytes);

// A document with every class that exists (the "JPG Image " importable when
// it is registered): comment, editor data, music, device, a folder, a
// nested scene used by a Scene Effect with an animated file track, a "Scene
// to Image", R-Odava with animated and labelled parameters, markers and an
// unknown top-level chunk. Made with the engine's classes and saved through
// the memory writer.
BytesT document_made_in_code();

// A 16 x 8 RGB JPEG.
BytesT small_jpeg();
std::string base64(const BytesT& bytes);

// This test process's scratch folder (removed at exit).
const std::filesystem::path& scratch();
void write_file(const std::filesystem::path& path, const BytesT& bytes);
void write_text(const std::filesystem::path& path, const std::string& text);
BytesT read_file(const std::filesystem::path& path);

struct RunC {
    int m_iExitCode = -1;
    // Standard output and error as text, lines ending in "\n" as on Linux:
    // on Windows text streams end them in "\r\n".
    std::string m_sOut;
    std::string m_sErr;
    // Standard output exactly as written, for data (`-o -`).
    std::string m_sOutBytes;
};
// Variables set (a value) or removed (no value) for one run of a program.
using EnvironmentT = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Runs the built `zorbanex` with the arguments, in the scratch folder, with
// the environment changes; `program` replaces the built program's path;
// standard input is the scratch folder's file `input`, else empty. Its
// messages stay on standard error (ZORBANEX_MESSAGES=stderr, unless the
// changes say otherwise): started without a terminal, `play` takes itself
// for a desktop start wherever there is a display, as on Windows always, and
// would wait on message boxes.
RunC run_tool(const std::vector<std::string>& args, const EnvironmentT& environment = {},
              const std::string& program = "", const std::string& input = "");
// The build folder, where the built effect library lies. Absolute with its
// drive, as programs started elsewhere read it.
std::filesystem::path binary_dir();
// The built `zorbanex` program, with the sound library beside it.
std::filesystem::path tool_program();
std::filesystem::path effect_library();
std::filesystem::path sound_library();

} // namespace zxtools
