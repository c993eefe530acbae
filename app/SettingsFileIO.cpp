// How the file is read and saved
//
// Reading admits other readers only, so a file that another program holds
// open for writing cannot be loaded.
//
// Saving never leaves the file half-written. The new text goes into a file
// beside it, "NAME.new", opened for nobody else; it is written, flushed to
// the disk and closed, and only then takes the old file's place in one step:
// ReplaceFileW where the file exists, MoveFileExW (replacing, written
// through) where there is none yet. A crash, a power cut or a full disk at
// any point leaves the old file or the new one, whole.
//
// ReplaceFileW is given a backup name, "NAME.old", for what its failures
// leave (its documentation): without a backup, ERROR_UNABLE_TO_MOVE_REPLACEMENT
// leaves no file under the name at all, and ERROR_UNABLE_TO_MOVE_REPLACEMENT_2
// leaves the old file under a name the system chose. With one, the first
// leaves both files where they were, and the second leaves the old file under
// the backup's name, from where it is moved back. After a failure the new
// file is removed; after a success, the backup.
//
// Attributes. ReplaceFileW's documentation lists what the replaced file
// passes on without naming the hidden and system attributes (only its
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 text speaks of "attributes" inherited);
// Wine's keeps the new file's own. The new file is therefore made with the
// old one's hidden and system attributes, and keeps them either way.
// (Opened in place with CREATE_ALWAYS and no such attributes, as it once was,
// a hidden or system file is refused with "Access is denied".) A read-only
// file, and a folder, are refused before anything is written, with the error
// that opening them for writing gives.
#include "SettingsFileIO.h"

#include "FileError.h"
#include "UniqueHandle.h"
#include "WinApi.h"

#include <utility>

namespace {

// The system's reason in its own words, in UTF-8 like the whole message.
std::string SystemMessage(DWORD error) {
    WCHAR* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string message = length != 0 ? Utf8Text(WideString(buffer, length)) : std::string();
    LocalFree(buffer);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty())
        message = "System error " + std::to_string(error);
    return message;
}

// The error names the settings file, whichever file of the save failed.
[[noreturn]] void Fail(const char* what, const WideString& fileName, DWORD error) {
    throw EFileError(std::string(what) + " file \"" + Utf8Text(fileName) + "\". " +
                     SystemMessage(error) + ".");
}

[[noreturn]] void FailWithLastError(const char* what, const WideString& fileName) {
    Fail(what, fileName, GetLastError());
}

// CreateFileW fails with INVALID_HANDLE_VALUE, not null: that is no file.
UniqueHandle OwnedFile(HANDLE file) {
    return UniqueHandle(file != INVALID_HANDLE_VALUE ? file : nullptr);
}

bool Exists(const WideString& fileName) {
    return GetFileAttributesW(fileName.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file the new text is written to, removed again unless it has taken the
// settings file's place.
class TNewFile {
public:
    explicit TNewFile(WideString name) : name_(std::move(name)) {}
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;
    ~TNewFile() {
        if (!placed_)
            DeleteFileW(name_.c_str());
    }
    const WideString& Name() const { return name_; }
    void Placed() { placed_ = true; }

private:
    const WideString name_;
    bool placed_ = false;
};

void WriteAll(HANDLE file, std::string_view text, const WideString& fileName) {
    while (!text.empty()) {
        constexpr std::size_t LargestWrite = 1u << 30;
        DWORD put = 0;
        const auto size =
            static_cast<DWORD>(text.size() < LargestWrite ? text.size() : LargestWrite);
        if (!WriteFile(file, text.data(), size, &put, nullptr))
            FailWithLastError("Cannot write", fileName);
        text.remove_prefix(put);
    }
    if (!FlushFileBuffers(file))
        FailWithLastError("Cannot write", fileName);
}

// After a failed replace the settings file is where it was, or, after
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 (or anything the documentation does not
// foresee), under the backup's name: it goes back. A backup beside the
// settings file holds nothing the file does not.
void PutBackOldFile(const WideString& fileName, const WideString& backup) {
    if (!Exists(fileName) && Exists(backup))
        MoveFileExW(backup.c_str(), fileName.c_str(), MOVEFILE_WRITE_THROUGH);
    else
        DeleteFileW(backup.c_str());
}

} // namespace

std::string LoadSettingsText(const WideString& fileName) {
    const UniqueHandle file =
        OwnedFile(CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        FailWithLastError("Cannot open", fileName);
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
            FailWithLastError("Cannot read", fileName);
        if (got == 0)
            return text;
        text.append(buffer, got);
    }
}

void SaveSettingsText(const WideString& fileName, std::string_view text) {
    const DWORD existing = GetFileAttributesW(fileName.c_str());
    const bool exists = existing != INVALID_FILE_ATTRIBUTES;
    if (exists && (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        Fail("Cannot create", fileName, ERROR_ACCESS_DENIED);
    const DWORD kept = exists ? existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) : 0;

    TNewFile newFile(fileName + WideAscii(".new"));
    // One a crash left behind may be hidden from an earlier save: made anew
    // over it without those attributes, it would be refused every time.
    DeleteFileW(newFile.Name().c_str());
    {
        const UniqueHandle file =
            OwnedFile(CreateFileW(newFile.Name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            FailWithLastError("Cannot create", fileName);
        WriteAll(file.get(), text, fileName);
    }

    if (!exists) {
        if (!MoveFileExW(newFile.Name().c_str(), fileName.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            FailWithLastError("Cannot create", fileName);
        newFile.Placed();
        return;
    }
    const WideString backup = fileName + WideAscii(".old");
    if (!ReplaceFileW(fileName.c_str(), newFile.Name().c_str(), backup.c_str(), 0, nullptr,
                      nullptr)) {
        const DWORD error = GetLastError();
        PutBackOldFile(fileName, backup);
        Fail("Cannot create", fileName, error);
    }
    newFile.Placed();
    DeleteFileW(backup.c_str());
}
