// The whole settings file as bytes, under its wide name. Both raise
// EFileError, with a message naming the file and the system's reason, when
// the file layer fails.
#pragma once

#include "WideText.h"

#include <string>
#include <string_view>

// Opens the existing file and lets others only read it meanwhile, so a file
// that another program is writing is refused rather than read half-written.
std::string LoadSettingsText(const WideString& fileName);

// Puts the text in the file's place in one step, so that whatever happens
// meanwhile the file holds either its old text or the new one, never part of
// either: the text goes into a file beside it first, which is flushed and
// then takes the old one's place, keeping its attributes. On any failure the
// old file stays as it was and nothing else is left behind. A read-only file
// is refused, as is a folder.
void SaveSettingsText(const WideString& fileName, std::string_view text);
