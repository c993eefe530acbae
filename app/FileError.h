// The error the settings routines raise when the file itself fails them:
// it cannot be opened for reading, created for writing, read or written. Its
// message is UTF-8, so that it names the file as it is, whatever the code
// page.
#pragma once

#include <stdexcept>
#include <string>

class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
