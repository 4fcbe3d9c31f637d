#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tidemoor::testing {

// Makes a file or folder read-only for as long as it lives. The immutable attribute stops even
// root, for whom permission bits stop nothing; where it cannot be set (no capability, a file
// system without attributes) an ordinary user gets the same from the permission bits.
class ReadOnly {
public:
    explicit ReadOnly(const std::string& path) : path_(path) {
        if (SetImmutable(true)) {
            immutable_ = true;
        } else if (::geteuid() != 0) {
            struct stat st {};
            ::stat(path.c_str(), &st);
            mode_ = st.st_mode & 07777;
            ::chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0555 : 0444);
            chmodded_ = true;
        }
    }
    ~ReadOnly() {
        if (immutable_)
            SetImmutable(false);
        if (chmodded_)
            ::chmod(path_.c_str(), mode_);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    // False when neither way works here (root without the capability).
    bool Works() const { return immutable_ || chmodded_; }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::string path_;
    bool immutable_ = false;
    bool chmodded_ = false;
    mode_t mode_ = 0;
};

} // namespace tidemoor::testing
