// A fresh folder per test, removed with everything in it afterwards, and the
// raw bytes of its files.
#pragma once

#include <filesystem>
#include <string>

class TTempFolder {
public:
    TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    ~TTempFolder();

    // The path of a file in the folder, as the settings routines take it.
    std::string File(const std::string& name) const;
    std::string Path() const;

private:
    std::filesystem::path FPath;
};

void WriteBytes(const std::string& fileName, const std::string& bytes);
std::string ReadBytes(const std::string& fileName);
