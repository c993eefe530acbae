// The whole settings file as bytes. Both raise EFileError, with a message
// naming the file and the system's reason, when the file layer fails.
#pragma once

#include <string>
#include <string_view>

// Opens the existing file and lets others only read it meanwhile, so a file
// that another program is writing is refused rather than read half-written.
std::string LoadSettingsText(const std::string& fileName);

// Creates the file anew, emptying an existing one, shared with nobody while
// it is written.
void SaveSettingsText(const std::string& fileName, std::string_view text);
