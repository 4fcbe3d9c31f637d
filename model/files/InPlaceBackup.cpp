/*
 * Guards an overwrite of a file in place: the constructor saves the old bytes and a record of the
 * write, both synced, before it returns. The writer then pairs each Writing, which records the
 * range about to change, with Wrote, which extends the digest and the checkpoints. A successful
 * write ends in Finish, after Truncating if the size is cut; a failed one ends in PutBack.
 */
#include "model/files/InPlaceBackup.h"

#include "model/core/Exceptions.h"
#include "model/files/LockedFile.h"
#include "model/files/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {

InPlaceBackup::InPlaceBackup(const std::string& path, const std::string& target, int fd,
                             FileCalls& calls)
    : file_(fd), calls_(calls), target_(target) {
    const std::string folder = FolderOf(target);
    struct stat st {
    }, where{};
    if (::fstat(fd, &st) != 0 || ::stat(folder.empty() ? "." : folder.c_str(), &where) != 0)
        throw Exception(ErrorKind::CannotCreate, "Cannot create file " + path);
    // The record may land in the temporary folder, so a later run matches these two values against
    // its own target's folder.
    state_.folderDevice = where.st_dev;
    state_.folderInode = where.st_ino;
    state_.device = st.st_dev;
    state_.inode = st.st_ino;
    state_.oldSize = std::uint64_t(st.st_size);
    state_.oldTime = st.st_mtim;
    state_.seenTime = st.st_mtim;
    state_.name = target.substr(folder.size());
    if (!MakeIn(folder) && !MakeIn(TempFolder()))
        throw Exception(ErrorKind::CannotCreate, "Cannot create file " + path);
    state_.phase = WriteRecord::Writing;
    // The Writing phase reaches the record only after the copy is synced, so a later run never
    // puts back a half-saved copy.
    if (!CopyRange(fd, copy_.Get(), 0, state_.oldSize) ||
        calls_.Sync(copy_.Get(), copyPath_) != 0 || !WriteRecordProgress(record_.Get(), state_) ||
        calls_.Sync(record_.Get(), recordPath_) != 0) {
        Remove();
        throw Exception(ErrorKind::WriteError, "Stream write error");
    }
    checkpoints_.push_back({0, digest_.Value()});
}

// The record comes first and goes last, so that a copy never stands without it; it is whole
// before the copy is made. Throws WriteError when the record cannot be written.
bool InPlaceBackup::MakeIn(const std::string& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Descriptor record(CreateLocked(folder, ".rec", 0600, recordPath_));
        if (record.Get() < 0)
            return false;
        if (!WriteRecordFile(record.Get(), state_)) {
            ::unlink(recordPath_.c_str());
            throw Exception(ErrorKind::WriteError, "Stream write error");
        }
        copyPath_ = recordPath_.substr(0, recordPath_.size() - 4) + ".old";
        Descriptor copy(CreateLockedAt(copyPath_, 0600));
        if (copy.Get() < 0) {
            // Saved at once, since unlink may overwrite errno. EEXIST means only this name is
            // taken, so another is tried; other errors give up the folder.
            const int error = errno;
            ::unlink(recordPath_.c_str());
            if (error == EEXIST)
                continue;
            return false;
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
    ::unlink(copyPath_.c_str());
    ::unlink(recordPath_.c_str());
    // Closing drops the locks, so it waits until both names are gone.
    copy_.Close();
    record_.Close();
}

} // namespace tidemoor
