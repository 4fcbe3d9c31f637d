#include "model/files/InPlaceBackup.h"

#include "model/core/Exceptions.h"
#include "model/files/LockedFile.h"
#include "model/files/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {

InPlaceBackup::InPlaceBackup(const std::string& path, const FileInFolder& target, int fd,
                             FileCalls& calls)
    : file_(fd), calls_(calls), target_(target.Path()) {
    struct stat st {
    }, where{};
    if (::fstat(fd, &st) != 0 || ::fstat(target.folder.Get(), &where) != 0)
        throw Exception(ErrorKind::CannotCreate, "Cannot create file " + path);
    state_.folderDevice = where.st_dev;
    state_.folderInode = where.st_ino;
    state_.device = st.st_dev;
    state_.inode = st.st_ino;
    state_.oldSize = std::uint64_t(st.st_size);
    state_.oldTime = st.st_mtim;
    state_.seenTime = st.st_mtim;
    state_.name = target.name;
    if (!MakeIn(target.folder.Get(), target.folderPath)) {
        const std::string temporary = TempFolder();
        const Descriptor there(::open(temporary.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (there.Get() < 0 || !MakeIn(there.Get(), temporary))
            throw Exception(ErrorKind::CannotCreate, "Cannot create file " + path);
    }
    state_.phase = WriteRecord::Writing;
    bool copied = false;
    try {
        copied = CopyRange(fd, copy_.Get(), 0, state_.oldSize) &&
                 calls_.Sync(copy_.Get(), wherePath_ + copyName_) == 0 &&
                 WriteRecordProgress(record_.Get(), state_) &&
                 calls_.Sync(record_.Get(), wherePath_ + recordName_) == 0;
        checkpoints_.push_back({0, digest_.Value()});
    } catch (...) {
        // Nothing of the file is written yet: without memory the copy and the record just go.
        Remove();
        throw;
    }
    if (!copied) {
        Remove();
        throw Exception(ErrorKind::WriteError, "Stream write error");
    }
}

// The record comes first and goes last, so that a copy never stands without it; it is whole
// before the copy is made. Throws WriteError when the record cannot be written.
bool InPlaceBackup::MakeIn(int folder, const std::string& folderPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Descriptor record(CreateLocked(folder, ".rec", 0600, recordName_));
        if (record.Get() < 0)
            return false;
        // Whatever leaves from here on, a failure or a lack of memory, takes the files made here
        // with it.
        Descriptor copy;
        try {
            if (!WriteRecordFile(record.Get(), state_))
                throw Exception(ErrorKind::WriteError, "Stream write error");
            copyName_ = recordName_.substr(0, recordName_.size() - 4) + ".old";
            copy = Descriptor(CreateLockedAt(folder, copyName_, 0600));
            if (copy.Get() < 0) {
                const int error = errno;
                ::unlinkat(folder, recordName_.c_str(), 0);
                if (error == EEXIST)
                    continue;
                return false;
            }
            where_ = Descriptor(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
            if (where_.Get() < 0) {
                ::unlinkat(folder, copyName_.c_str(), 0);
                ::unlinkat(folder, recordName_.c_str(), 0);
                return false;
            }
            wherePath_ = folderPath;
        } catch (...) {
            if (copy.Get() >= 0)
                ::unlinkat(folder, copyName_.c_str(), 0);
            ::unlinkat(folder, recordName_.c_str(), 0);
            throw;
        }
        record_ = std::move(record);
        copy_ = std::move(copy);
        return true;
    }
    return false;
}

bool InPlaceBackup::Writing(std::uint64_t at, std::uint64_t length) {
    struct stat st {};
    if (::fstat(file_, &st) != 0)
        return false;
    // The digest covers just the bytes before at, so at must equal written_. With 4096 bytes
    // written and 1000 to come, done is 4096 and end 5096; only bytes between them are uncertain.
    state_.done = at;
    state_.doneDigest = digest_.Value();
    state_.end = at + length;
    state_.seenTime = st.st_mtim;
    return WriteRecordProgress(record_.Get(), state_);
}

void InPlaceBackup::Wrote(const iovec* iov, std::uint64_t n) {
    written_ += n;
    for (; n > 0; ++iov) {
        // A short write may stop inside a buffer: for buffers of 10 and 20 bytes and n = 15, 10
        // and then 5 are digested.
        const std::uint64_t part = std::min<std::uint64_t>(n, iov->iov_len);
        digest_.Add(static_cast<const std::uint8_t*>(iov->iov_base), std::size_t(part));
        n -= part;
    }
    checkpoints_.push_back({written_, digest_.Value()});
}

bool InPlaceBackup::Truncating(std::uint64_t size) {
    truncating_ = true;
    // Cutting the file short takes its old bytes past the new size.
    return Writing(written_, std::max(size, state_.oldSize) - written_);
}

bool InPlaceBackup::PutBack() {
    state_.done = written_;
    state_.doneDigest = digest_.Value();
    // A failed write call writes nothing: past the bytes written, the old ones still stand,
    // unless the cut to size had begun.
    if (!truncating_)
        state_.end = written_;
    if (!PutOldBytesBack(file_, copy_.Get(), record_.Get(), state_, checkpoints_, calls_, target_))
        return false;
    Remove();
    return true;
}

void InPlaceBackup::Finish() {
    // Should the process die before both files are gone, this phase keeps a later run from undoing
    // the completed write.
    state_.phase = WriteRecord::Finished;
    (void)WriteRecordProgress(record_.Get(), state_);
    Remove();
}

void InPlaceBackup::Remove() {
    ::unlinkat(where_.Get(), copyName_.c_str(), 0);
    ::unlinkat(where_.Get(), recordName_.c_str(), 0);
    copy_.Close();
    record_.Close();
}

} // namespace tidemoor
