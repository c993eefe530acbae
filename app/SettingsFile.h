// Single values in a text file of name=value lines. Each call loads the whole
// file, and a write saves it whole again; a missing file reads as empty and a
// write creates it. The file layer's failures raise EFileError (FileError.h).
// An entry's name ends at its first "=", so a name holding one is never
// found; the program's names hold none.
//
// The file's name is wide text, as the system has it; names and values are
// 8-bit text in the system code page, as the file holds them. In a
// double-byte code page (932, 936, 949, 950) a character's second byte is
// never below 0x40, so it is never a line end, a NUL, "=" or '"', and the
// lines and entries split byte by byte as in any other code page.
#pragma once

#include "WideText.h"

#include <cstdint>
#include <string>
#include <string_view>

// The value of the first entry of that name, or, when that is missing or
// empty, of the name between double quotes as a registry export writes it.
// The value comes as written; empty when neither is found.
std::string ReadSettingStr(const WideString& fileName, std::string_view name);

// The value read as ReadSettingStr does, "dword:" taken for "$", converted by
// TryStrToInt64 (IntText.h); the default when it is empty or not a number.
std::int64_t ReadSettingInt64(const WideString& fileName, std::string_view name,
                              std::int64_t defaultValue);

// A non-empty value replaces the first entry of that name, spelt as the caller
// spells it, or is appended; an empty value deletes the first entry of that
// name. The quoted name is never written.
void WriteSettingStr(const WideString& fileName, std::string_view name, std::string_view value);

void WriteSettingInt64(const WideString& fileName, std::string_view name, std::int64_t value);

// The path names something whose attributes can be read and is no directory.
bool SettingsFileUsable(const WideString& fileName);
