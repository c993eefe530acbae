// The file is held as its list of lines. Reading ends a line at CR, LF or
// CRLF, and the text at a NUL; writing ends every line with CRLF. Lines that
// are not entries, and entries a write leaves alone, go back as they came.
#include "SettingsFile.h"

#include "IntText.h"
#include "SameText.h"
#include "SettingsFileIO.h"
#include "WinApi.h"

#include <optional>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

TLines SplitLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    TLines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

std::string JoinLines(const TLines& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

TLines LoadLines(const WideString& fileName) {
    if (!SettingsFileUsable(fileName))
        return {};
    return SplitLines(LoadSettingsText(fileName));
}

// The first entry of that name: a line with "=", named by what stands before
// the first one.
std::optional<std::size_t> FindEntry(const TLines& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t equals = lines[i].find('=');
        if (equals != std::string::npos &&
            SameText(std::string_view(lines[i]).substr(0, equals), name))
            return i;
    }
    return std::nullopt;
}

std::string ValueOf(const TLines& lines, std::string_view name) {
    const std::optional<std::size_t> entry = FindEntry(lines, name);
    if (!entry)
        return {};
    const std::string& line = lines[*entry];
    return line.substr(line.find('=') + 1);
}

std::string QuotedName(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    quoted += name;
    quoted += '"';
    return quoted;
}

} // namespace

bool SettingsFileUsable(const WideString& fileName) {
    const DWORD attributes = GetFileAttributesW(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ReadSettingStr(const WideString& fileName, std::string_view name) {
    const TLines lines = LoadLines(fileName);
    std::string value = ValueOf(lines, name);
    if (value.empty())
        value = ValueOf(lines, QuotedName(name));
    return value;
}

std::int64_t ReadSettingInt64(const WideString& fileName, std::string_view name,
                              std::int64_t defaultValue) {
    std::string value = ReadSettingStr(fileName, name);
    if (value.empty())
        return defaultValue;
    // A registry export writes a 32-bit value as dword:0000000a.
    const std::size_t dword = value.find("dword:");
    if (dword != std::string::npos) {
        value[dword] = '$';
        value.erase(dword + 1, 5);
    }
    return TryStrToInt64(value).value_or(defaultValue);
}

void WriteSettingStr(const WideString& fileName, std::string_view name, std::string_view value) {
    TLines lines = LoadLines(fileName);
    const std::optional<std::size_t> entry = FindEntry(lines, name);
    if (!value.empty()) {
        std::string line;
        line.reserve(name.size() + 1 + value.size());
        line += name;
        line += '=';
        line += value;
        if (entry)
            lines[*entry] = std::move(line);
        else
            lines.push_back(std::move(line));
    } else if (entry) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*entry));
    }
    SaveSettingsText(fileName, JoinLines(lines));
}

void WriteSettingInt64(const WideString& fileName, std::string_view name, std::int64_t value) {
    WriteSettingStr(fileName, name, std::to_string(value));
}
