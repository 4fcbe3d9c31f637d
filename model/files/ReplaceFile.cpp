#include "model/files/ReplaceFile.h"

#include "model/core/Exceptions.h"
#include "model/core/FullIo.h"
#include "model/files/Descriptor.h"
#include "model/files/InPlaceBackup.h"
#include "model/files/InterruptedWrites.h"
#include "model/files/LockedFile.h"
#include "model/files/PathWalk.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tidemoor {

int FileCalls::Sync(int fd, const std::string&) {
    return ::fsync(fd);
}

int FileCalls::Rename(int folder, const std::string& from, const std::string& to) {
    return ::renameat(folder, from.c_str(), folder, to.c_str());
}

int FileCalls::ChangeOwner(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

namespace {

FileCalls systemCalls;
FileCalls* calls = &systemCalls;

// The reason, by default the failed call's, is taken where the failure is found.
[[noreturn]] void CannotCreate(const std::string& path,
                               const std::string& reason = SystemReason(errno)) {
    throw Exception(ErrorKind::CannotCreate, "Cannot create file " + path, reason);
}
[[noreturn]] void WriteError() {
    throw Exception(ErrorKind::WriteError, "Stream write error");
}

// Bytes given to one write call at most, so that the progress and the record of a write in place
// follow the write.
constexpr std::uint64_t kWriteStep = std::uint64_t(1) << 20;

// Writes the pieces at the descriptor's position, or from the offset at when given; written counts
// the bytes that went out. progress, when given, follows them (maximum 100); backup, when given,
// is told of each write call before and after.
bool WriteAll(int fd, std::span<const ByteSpan> pieces, Progress* progress, std::uint64_t& written,
              InPlaceBackup* backup = nullptr, const off_t* at = nullptr) {
    written = 0;
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    std::uint64_t total = 0;
    for (const ByteSpan& p : pieces)
        if (!p.empty()) {
            iov.push_back({const_cast<std::uint8_t*>(p.data()), p.size()});
            total += p.size();
        }
    if (progress) {
        progress->SetMaximum(100);
        progress->SetPosition(0);
    }
    std::size_t first = 0;
    const IoResult r = TransferFully(total, [&](std::uint64_t done) -> ssize_t {
        // The last piece taken may be cut short for this call, and its length restored after.
        std::size_t count = 0;
        std::uint64_t bytes = 0;
        while (first + count < iov.size() && count < IOV_MAX && bytes < kWriteStep)
            bytes += iov[first + count++].iov_len;
        iovec& last = iov[first + count - 1];
        const std::size_t lastLength = last.iov_len;
        if (bytes > kWriteStep) {
            last.iov_len -= std::size_t(bytes - kWriteStep);
            bytes = kWriteStep;
        }
        if (backup != nullptr && !backup->Writing(done, bytes))
            return 0;
        const ssize_t n = at != nullptr ? ::pwritev(fd, iov.data() + first, static_cast<int>(count),
                                                    *at + off_t(done))
                                        : ::writev(fd, iov.data() + first, static_cast<int>(count));
        last.iov_len = lastLength;
        if (n <= 0)
            return n;
        if (backup != nullptr)
            backup->Wrote(iov.data() + first, std::uint64_t(n));
        if (progress)
            progress->SetPosition(static_cast<int>((done + std::uint64_t(n)) * 100 / total));
        // Step over what went out; a short write leaves the rest of a piece for the next round.
        auto left = std::size_t(n);
        while (first < iov.size() && left >= iov[first].iov_len)
            left -= iov[first++].iov_len;
        if (left > 0) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
        return n;
    });
    written = r.done;
    return written == total;
}

bool WriteAll(int fd, std::span<const ByteSpan> pieces, Progress* progress) {
    std::uint64_t written = 0;
    return WriteAll(fd, pieces, progress, written);
}

// After a rename the folder holds the new name; syncing it makes the name last. The file is in
// place by then, so a failure here is not the export's.
void SyncFolder(const FileInFolder& target) {
    // Named without a new string: the file is in place, and no lack of memory may say otherwise.
    static const std::string kHere = ".";
    Descriptor fd(::openat(target.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        (void)calls->Sync(fd.Get(), target.folderPath.empty() ? kHere : target.folderPath);
}

// Opens the file itself, never a link put in its place since it was found.
int OpenTarget(const FileInFolder& target, int flags) {
    return ::openat(target.folder.Get(), target.name.c_str(),
                    flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// A device is written as it stands; a pipe or a socket would wait for a reader and is refused.
void WriteToDevice(const std::string& path, const FileInFolder& target,
                   std::span<const ByteSpan> bytes, Progress* progress) {
    Descriptor fd(OpenTarget(target, O_WRONLY));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || S_ISFIFO(st.st_mode) ||
        S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
        ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        CannotCreate(path);
    const bool written = WriteAll(fd.Get(), bytes, progress);
    if (!fd.Close() || !written)
        WriteError();
}

// Makes the temporary file that will replace target (old, when it exists), with old's owner, group
// and mode; temp receives its name. Returns -1, having left nothing behind, when no such file can
// be made.
int CreateReplacement(const FileInFolder& target, const struct stat* old, std::string& temp) {
    // New files get 0666 less the umask; a replacement stays private until it has its mode.
    Descriptor fd(CreateLocked(target.folder.Get(), ".tmp", old != nullptr ? 0600 : 0666, temp));
    if (fd.Get() < 0 || old == nullptr)
        return fd.Release();
    const mode_t mode = old->st_mode & 07777;
    struct stat made {};
    // The owner first: changing it clears the set-id bits that the mode then restores.
    bool kept = ::fstat(fd.Get(), &made) == 0;
    if (kept && (made.st_uid != old->st_uid || made.st_gid != old->st_gid))
        kept = calls->ChangeOwner(fd.Get(), old->st_uid, old->st_gid) == 0;
    kept = kept && ::fchmod(fd.Get(), mode) == 0 && ::fstat(fd.Get(), &made) == 0 &&
           made.st_uid == old->st_uid && made.st_gid == old->st_gid &&
           (made.st_mode & 07777) == mode;
    if (!kept) {
        ::unlinkat(target.folder.Get(), temp.c_str(), 0);
        return -1;
    }
    return fd.Release();
}

// Runs step, and removes the temporary file temp (in folder) when step throws, as a lack of memory
// does: every way out of a replacement before the rename takes the file with it.
template <typename Step> auto RemovingOnThrow(int folder, const std::string& temp, Step&& step) {
    try {
        return std::forward<Step>(step)();
    } catch (...) {
        ::unlinkat(folder, temp.c_str(), 0);
        throw;
    }
}

// Ends a replacement whose bytes went to the temporary file temp (a name in target's folder) open
// at fd (written: all of them, without a failure): syncs it and renames it over target, then
// syncs the folder. A failure removes the temporary file and leaves target as it was.
void FinishReplacement(const std::string& path, const FileInFolder& target, Descriptor& fd,
                       const std::string& temp, bool written) {
    const int folder = target.folder.Get();
    written = written && RemovingOnThrow(folder, temp, [&] {
                  return calls->Sync(fd.Get(), target.folderPath + temp) == 0;
              });
    // The lock stays held, through a second descriptor, until the file has its name: a run that
    // tidies the folder meanwhile must not take it for one left behind.
    const Descriptor lock(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!fd.Close() || !written) {
        ::unlinkat(folder, temp.c_str(), 0);
        WriteError();
    }
    if (calls->Rename(folder, temp, target.name) != 0) {
        ::unlinkat(folder, temp.c_str(), 0);
        CannotCreate(path);
    }
    SyncFolder(target);
}

// Writes a new file, or replaces old, by a synced temporary file renamed over the target.
// Returns false, having changed nothing, when old's owner, group or mode cannot be given to a
// new file or the folder takes no new file while old exists.
bool ReplaceByRename(const std::string& path, const FileInFolder& target, const struct stat* old,
                     std::span<const ByteSpan> bytes, Progress* progress) {
    std::string temp;
    Descriptor fd(CreateReplacement(target, old, temp));
    if (fd.Get() < 0) {
        if (old != nullptr)
            return false;
        CannotCreate(path);
    }
    const bool written = RemovingOnThrow(target.folder.Get(), temp,
                                         [&] { return WriteAll(fd.Get(), bytes, progress); });
    FinishReplacement(path, target, fd, temp, written);
    return true;
}

// Writes over the regular file target itself, keeping its inode (owner, group, mode, other hard
// links), guarded by a copy of its old bytes (see InPlaceBackup): any failure puts them back, and
// the copy stays on disk until the file is whole again.
void WriteInPlace(const std::string& path, const FileInFolder& target,
                  std::span<const ByteSpan> bytes, Progress* progress) {
    Descriptor fd(OpenTarget(target, O_RDWR));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        CannotCreate(path);
    // One run at a time writes over the file: another export, or a run putting old bytes back.
    // Anyone who can read the file can hold its lock too: a file in use that long is not written.
    if (!LockWithinAMoment(fd.Get()))
        CannotCreate(path);
    InPlaceBackup backup(path, target, fd.Get(), *calls);

    std::uint64_t reached = 0;
    std::uint64_t total = 0;
    for (const ByteSpan& p : bytes)
        total += p.size();
    bool written = false;
    try {
        written = WriteAll(fd.Get(), bytes, progress, reached, &backup) &&
                  backup.Truncating(total) && ::ftruncate(fd.Get(), off_t(total)) == 0 &&
                  calls->Sync(fd.Get(), target.Path()) == 0;
    } catch (...) {
        // Out of memory part way: the old bytes go back as after a failed write.
        backup.PutBack();
        throw;
    }
    if (!written) {
        // Only the bytes before reached were changed, or cut off: putting those back stays within
        // any limit the failed write ran into.
        backup.PutBack();
        WriteError();
    }
    if (!fd.Close())
        WriteError(); // the copy stays: the file may not hold what was written
    backup.Finish();
}

// Finds where path leads (see FindFileToWrite) and tidies what interrupted writes left there.
FileInFolder FindTarget(const std::string& path) {
    FileInFolder target;
    if (!FindFileToWrite(path, target))
        CannotCreate(path);
    // A run cut short before, even by a kill, may have left files of its own beside the target.
    TidyAfterInterruptedWrites(target, *calls);
    return target;
}

// The target as it stands now (a link put in its place meanwhile is seen as a link); false when
// nothing bears its name.
bool StatTarget(const FileInFolder& target, struct stat& st) {
    return ::fstatat(target.folder.Get(), target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether this user may write the file (as opening it would tell), without following a link.
bool MayWrite(const FileInFolder& target) {
    return ::faccessat(target.folder.Get(), target.name.c_str(), W_OK, 0) == 0;
}

} // namespace

void SetFileCallsForTesting(FileCalls* replacement) {
    calls = replacement != nullptr ? replacement : &systemCalls;
}

void ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const ByteSpan whole[] = {bytes};
    ReplaceFile(path, whole);
}

void ReplaceFile(const std::string& path, std::span<const ByteSpan> pieces, Progress* progress) {
    // Every way of writing below ends in WriteAll, which reports to progress.
    const FileInFolder target = FindTarget(path);
    struct stat st {};
    if (!StatTarget(target, st)) {
        ReplaceByRename(path, target, nullptr, pieces, progress);
        return;
    }
    if (S_ISDIR(st.st_mode))
        CannotCreate(path, SystemReason(EISDIR));
    if (S_ISLNK(st.st_mode))
        CannotCreate(path, SystemReason(ELOOP));
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        CannotCreate(path, "Is a pipe or a socket");
    if (!S_ISREG(st.st_mode))
        return WriteToDevice(path, target, pieces, progress);
    // Renaming would replace a file we may not write: refuse as opening it would.
    if (!MayWrite(target))
        CannotCreate(path);
    // Another hard link must see the new bytes, so the inode itself is written.
    if (st.st_nlink > 1 || !ReplaceByRename(path, target, &st, pieces, progress))
        WriteInPlace(path, target, pieces, progress);
}

ReplaceFileWriter::ReplaceFileWriter(std::string path, std::uint64_t size, Progress* progress)
    : path_(std::move(path)), size_(size), progress_(progress) {
    if (!FindFileToWrite(path_, target_))
        return; // Commit fails as ReplaceFile does
    TidyAfterInterruptedWrites(target_, *calls);
    // The ways ReplaceFile takes other than a rename are left to it, at Commit.
    struct stat st {};
    const bool exists = StatTarget(target_, st);
    if (exists && (!S_ISREG(st.st_mode) || !MayWrite(target_) || st.st_nlink > 1))
        return;
    fd_ = Descriptor(CreateReplacement(target_, exists ? &st : nullptr, temp_));
    if (size_ == kUnknownSize)
        progress_ = nullptr;
    if (Streaming() && progress_) {
        progress_->SetMaximum(100);
        progress_->SetPosition(0);
    }
}

ReplaceFileWriter::~ReplaceFileWriter() {
    Abort();
}

void ReplaceFileWriter::Abort() {
    if (!Streaming())
        return;
    // Removed while still locked, so that no tidying run takes it meanwhile.
    ::unlinkat(target_.folder.Get(), temp_.c_str(), 0);
    fd_.Close();
}

void ReplaceFileWriter::WriteAt(std::uint64_t offset, std::span<const ByteSpan> pieces) {
    if (!Streaming() || failed_)
        return;
    const auto at = off_t(offset);
    std::uint64_t written = 0;
    failed_ = !WriteAll(fd_.Get(), pieces, nullptr, written, nullptr, &at);
    written_ += written;
#ifdef SYNC_FILE_RANGE_WRITE
    // The disk starts on these bytes now rather than at the sync, a stretch of several MiB at a
    // time: writes that follow each other in the file, in either direction, are gathered first,
    // so that the disk gets long requests in the file's order. A failure here only loses that
    // head start, and the sync reports what went wrong.
    if (!failed_) {
        const std::uint64_t from = offset, to = offset + written;
        if (to == pendingFrom_ || from == pendingTo_) {
            pendingFrom_ = std::min(pendingFrom_, from);
            pendingTo_ = std::max(pendingTo_, to);
        } else {
            StartWriteback();
            pendingFrom_ = from;
            pendingTo_ = to;
        }
        if (pendingTo_ - pendingFrom_ >= kWritebackStretch)
            StartWriteback();
    }
#endif
    if (progress_ && size_ > 0)
        progress_->SetPosition(static_cast<int>(std::min(written_, size_) * 100 / size_));
}

void ReplaceFileWriter::StartWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
    if (pendingTo_ > pendingFrom_)
        (void)::sync_file_range(fd_.Get(), off_t(pendingFrom_), off_t(pendingTo_ - pendingFrom_),
                                SYNC_FILE_RANGE_WRITE);
#endif
    pendingFrom_ = pendingTo_ = 0;
}

void ReplaceFileWriter::Commit(std::span<const ByteSpan> whole) {
    if (!Streaming()) {
        ReplaceFile(path_, whole, progress_);
        return;
    }
    if (!failed_ && size_ != kUnknownSize && written_ != size_) {
        Abort();
        throw std::logic_error("a streamed file was not written whole");
    }
    // FinishReplacement removes the temporary file on a failure; nothing is left to abort.
    const std::string temp = std::exchange(temp_, {});
    Descriptor fd = std::move(fd_);
    FinishReplacement(path_, target_, fd, temp, !failed_);
}

} // namespace tidemoor
