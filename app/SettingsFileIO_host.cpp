// POSIX files have no share modes: the host reads and writes plainly.
#include "SettingsFileIO.h"

#include "FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& fileName, int error) {
    throw EFileError(std::string(what) + " file \"" + fileName + "\". " + std::strerror(error) +
                     ".");
}

class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string LoadSettingsText(const std::string& fileName) {
    const TFileDescriptor file(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        Fail("Cannot open", fileName, errno);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail("Cannot read", fileName, errno);
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

void SaveSettingsText(const std::string& fileName, std::string_view text) {
    const TFileDescriptor file(
        open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        Fail("Cannot create", fileName, errno);
    while (!text.empty()) {
        const ssize_t put = write(file.Get(), text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            Fail("Cannot write", fileName, errno);
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}
