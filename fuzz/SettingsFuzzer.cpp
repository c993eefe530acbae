// Any file content must read without harm, and a value written must be read
// back while every other name keeps reading what it read before. The input's
// last bytes choose what to write; the rest becomes the settings file.
#include "SameText.h"
#include "SettingsFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> ProbeNames = {
    "OutDevice", "Format", "FORMAT", "\"Format\"", "", "\xE9", "\xC9", " Format",
};

class TScratchFile {
public:
    TScratchFile()
        : FPath(std::filesystem::temp_directory_path() /
                ("ostrelle-fuzz-settings-" + std::to_string(getpid()) + ".ini")),
          FName(FPath.u16string()) {}
    ~TScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(FPath, ignored);
    }
    const WideString& Path() const { return FName; }
    const std::filesystem::path& HostPath() const { return FPath; }

private:
    std::filesystem::path FPath;
    WideString FName;
};

const TScratchFile Scratch;

[[noreturn]] void Fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "%s (name \"%s\")\n", what, name.c_str());
    std::abort();
}

// A name or value that cannot stand on one line of the file.
std::string OneLine(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

// Writing this name may change what the probe reads: the same name, or the
// quoted form the probe falls back on.
bool Touches(const std::string& written, const std::string& probe) {
    return SameText(written, probe) || SameText(written, "\"" + probe + "\"");
}

std::vector<std::string> ReadAll() {
    std::vector<std::string> values;
    for (const std::string& name : ProbeNames) {
        values.push_back(ReadSettingStr(Scratch.Path(), name));
        const std::int64_t a = ReadSettingInt64(Scratch.Path(), name, 1);
        const std::int64_t b = ReadSettingInt64(Scratch.Path(), name, 2);
        if (values.back().empty() && (a != 1 || b != 2))
            Fail("an empty value did not give the default", name);
        if (a != b && (a != 1 || b != 2))
            Fail("the default leaked into a converted number", name);
    }
    return values;
}

void CheckOthersUnchanged(const std::vector<std::string>& before, const std::string& written) {
    const std::vector<std::string> after = ReadAll();
    for (std::size_t i = 0; i < ProbeNames.size(); ++i)
        if (!Touches(written, ProbeNames[i]) && after[i] != before[i])
            Fail("a write changed another name's value", ProbeNames[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::int64_t number = input.ConsumeIntegral<std::int64_t>();
    const std::size_t choice = input.ConsumeIntegralInRange<std::size_t>(0, ProbeNames.size());
    std::string name = choice < ProbeNames.size() ? ProbeNames[choice]
                                                  : OneLine(input.ConsumeRandomLengthString(16));
    // An entry's name ends at its first "=", so such a name is never found:
    // each write of it appends a line that another name then answers.
    if (name.find('=') != std::string::npos)
        name = "Format";
    const std::string value = OneLine(input.ConsumeRandomLengthString(64));
    const std::vector<std::uint8_t> content = input.ConsumeRemainingBytes<std::uint8_t>();

    {
        std::ofstream file(Scratch.HostPath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
    }

    std::vector<std::string> before = ReadAll();
    WriteSettingStr(Scratch.Path(), name, value);
    if (!value.empty() && ReadSettingStr(Scratch.Path(), name) != value)
        Fail("a written value was not read back", name);
    CheckOthersUnchanged(before, name);

    before = ReadAll();
    WriteSettingInt64(Scratch.Path(), name, number);
    if (ReadSettingInt64(Scratch.Path(), name, number == 0 ? 1 : 0) != number)
        Fail("a written number was not read back", name);
    CheckOthersUnchanged(before, name);
    return 0;
}
