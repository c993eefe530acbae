// File attributes from the host's file system: a missing or unreachable path
// has none, a directory carries the directory bit, anything else reads as a
// plain file.
#include "HostWinApi.h"

#include <sys/stat.h>

DWORD GetFileAttributesA(LPCSTR fileName) {
    struct stat status {};
    if (fileName == nullptr || stat(fileName, &status) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
