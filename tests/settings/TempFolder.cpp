#include "TempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TTempFolder::TTempFolder() {
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        FPath = fs::temp_directory_path() /
                ("ostrelle-settings-" + std::to_string(stamp) + "-" + std::to_string(serial++));
        if (fs::create_directory(FPath))
            return;
    }
    throw std::runtime_error("no fresh temporary folder");
}

TTempFolder::~TTempFolder() {
    // A read-only, hidden or system file a test made would outlive the
    // folder on Windows.
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(FPath, ignored))
        if (!entry.is_directory(ignored))
            SetFileAttributesW(WideOf(entry.path()).c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(FPath, ignored);
}

WideString TTempFolder::File(std::u16string_view name) const {
    return WideOf(FPath / fs::path(std::u16string(name)));
}

WideString TTempFolder::Path() const {
    return WideOf(FPath);
}

std::vector<std::u16string> TTempFolder::Names() const {
    std::vector<std::u16string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(FPath))
        names.push_back(entry.path().filename().u16string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::path PathOf(const WideString& name) {
    return fs::path(name);
}

WideString WideOf(const fs::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return path.u16string();
#endif
}

#ifdef _WIN32
WideString OwnPath() {
    WCHAR path[4 * MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return path;
}
#endif

namespace {

std::string Printable(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace

void WriteBytes(const fs::path& fileName, const std::string& bytes) {
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + Printable(fileName));
}

std::string ReadBytes(const fs::path& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + Printable(fileName));
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
