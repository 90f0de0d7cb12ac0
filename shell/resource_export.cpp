/*
 * Copies whole files in binary mode, from embedded resource to disk and from disk to memory,
 * reporting any failure as false.
 */
#include "shell/resource_export.h"

#include <cstdio>

#include "resources/resources.h"

namespace zx {

bool export_resource(const char* type, const char* name, const std::string& folder, const char* fileName)
{
    const auto res = find_resource(type, name);
    if (!res)
        return false;
    // No separator is added, so a non-empty folder must already end in one.
    const std::string path = folder + fileName;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(res->m_pData, 1, res->m_uiSize, f) == res->m_uiSize;
    // Closing comes first even after a short write: it flushes buffered bytes, so a full disk may
    // show up only here.
    if (std::fclose(f) == 0 && ok)
        return true;
    // A cut-off library or document beside the program would be taken for
    // the real one by "/sd" and "/sm".
    std::remove(path.c_str());
    return false;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    // An empty file succeeds with out emptied; a failed read leaves out resized, its contents
    // incomplete.
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

} // namespace zx
