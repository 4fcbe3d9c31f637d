/*
 * Keeps an account on disk of how far an overwrite of a file has got, tells later whether the file
 * still fits that account, and restores the old bytes from a copy. A record splits the file in
 * three: new bytes before done, vouched for by a digest; a stretch from done to end that may hold
 * either kind; old bytes from end on. CompareWithRecord checks the outer two and collects the
 * checkpoints PutOldBytesBack needs to move done back. Restoring writes each step to the record
 * before touching the file, so a run cut short leaves a record that still fits.
 */
#include "model/files/WriteRecord.h"

#include "model/core/FullIo.h"
#include "model/files/ReplaceFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {
namespace {

// The file: this mark, then the fields below as 64-bit words in this machine's order (the record
// never leaves it), then the name.
constexpr char kMark[8] = {'t', 'i', 'd', 'e', 'r', 'e', 'c', '1'};
// The order is the layout on disk: ToFields lists its values in the same order, and the fields
// that change during a write stay together for WriteRecordProgress.
enum Field {
    FolderDevice,
    FolderInode,
    Device,
    Inode,
    OldSize,
    OldSeconds,
    OldNanoseconds,
    PhaseField, // the progress runs from here to SeenNanoseconds
    Done,
    DoneDigest,
    End,
    SeenSeconds,
    SeenNanoseconds,
    NameLength,
    kFields
};
using Fields = std::array<std::uint64_t, kFields>;
// 14 words of 8 bytes follow the 8-byte mark, so the name starts at byte 120.
constexpr std::size_t kHead = sizeof kMark + sizeof(Fields);
constexpr std::uint64_t kLongestName = 4096;
// Bytes read at a time when comparing or copying.
constexpr std::size_t kStep = std::size_t(1) << 20;

Fields ToFields(const WriteRecord& r) {
    return {r.folderDevice,
            r.folderInode,
            r.device,
            r.inode,
            r.oldSize,
            std::uint64_t(r.oldTime.tv_sec),
            std::uint64_t(r.oldTime.tv_nsec),
            r.phase,
            r.done,
            r.doneDigest,
            r.end,
            std::uint64_t(r.seenTime.tv_sec),
            std::uint64_t(r.seenTime.tv_nsec),
            r.name.size()};
}

bool WriteAt(int fd, const void* data, std::size_t n, std::uint64_t at) {
    return WriteFullAt(fd, data, n, at).done == n;
}

// False also at the end of the file.
bool ReadAt(int fd, void* data, std::size_t n, std::uint64_t at) {
    return ReadFullAt(fd, data, n, at).done == n;
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

// Writes from offset 0 without shortening the file: a longer one keeps its tail, and
// ReadRecordFile then refuses it for its length.
bool WriteRecordFile(int fd, const WriteRecord& record) {
    const Fields fields = ToFields(record);
    std::string bytes(kMark, sizeof kMark);
    bytes.append(reinterpret_cast<const char*>(fields.data()), sizeof fields);
    bytes += record.name;
    return WriteAt(fd, bytes.data(), bytes.size(), 0);
}

bool WriteRecordProgress(int fd, const WriteRecord& record) {
    // One small write within the first page: a kill cannot leave half of it.
    const Fields fields = ToFields(record);
    // Six words, 48 bytes at offset 8 + 7 * 8 = 64.
    return WriteAt(fd, &fields[PhaseField], (SeenNanoseconds + 1 - PhaseField) * sizeof fields[0],
                   sizeof kMark + PhaseField * sizeof fields[0]);
}

// Fills record only after all checks have passed, so a false return leaves it as it was.
bool ReadRecordFile(int fd, WriteRecord& record) {
    struct stat st {};
    char mark[sizeof kMark];
    Fields f{};
    // The name length is bounded before it is added to kHead, so the sum cannot wrap and the
    // string below stays small.
    if (::fstat(fd, &st) != 0 || std::uint64_t(st.st_size) < kHead ||
        !ReadAt(fd, mark, sizeof mark, 0) || std::memcmp(mark, kMark, sizeof mark) != 0 ||
        !ReadAt(fd, f.data(), sizeof f, sizeof kMark) || f[NameLength] == 0 ||
        f[NameLength] > kLongestName || std::uint64_t(st.st_size) != kHead + f[NameLength] ||
        f[PhaseField] > WriteRecord::Finished)
        return false;
    std::string name(f[NameLength], '\0');
    // A slash would make the name a path, and a zero byte would cut it short in a system call.
    if (!ReadAt(fd, name.data(), name.size(), kHead) || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    record.folderDevice = f[FolderDevice];
    record.folderInode = f[FolderInode];
    record.device = f[Device];
    record.inode = f[Inode];
    record.oldSize = f[OldSize];
    record.oldTime = {time_t(f[OldSeconds]), long(f[OldNanoseconds])};
    record.phase = f[PhaseField];
    record.done = f[Done];
    record.doneDigest = f[DoneDigest];
    record.end = f[End];
    record.seenTime = {time_t(f[SeenSeconds]), long(f[SeenNanoseconds])};
    record.name = std::move(name);
    return true;
}

bool CopyRange(int from, int to, std::uint64_t begin, std::uint64_t end) {
    // An empty or reversed range copies nothing and succeeds; the test keeps end - begin from
    // wrapping.
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(kStep, end > begin ? end - begin : 0));
    for (std::uint64_t at = begin; at < end;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
        if (!ReadAt(from, buffer.data(), want, at) || !WriteAt(to, buffer.data(), want, at))
            return false;
        at += want;
    }
    return true;
}

// The checkpoints count only with AsLeft: Changed may leave them partly filled.
FileState CompareWithRecord(int file, int copy, const WriteRecord& record,
                            std::vector<Checkpoint>& checkpoints) {
    struct stat st {
    }, old{};
    if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode) ||
        std::uint64_t(st.st_dev) != record.device || std::uint64_t(st.st_ino) != record.inode)
        return FileState::NotTheFile;
    const auto size = std::uint64_t(st.st_size);
    // Writing moves the time forward; a time set back, or a size no write of this record could
    // give, is someone else's change.
    if (::fstat(copy, &old) != 0 || std::uint64_t(old.st_size) != record.oldSize ||
        Earlier(st.st_mtim, record.seenTime) || size < record.done ||
        size > std::max(record.oldSize, record.end) ||
        (record.end < record.oldSize && size < record.oldSize))
        return FileState::Changed;

