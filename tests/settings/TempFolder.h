// A fresh folder per test, removed with everything in it afterwards, and the
// raw bytes of its files. Names are wide, as the settings routines take them.
#pragma once

#include "WideText.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TTempFolder {
public:
    TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    ~TTempFolder();

    // The path of a file in the folder (or deeper: "sub/name").
    WideString File(std::u16string_view name) const;
    WideString Path() const;
    // The names in the folder, sorted.
    std::vector<std::u16string> Names() const;

private:
    std::filesystem::path FPath;
};

std::filesystem::path PathOf(const WideString& name);
WideString WideOf(const std::filesystem::path& path);

#ifdef _WIN32
// The test program's own file name, read the tests' own way, not the
// program's, in room ample for any temporary folder.
WideString OwnPath();
#endif

void WriteBytes(const std::filesystem::path& fileName, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& fileName);
