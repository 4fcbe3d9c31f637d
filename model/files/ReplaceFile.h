#pragma once

#include "model/core/Progress.h"
#include "model/files/Descriptor.h"
#include "model/files/PathWalk.h"

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace tidemoor {

// Writes bytes as the file at path. A new file, or a regular file whose owner, group and mode a
// fresh file can take, is written beside the target under a short temporary name
// (".tidemoor-<pid>-<n>.tmp"), synced to disk and renamed over it (then the folder is synced), so
// a failure leaves an existing file exactly as it was and no temporary file behind. Where
// renaming would lose something (another hard link to the file, an owner or group this process
// cannot give, a folder that takes no new file while the file itself is writable) the file is
// written in place, after a copy of its old bytes has been synced beside it
// (".tidemoor-<pid>-<n>.old", with a record of the write in ".tidemoor-<pid>-<n>.rec") or, where
// the folder takes no new file, in the temporary folder; a failed write puts the old bytes back,
// and the copy is removed once the file holds either the new or again the old bytes. These files
// stay locked while in use; before writing, what runs cut short (even by a kill) left in the
// folder is tidied up (see TidyAfterInterruptedWrites). The file is found by FindFileToWrite, and
// every file beside it is made, opened, renamed and removed through its folder's descriptor: a
// symbolic link keeps pointing where it did and its target is written (made, for a dangling one),
// but another user's link in a sticky folder that anyone can write is refused. A device is written
// as it stands. A file written in place whose lock another process holds for a second is in use.
// Fails with Exception of kind CannotCreate, "Cannot create file <path>" (no such folder, no
// permission, a refused link, a folder, a pipe or a socket of that name, a file in use), or
// WriteError, "Stream write error" (the disk filled up, or a write or a sync failed).
void ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The same for a file made of pieces written one after the other (a header, then rows straight
// from a raster), so that no copy of the whole file is needed.
// progress, when given, follows the bytes written (maximum 100).
using ByteSpan = std::span<const std::uint8_t>;
void ReplaceFile(const std::string& path, std::span<const ByteSpan> pieces,
                 Progress* progress = nullptr);

// ReplaceFile for a file whose bytes are handed over while they are made, in any order (a map's
// rows as they are mapped), so that the disk works meanwhile. Where the target is replaced by a
// renamed temporary file, each WriteAt goes to that file at once and its writeback is started;
// Commit then syncs it and renames it over the target. Elsewhere (a device, a file written in
// place, a target that cannot be written) WriteAt writes nothing and Commit writes the whole file
// through ReplaceFile, with its ways and its failures. A failed write is reported by Commit, as
// ReplaceFile reports it; a writer ended without Commit, or whose Commit failed, leaves the target
// as it was and no temporary file behind.
class ReplaceFileWriter {
public:
    // size: the file's length in bytes, or kUnknownSize for a file written from its start on, each
    // piece right after the one before, whose end only Commit tells. progress, when given, follows
    // the bytes written (maximum 100) of a file whose size is known.
    static constexpr std::uint64_t kUnknownSize = UINT64_MAX;
    ReplaceFileWriter(std::string path, std::uint64_t size, Progress* progress = nullptr);
    ~ReplaceFileWriter();
    ReplaceFileWriter(const ReplaceFileWriter&) = delete;
    ReplaceFileWriter& operator=(const ReplaceFileWriter&) = delete;

    // Whether WriteAt's bytes go out as they are given.
    bool Streaming() const { return fd_.Get() >= 0; }
    // Writes the pieces one after the other from offset. Every byte of the file is to be written
    // once before Commit.
    void WriteAt(std::uint64_t offset, std::span<const ByteSpan> pieces);
    // Makes the file at path hold the bytes written; whole gives them in order, for a file that is
    // not streamed. Throws as ReplaceFile throws, and std::logic_error when a streamed file did not
    // get exactly size bytes.
    void Commit(std::span<const ByteSpan> whole);

private:
    void Abort();
    void StartWriteback();

    // Bytes written but not yet handed to the disk are handed over in stretches of this many.
    static constexpr std::uint64_t kWritebackStretch = std::uint64_t(4) << 20;

    std::string path_;
    FileInFolder target_;
    std::string temp_; // its name in target_'s folder
    Descriptor fd_;
    std::uint64_t size_;
    std::uint64_t written_ = 0;
    std::uint64_t pendingFrom_ = 0, pendingTo_ = 0; // written, not yet handed to the disk
    bool failed_ = false;
    Progress* progress_;
};

// The system calls of ReplaceFile whose order or failure matters. A test puts its own in place to
// record the order or to make one fail; path names the file or folder behind fd.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int Sync(int fd, const std::string& path);
    // Renames from to to, both names in the folder open at folder.
    virtual int Rename(int folder, const std::string& from, const std::string& to);
    virtual int ChangeOwner(int fd, uid_t owner, gid_t group);
};

// Makes ReplaceFile use calls (nullptr: the system's own again). For tests only.
void SetFileCallsForTesting(FileCalls* replacement);

} // namespace tidemoor
