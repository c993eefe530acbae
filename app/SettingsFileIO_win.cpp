// The share modes matter here: reading admits other readers only, so a file
// that another program holds open for writing cannot be loaded; writing admits
// nobody until the file is complete.
#include "SettingsFileIO.h"

#include "FileError.h"
#include "UniqueHandle.h"
#include "WinApi.h"

namespace {

std::string SystemMessage(DWORD error) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string message = length != 0 ? std::string(buffer, length) : std::string();
    LocalFree(buffer);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty())
        message = "System error " + std::to_string(error);
    return message;
}

[[noreturn]] void Fail(const char* what, const std::string& fileName) {
    const DWORD error = GetLastError();
    throw EFileError(std::string(what) + " file \"" + fileName + "\". " + SystemMessage(error) +
                     ".");
}

// CreateFileA fails with INVALID_HANDLE_VALUE, not null: that is no file.
UniqueHandle OwnedFile(HANDLE file) {
    return UniqueHandle(file != INVALID_HANDLE_VALUE ? file : nullptr);
}

} // namespace

std::string LoadSettingsText(const std::string& fileName) {
    const UniqueHandle file =
        OwnedFile(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        Fail("Cannot open", fileName);
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
            Fail("Cannot read", fileName);
        if (got == 0)
            return text;
        text.append(buffer, got);
    }
}

void SaveSettingsText(const std::string& fileName, std::string_view text) {
    const UniqueHandle file = OwnedFile(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr,
                                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        Fail("Cannot create", fileName);
    while (!text.empty()) {
        constexpr std::size_t LargestWrite = 1u << 30;
        DWORD put = 0;
        const auto size =
            static_cast<DWORD>(text.size() < LargestWrite ? text.size() : LargestWrite);
        if (!WriteFile(file.get(), text.data(), size, &put, nullptr))
            Fail("Cannot write", fileName);
        text.remove_prefix(put);
    }
}
