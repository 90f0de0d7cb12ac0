// Looks up resources in its own executable and prints, for each TYPE NAME
// pair on the command line, "TYPE/NAME: SIZE bytes, fnv1a HASH" or
// "TYPE/NAME: missing (why)". Exit code 0 when all were found, else 1. On
// Windows each lookup is also put to the system's own resource calls, and a
// line "TYPE/NAME: FindResourceW disagrees" (exit code 1) follows when they
// hand out other bytes or find what the program did not.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "resources/resources.h"

#ifdef _WIN32
#include <windows.h>

#include "foundation/utf16.h"
#include "resources/pe_resource_tree.h"
#endif

namespace {

uint32_t fnv1a(const uint8_t* data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

#ifdef _WIN32
// What FindResourceW, LoadResource and SizeofResource hand out for the
// type and name as the program's own lookup reads them.
std::optional<zx::ResourceDataC> system_lookup(const char* type, const char* name)
{
    const auto t = zx::pe_resource_id(type, true);
    const auto n = zx::pe_resource_id(name, false);
    if (!t || !n)
        return std::nullopt;
    const std::wstring typeText(t->m_sName.begin(), t->m_sName.end());
    const std::wstring nameText(n->m_sName.begin(), n->m_sName.end());
    HRSRC found = FindResourceW(nullptr, n->named() ? nameText.c_str() : MAKEINTRESOURCEW(n->m_u16Id),
                                t->named() ? typeText.c_str() : MAKEINTRESOURCEW(t->m_u16Id));
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    if (!loaded)
        return std::nullopt;
    return zx::ResourceDataC{static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}
#endif

} // namespace

int main(int argc, char** argv)
{
    int result = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto found = zx::find_resource(argv[i], argv[i + 1]);
        if (found) {
            std::printf("%s/%s: %zu bytes, fnv1a %08" PRIx32 "\n", argv[i], argv[i + 1], found->m_uiSize,
                        fnv1a(found->m_pData, found->m_uiSize));
        } else {
            const zx::ResourceFileC& program = zx::program_resources();
            const std::string& why = program.is_open() ? program.resources_error() : program.error();
            std::printf("%s/%s: missing (%s)\n", argv[i], argv[i + 1], why.empty() ? "no such resource" : why.c_str());
            result = 1;
        }
#ifdef _WIN32
        const auto system = system_lookup(argv[i], argv[i + 1]);
        if (system.has_value() != found.has_value() ||
            (found && (system->m_pData != found->m_pData || system->m_uiSize != found->m_uiSize))) {
            std::printf("%s/%s: FindResourceW disagrees\n", argv[i], argv[i + 1]);
            result = 1;
        }
#endif
    }
    return result;
}
