// POSIX back end of open_exclusive: C11's "x" mode (O_CREAT | O_EXCL).
#include "foundation/exclusive_file.h"

namespace zx {

std::FILE* open_exclusive(const std::string& utf8Path) { return std::fopen(utf8Path.c_str(), "wbx"); }

} // namespace zx
