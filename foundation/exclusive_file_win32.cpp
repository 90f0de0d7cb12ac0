// Windows back end of open_exclusive: _wopen with _O_CREAT | _O_EXCL on the
// wide name, then a stream on the descriptor.
#include "foundation/exclusive_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "foundation/utf16.h"

namespace zx {

std::FILE* open_exclusive(const std::string& utf8Path)
{
    const int fd = _wopen(utf8_to_wide(utf8Path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file)
        _close(fd);
    return file;
}

} // namespace zx
