#pragma once

#include "model/files/ByteDigest.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tidemoor {

class FileCalls;

// The record kept beside the copy of a file's old bytes while the file itself is written over
// (".tidemoor-<pid>-<n>.rec" beside ".tidemoor-<pid>-<n>.old"), so that a write cut short, even
// by a kill, can be undone by a later run. It names the file: the device and inode of its folder
// and of the file itself, and its name in that folder. It holds the file's old size and
// modification time, and how far the write has come: the file holds the new bytes [0, done),
// whose digest it keeps, anything in [done, end), and from end on its old bytes up to the old
// size; seenTime is the file's modification time before the step under way.
struct WriteRecord {
    enum Phase : std::uint64_t {
        Copying = 0,  // the old bytes are being copied: the file is untouched
        Writing = 1,  // the file is being written over, or its old bytes put back
        Finished = 2, // the file holds the new bytes for good
    };
    std::uint64_t folderDevice = 0, folderInode = 0, device = 0, inode = 0, oldSize = 0;
    timespec oldTime{};
    std::uint64_t phase = Copying;
    std::uint64_t done = 0;
    std::uint64_t doneDigest = ByteDigest().Value();
    std::uint64_t end = 0;
    timespec seenTime{};
    std::string name;
};

// The digest of the new bytes [0, at).
struct Checkpoint {
    std::uint64_t at;
    std::uint64_t digest;
};

// The whole record, or its progress only (phase, done, its digest, end and seenTime), written in
// place at fd; false when the write fails.
bool WriteRecordFile(int fd, const WriteRecord& record);
bool WriteRecordProgress(int fd, const WriteRecord& record);
// False when fd holds no whole record.
bool ReadRecordFile(int fd, WriteRecord& record);

// Copies bytes [begin, end) of from to the same offsets of to.
bool CopyRange(int from, int to, std::uint64_t begin, std::uint64_t end);

enum class FileState {
    AsLeft,     // the file holds just what the interrupted write left
    NotTheFile, // it is not the file that was written (another device or inode)
    Changed,    // it has been changed since
};
// What the file open at file holds, against the record and the copy of its old bytes open at
// copy. checkpoints receive digests along the new bytes, from {0, digest of nothing} on.
FileState CompareWithRecord(int file, int copy, const WriteRecord& record,
                            std::vector<Checkpoint>& checkpoints);

// Puts the old bytes back into the file from the copy, from the back to the front, so that the
// record, rewritten before each step, stays true whenever the run is cut short; then syncs the
// file (path names it for calls) and gives it back its old modification time. checkpoints run
// from {0, digest of nothing} along the new bytes in place. False when a read or write fails.
bool PutOldBytesBack(int file, int copy, int recordFd, WriteRecord& record,
                     const std::vector<Checkpoint>& checkpoints, FileCalls& calls,
                     const std::string& path);

} // namespace tidemoor
