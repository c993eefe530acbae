// Host stand-in for files under wide names, on the host's own file system.
//
// A wide name is turned into the UTF-8 path of the host; a name that has no
// UTF-8 form (a lone surrogate) stops the test. What POSIX lacks is modelled
// here, no kinder than Windows:
//  - Share modes. Every open handle keeps its access and share mode, and an
//    open, a delete, a move or a replace that Windows would refuse for a
//    handle open on the same file fails with ERROR_SHARING_VIOLATION. A move
//    or a delete asks for delete access, as on Windows.
//  - The read-only, hidden, system and archive attributes, kept in an
//    extended attribute of the file itself, so they go wherever its name
//    goes. A file without one (made by other means than this stand-in) has
//    the archive bit alone, as a new file on Windows has. The host runs the
//    tests as root, whom POSIX lets write anything: read-only is enforced
//    here, not by the file's mode.
//  - CREATE_ALWAYS over an existing file that is hidden or system, unless
//    those attributes are asked for again, is refused with
//    ERROR_ACCESS_DENIED, as CreateFile's documentation says; so is any
//    write access to a read-only file.
//  - ReplaceFileW as its documentation describes it, its three documented
//    failures included (HostFiles.h).
// Calls and flags the program does not use, and errors of the host that have
// no Windows counterpart here, stop the test instead of being guessed at.
#include "HostFiles.h"

#include "HostHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void NotModelled(const char* call, const std::string& what) {
    std::fprintf(stderr, "host file stand-in: %s: %s is not modelled\n", call, what.c_str());
    std::abort();
}

// Delete access: what a delete, a move and a replace open the file with.
constexpr DWORD DeleteAccess = 0x00010000;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr char AttributesName[] = "user.ostrelle.attributes";

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// ---- names ----------------------------------------------------------------

