// A new file opened for writing in binary mode, made only when nothing of
// that name is there (not even a link), so that a write can never land in
// someone else's file. Null with errno set (EEXIST: the name is taken) on
// failure. One back end per platform: the C runtime of Windows knows no
// "x" mode. Any thread.
#pragma once

#include <cstdio>
#include <string>

namespace zx {

std::FILE* open_exclusive(const std::string& utf8Path);

} // namespace zx