    std::vector<std::uint8_t> bytes(kStep), oldBytes;
    ByteDigest digest;
    // With done at 2.5 MiB they land at 0, 1, 2 and 2.5 MiB, each with the digest of the bytes
    // before it.
    checkpoints.assign(1, {0, digest.Value()});
    for (std::uint64_t at = 0; at < record.done;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kStep, record.done - at));
        if (!ReadAt(file, bytes.data(), n, at))
            return FileState::Changed;
        digest.Add(bytes.data(), n);
        at += n;
        checkpoints.push_back({at, digest.Value()});
    }
    if (digest.Value() != record.doneDigest)
        return FileState::Changed;

    oldBytes.resize(kStep);
    // The stretch from done to end is skipped, since its content is unsettled; past the old size
    // the copy has nothing to compare with.
    for (std::uint64_t at = record.end, stop = std::min(size, record.oldSize); at < stop;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kStep, stop - at));
        if (!ReadAt(file, bytes.data(), n, at) || !ReadAt(copy, oldBytes.data(), n, at) ||
            std::memcmp(bytes.data(), oldBytes.data(), n) != 0)
            return FileState::Changed;
        at += n;
    }
    return FileState::AsLeft;
}

bool PutOldBytesBack(int file, int copy, int recordFd, WriteRecord& record,
                     const std::vector<Checkpoint>& checkpoints, FileCalls& calls,
                     const std::string& path) {
    struct stat st {};
    if (checkpoints.empty() || ::fstat(file, &st) != 0)
        return false;
    // First everything from the last checkpoint that lies within both the new bytes and the old
    // size up to where the old bytes still stand, and the size; then the new bytes before it,
    // one stretch between checkpoints at a time, from the back.
    const std::uint64_t within = std::min(record.done, record.oldSize);
    // With done at 3 MiB and an old size of 1.5 MiB, k stops at the checkpoint at 1 MiB.
    std::size_t k = 0;
    while (k + 1 < checkpoints.size() && checkpoints[k + 1].at <= within)
        ++k;
    // With done 3, end 4 and old size 5 MiB this gives 4 MiB: the last MiB was never overwritten.
    const std::uint64_t oldFrom = std::min(record.oldSize, std::max(record.done, record.end));
    record.phase = WriteRecord::Writing;
    // Covers the old and the present size, so that CompareWithRecord accepts the lengths the file
    // passes through during the copy and the cut.
    record.end = std::max({record.end, record.oldSize, std::uint64_t(st.st_size)});
    record.done = checkpoints[k].at;
    record.doneDigest = checkpoints[k].digest;
    if (!WriteRecordProgress(recordFd, record) || !CopyRange(copy, file, record.done, oldFrom) ||
        ::ftruncate(file, off_t(record.oldSize)) != 0)
        return false;
    // The digest vouches only for bytes counted from the start, so the stretch being overwritten
    // must be the last of the new ones.
    for (; k > 0; --k) {
        record.end = checkpoints[k].at;
        record.done = checkpoints[k - 1].at;
        record.doneDigest = checkpoints[k - 1].digest;
        if (!WriteRecordProgress(recordFd, record) ||
            !CopyRange(copy, file, record.done, record.end))
            return false;
    }
    // Here done is 0, so with end 0 the whole file must match the copy. The seen time goes back
    // before the file's own does, or the restored time would look like someone else's change.
    record.end = 0;
    record.seenTime = record.oldTime;
    if (!WriteRecordProgress(recordFd, record) || calls.Sync(file, path) != 0)
        return false;
    const timespec times[2] = {{0, UTIME_OMIT}, record.oldTime};
    (void)::futimens(file, times);
    return true;
}

} // namespace tidemoor