// A name as the host's file system spells it: UTF-8, through the code-page
// stand-in's own conversion.
std::string HostPath(LPCWSTR name, const char* call) {
    if (name == nullptr)
        return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        NotModelled(call, "a name with a lone surrogate");
    std::string path(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, path.data(), n, nullptr, nullptr);
    path.pop_back(); // its NUL
    return path;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a path that the host could not find is not there: the file, or a
// folder on the way to it.
DWORD NotFound(const std::string& path) {
    struct stat folder {};
    return stat(FolderOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)
               ? ERROR_FILE_NOT_FOUND
               : ERROR_PATH_NOT_FOUND;
}

DWORD ErrorOf(int error, const std::string& path, const char* call) {
    switch (error) {
    case ENOENT:
        return NotFound(path);
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    }
    NotModelled(call, std::string("the host's error ") + std::strerror(error));
}

// ---- attributes -----------------------------------------------------------

DWORD StoredAttributes(const std::string& path) {
    DWORD attributes = 0;
    if (getxattr(path.c_str(), AttributesName, &attributes, sizeof attributes) !=
        static_cast<ssize_t>(sizeof attributes))
        return FILE_ATTRIBUTE_ARCHIVE;
    return attributes & KeptAttributes;
}

void StoreAttributes(const std::string& path, DWORD attributes, const char* call) {
    attributes &= KeptAttributes;
    if (attributes == FILE_ATTRIBUTE_ARCHIVE && StoredAttributes(path) == FILE_ATTRIBUTE_ARCHIVE)
        return; // what every file has; nothing to keep
    if (setxattr(path.c_str(), AttributesName, &attributes, sizeof attributes, 0) != 0)
        NotModelled(call, std::string("a file system that keeps no extended attributes (") +
                              std::strerror(errno) + ")");
}

// ---- open files and share modes -------------------------------------------

struct TFileId {
    dev_t device;
    ino_t inode;
    bool operator<(const TFileId& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

class HostFile;

struct TOpenFiles {
    std::mutex lock;
    std::multimap<TFileId, HostFile*> open;
};

TOpenFiles& OpenFiles() {
    static TOpenFiles* const files = new TOpenFiles;
    return *files;
}

class HostFile final : public HostHandle {
public:
    HostFile(int openFd, TFileId fileId, DWORD openAccess, DWORD openShare)
        : fd(openFd), id(fileId), access(openAccess), share(openShare) {
        std::lock_guard held(OpenFiles().lock);
        OpenFiles().open.emplace(id, this);
    }
    ~HostFile() override {
        {
            std::lock_guard held(OpenFiles().lock);
            auto [first, last] = OpenFiles().open.equal_range(id);
            for (auto it = first; it != last; ++it) {
                if (it->second == this) {
                    OpenFiles().open.erase(it);
                    break;
                }
            }
        }
        close(fd);
    }

    const int fd;
    const TFileId id;
    const DWORD access;
    const DWORD share;
};

// Whether an open with this access and share mode conflicts with a handle
// already open on the file: each must allow what the other does.
bool SharingConflict(const TFileId& id, DWORD access, DWORD share) {
    auto allows = [](DWORD shared, DWORD wanted) {
        return ((wanted & GENERIC_READ) == 0 || (shared & FILE_SHARE_READ) != 0) &&
               ((wanted & GENERIC_WRITE) == 0 || (shared & FILE_SHARE_WRITE) != 0) &&
               ((wanted & DeleteAccess) == 0 || (shared & FILE_SHARE_DELETE) != 0);
    };
    std::lock_guard held(OpenFiles().lock);
    auto [first, last] = OpenFiles().open.equal_range(id);
    for (auto it = first; it != last; ++it) {
        const HostFile& other = *it->second;
        if (!allows(other.share, access) || !allows(share, other.access))
            return true;
    }
    return false;
}

HostFile* FileOf(HANDLE handle, const char* call) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* file = dynamic_cast<HostFile*>(HostObjectOf(handle, call));
    if (file == nullptr)
        NotModelled(call, "a handle that is no file");
    return file;
}

// ---- faults ---------------------------------------------------------------

struct TFaults {
    std::mutex lock;
    std::map<THostFileCall, std::deque<DWORD>> pending;
    THostReplacedAttributes replacedAttributes = THostReplacedAttributes::Replaced;
};

TFaults& Faults() {
    static TFaults* const faults = new TFaults;
    return *faults;
}

// The error the next call of `call` is to fail with, or 0.
DWORD TakeFault(THostFileCall call) {
    std::lock_guard held(Faults().lock);
    auto& pending = Faults().pending[call];
    if (pending.empty())
        return 0;
    const DWORD error = pending.front();
    pending.pop_front();
    return error;
}

// What a path names, for the calls that take a name.
struct TFound {
    bool exists = false;
    bool directory = false;
    TFileId id{};
    DWORD error = 0; // when it does not exist: why
};

TFound Find(const std::string& path, const char* call) {
    TFound found;
    struct stat status {};
    if (path.empty()) {
        found.error = ERROR_PATH_NOT_FOUND;
        return found;
    }
    if (stat(path.c_str(), &status) != 0) {
        found.error = ErrorOf(errno, path, call);
        return found;
    }
    found.exists = true;
    found.directory = S_ISDIR(status.st_mode);
    found.id = TFileId{status.st_dev, status.st_ino};
    return found;
}

// Makes a rename, or a file's new content, reach the disk before the call
// returns, as a write-through move does.
void SyncFolder(const std::string& path) {
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

int OpenFlags(DWORD access) {
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    return (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
}

} // namespace

void HostFailFileCall(THostFileCall call, DWORD error) {
    std::lock_guard held(Faults().lock);
    Faults().pending[call].push_back(error);
}

void HostClearFileFaults() {
    std::lock_guard held(Faults().lock);
    Faults().pending.clear();
}

void HostReplaceFileAttributes(THostReplacedAttributes kept) {
    std::lock_guard held(Faults().lock);
    Faults().replacedAttributes = kept;
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    constexpr const char* call = "CreateFileW";
    if (access == 0 || (access & ~(GENERIC_READ | GENERIC_WRITE)) != 0)
        NotModelled(call, "access other than reading and writing");
    if (security != nullptr || templateFile != nullptr)
        NotModelled(call, "security attributes or a template file");
    if ((flagsAndAttributes & ~(KeptAttributes | FILE_ATTRIBUTE_NORMAL)) != 0)
        NotModelled(call, "a flag or attribute beyond read-only, hidden, system and archive");
    if (disposition != CREATE_NEW && disposition != CREATE_ALWAYS && disposition != OPEN_EXISTING)
        NotModelled(call, "that creation disposition");
    if ((share & ~ShareAll) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (disposition != OPEN_EXISTING) {
        if (const DWORD error = TakeFault(THostFileCall::CreateFile)) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    const std::string path = HostPath(fileName, call);
    const TFound found = Find(path, call);
    const DWORD asked = flagsAndAttributes & KeptAttributes;
    auto refuse = [](DWORD error) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    };

    int fd = -1;
    DWORD lastError = 0;
    if (found.exists) {
        if (found.directory)
            return refuse(ERROR_ACCESS_DENIED);
        if (disposition == CREATE_NEW)
            return refuse(ERROR_FILE_EXISTS);
        const DWORD existing = StoredAttributes(path);
        const bool overwrite = disposition == CREATE_ALWAYS;
        if ((existing & FILE_ATTRIBUTE_READONLY) != 0 &&
            ((access & GENERIC_WRITE) != 0 || overwrite))
            return refuse(ERROR_ACCESS_DENIED);
        // "If CREATE_ALWAYS and FILE_ATTRIBUTE_NORMAL are specified, CreateFile
        // fails [...] if the file exists and has the FILE_ATTRIBUTE_HIDDEN or
        // FILE_ATTRIBUTE_SYSTEM attribute."
        if (overwrite && (existing & ~asked & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
            return refuse(ERROR_ACCESS_DENIED);
        if (SharingConflict(found.id, access | (overwrite ? GENERIC_WRITE : 0), share))
            return refuse(ERROR_SHARING_VIOLATION);
        fd = open(path.c_str(), OpenFlags(access) | (overwrite ? O_TRUNC : 0));
        if (fd < 0)
            return refuse(ErrorOf(errno, path, call));
        if (overwrite) {
            StoreAttributes(path, asked | FILE_ATTRIBUTE_ARCHIVE, call);
            lastError = ERROR_ALREADY_EXISTS;
        }
    } else {
        if (found.error != ERROR_FILE_NOT_FOUND || disposition == OPEN_EXISTING)
            return refuse(found.error);
        fd = open(path.c_str(), OpenFlags(access) | O_CREAT | O_EXCL, 0666);
        if (fd < 0)
            return refuse(ErrorOf(errno, path, call));
        StoreAttributes(path, asked | FILE_ATTRIBUTE_ARCHIVE, call);
    }
    struct stat status {};
    fstat(fd, &status);
    HANDLE handle =
        HostOpenHandle(new HostFile(fd, TFileId{status.st_dev, status.st_ino}, access, share));
    SetLastError(lastError);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    constexpr const char* call = "ReadFile";
    if (overlapped != nullptr)
        NotModelled(call, "overlapped reading");
    if (read != nullptr)
        *read = 0;
    HostFile* const open = FileOf(file, call);
    if (open == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if ((open->access & GENERIC_READ) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    ssize_t got;
    do
        got = ::read(open->fd, buffer, size);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        NotModelled(call, std::string("the host's error ") + std::strerror(errno));
    if (read != nullptr)
        *read = static_cast<DWORD>(got);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    constexpr const char* call = "WriteFile";
    if (overlapped != nullptr)
        NotModelled(call, "overlapped writing");
    if (written != nullptr)
        *written = 0;
    HostFile* const open = FileOf(file, call);
    if (open == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if ((open->access & GENERIC_WRITE) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    const DWORD fault = TakeFault(THostFileCall::WriteFile);
    // A disk that fills up takes what fits first.
    DWORD left = fault != 0 ? size / 2 : size;
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (left > 0) {
        const ssize_t put = write(open->fd, bytes + done, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            if (errno == ENOSPC)
                return Fail(ERROR_DISK_FULL);
            NotModelled(call, std::string("the host's error ") + std::strerror(errno));
        }
        done += static_cast<DWORD>(put);
        left -= static_cast<DWORD>(put);
    }
    if (fault != 0)
        return Fail(fault);
    if (written != nullptr)
        *written = done;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    constexpr const char* call = "FlushFileBuffers";
    HostFile* const open = FileOf(file, call);
    if (open == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if ((open->access & GENERIC_WRITE) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    if (const DWORD error = TakeFault(THostFileCall::FlushFileBuffers))
        return Fail(error);
    if (fsync(open->fd) != 0)
        NotModelled(call, std::string("the host's error ") + std::strerror(errno));
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    const std::string path = HostPath(fileName, "GetFileAttributesW");
    const TFound found = Find(path, "GetFileAttributesW");
    if (!found.exists) {
        SetLastError(found.error);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (found.directory)
        return FILE_ATTRIBUTE_DIRECTORY;
    const DWORD attributes = StoredAttributes(path);
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
    constexpr const char* call = "SetFileAttributesW";
    if ((attributes & ~(KeptAttributes | FILE_ATTRIBUTE_NORMAL)) != 0)
        NotModelled(call, "an attribute beyond read-only, hidden, system and archive");
    const std::string path = HostPath(fileName, call);
    const TFound found = Find(path, call);
    if (!found.exists)
        return Fail(found.error);
    if (found.directory)
        NotModelled(call, "the attributes of a folder");
    StoreAttributes(path, attributes, call);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    constexpr const char* call = "DeleteFileW";
    if (const DWORD error = TakeFault(THostFileCall::DeleteFile))
        return Fail(error);
    const std::string path = HostPath(fileName, call);
    const TFound found = Find(path, call);
    if (!found.exists)
        return Fail(found.error);
    if (found.directory || (StoredAttributes(path) & FILE_ATTRIBUTE_READONLY) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    if (SharingConflict(found.id, DeleteAccess, ShareAll))
        return Fail(ERROR_SHARING_VIOLATION);
    if (unlink(path.c_str()) != 0)
        return Fail(ErrorOf(errno, path, call));
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security) {
    constexpr const char* call = "CreateDirectoryW";
    if (security != nullptr)
        NotModelled(call, "security attributes");
    const std::string path = HostPath(pathName, call);
    if (path.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (mkdir(path.c_str(), 0777) != 0)
        return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorOf(errno, path, call));
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    constexpr const char* call = "MoveFileExW";
    if ((flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0)
        NotModelled(call, "a flag beyond MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH");
    if (const DWORD error = TakeFault(THostFileCall::MoveFileEx))
        return Fail(error);
    const std::string from = HostPath(existing, call);
    const std::string to = HostPath(newName, call);
    const TFound source = Find(from, call);
    if (!source.exists)
        return Fail(source.error);
    if (source.directory)
        NotModelled(call, "moving a folder");
    if (SharingConflict(source.id, DeleteAccess, ShareAll))
        return Fail(ERROR_SHARING_VIOLATION);
    const TFound target = Find(to, call);
    if (target.exists) {
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
            return Fail(ERROR_ALREADY_EXISTS);
        if (target.directory || (StoredAttributes(to) & FILE_ATTRIBUTE_READONLY) != 0)
            return Fail(ERROR_ACCESS_DENIED);
        if (SharingConflict(target.id, DeleteAccess, ShareAll))
            return Fail(ERROR_SHARING_VIOLATION);
    } else if (target.error != ERROR_FILE_NOT_FOUND) {
        return Fail(target.error);
    }
    if (rename(from.c_str(), to.c_str()) != 0)
        return Fail(ErrorOf(errno, to, call));
    if ((flags & MOVEFILE_WRITE_THROUGH) != 0)
        SyncFolder(to);
    return TRUE;
}

BOOL ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                  LPVOID exclude, LPVOID reserved) {
    constexpr const char* call = "ReplaceFileW";
    if ((flags & ~(REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS)) != 0)
        NotModelled(call, "a flag beyond the two IGNORE flags (REPLACEFILE_WRITE_THROUGH, the "
                          "documentation says, is not supported)");
    if (exclude != nullptr || reserved != nullptr || replaced == nullptr || replacement == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::string target = HostPath(replaced, call);
    const std::string source = HostPath(replacement, call);
    const std::string saved = HostPath(backup, call);
    const TFound old = Find(target, call);
    if (!old.exists)
        return Fail(old.error);
    const TFound fresh = Find(source, call);
    if (!fresh.exists)
        return Fail(fresh.error);
    if (old.directory || fresh.directory)
        return Fail(ERROR_ACCESS_DENIED);
    // The replaced file must be open to writing ("The caller must have write
    // access to the file to be replaced"): a read-only one is refused.
    if ((StoredAttributes(target) & FILE_ATTRIBUTE_READONLY) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    // It opens the replaced file for reading and deleting, sharing all, and
    // the replacement for reading, writing and deleting, sharing nothing.
    if (SharingConflict(old.id, GENERIC_READ | DeleteAccess, ShareAll) ||
        SharingConflict(fresh.id, GENERIC_READ | GENERIC_WRITE | DeleteAccess, 0))
        return Fail(ERROR_SHARING_VIOLATION);
    if (!saved.empty()) {
        const TFound previous = Find(saved, call);
        if (previous.exists &&
            (previous.directory || (StoredAttributes(saved) & FILE_ATTRIBUTE_READONLY) != 0))
            return Fail(ERROR_ACCESS_DENIED);
        if (previous.exists && SharingConflict(previous.id, DeleteAccess, ShareAll))
            return Fail(ERROR_SHARING_VIOLATION);
    }

    THostReplacedAttributes kept;
    {
        std::lock_guard held(Faults().lock);
        kept = Faults().replacedAttributes;
    }
    auto inherit = [&] {
        if (kept == THostReplacedAttributes::Replaced)
            StoreAttributes(source, StoredAttributes(target), call);
    };
    // The replaced file out of the way: to the backup's name, or, with none,
    // to a name of the system's choosing in the same folder.
    auto moveAside = [&]() -> bool {
        const std::string aside = !saved.empty() ? saved : target + ".rf-aside";
        return rename(target.c_str(), aside.c_str()) == 0;
    };

    switch (const DWORD error = TakeFault(THostFileCall::ReplaceFile)) {
    case 0:
        break;
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        // With a backup both keep their names; without one "the replaced file
        // no longer exists and the replacement file exists under its
        // original name".
        if (saved.empty())
            unlink(target.c_str());
        return Fail(error);
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        // "The replacement file still exists under its original name;
        // however, it has inherited the file streams and attributes from the
        // file it is replacing. The file to be replaced still exists with a
        // different name": the backup's, if one was given.
        inherit();
        moveAside();
        return Fail(error);
    default:
        // ERROR_UNABLE_TO_REMOVE_REPLACED and any other: both keep their names.
        return Fail(error);
    }

    inherit();
    if (!saved.empty() && !moveAside())
        return Fail(ErrorOf(errno, saved, call));
    if (rename(source.c_str(), target.c_str()) != 0)
        return Fail(ErrorOf(errno, target, call));
    return TRUE;
}

namespace {

struct TSystemMessage {
    DWORD code;
    const char16_t* text;
};

// The system's English texts for the codes this stand-in gives.
constexpr TSystemMessage SystemMessages[] = {
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device.\r\n"},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long.\r\n"},
    {ERROR_UNABLE_TO_REMOVE_REPLACED, u"Unable to remove the file to be replaced.\r\n"},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT,
     u"Unable to move the replacement file to the file to be replaced. The file to be replaced "
     u"has retained its original name.\r\n"},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
     u"Unable to move the replacement file to the file to be replaced. The file to be replaced "
     u"has been renamed using the backup name.\r\n"},
};

} // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* arguments) {
    constexpr DWORD Asked =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (flags != Asked || source != nullptr || languageId != 0 || size != 0 || arguments != nullptr)
        NotModelled("FormatMessageW", "a call other than for a system message, allocated, in "
                                      "the user's language, without inserts");
    for (const TSystemMessage& message : SystemMessages) {
        if (message.code != messageId)
            continue;
        const std::u16string text(message.text);
        auto* copy = static_cast<WCHAR*>(std::malloc((text.size() + 1) * sizeof(WCHAR)));
        if (copy == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::copy(text.begin(), text.end(), copy);
        copy[text.size()] = 0;
        *reinterpret_cast<WCHAR**>(buffer) = copy;
        return static_cast<DWORD>(text.size());
    }
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}

HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}
