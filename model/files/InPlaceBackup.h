#pragma once

#include "model/files/ByteDigest.h"
#include "model/files/Descriptor.h"
#include "model/files/PathWalk.h"
#include "model/files/WriteRecord.h"

#include <cstdint>
#include <string>
#include <sys/uio.h>
#include <vector>

namespace tidemoor {

class FileCalls;

// The guard of a write over a regular file itself: a synced copy of its old bytes and the record
// of the write (see WriteRecord), made beside the file or, where its folder takes no new file, in
// the temporary folder, and both held locked while the write goes on. Should the write fail, the
// old bytes go back; should the process die, both files stay for a later run to undo the write.
class InPlaceBackup {
public:
    // Copies the old bytes of target, open for reading and writing at fd. Fails with Exception:
    // CannotCreate naming path when no copy can be made, WriteError when it cannot be written.
    InPlaceBackup(const std::string& path, const FileInFolder& target, int fd, FileCalls& calls);
    InPlaceBackup(const InPlaceBackup&) = delete;
    InPlaceBackup& operator=(const InPlaceBackup&) = delete;

    // Before bytes [at, at + length) of the file are written: the record says so. False when it
    // cannot.
    bool Writing(std::uint64_t at, std::uint64_t length);
    // After the write at the last Writing put out n bytes of iov.
    void Wrote(const iovec* iov, std::uint64_t n);
    // Before the file, wholly written, is cut to size.
    bool Truncating(std::uint64_t size);
    // The write failed: puts the old bytes back and, when the file holds them again, removes the
    // copy and the record.
    bool PutBack();
    // The file holds the new bytes for good: the copy and the record go.
    void Finish();

private:
    bool MakeIn(int folder, const std::string& folderPath);
    void Remove();

    int file_;
    FileCalls& calls_;
    std::string target_;
    // Where the copy and the record are, and their names there.
    Descriptor where_;
    std::string wherePath_, copyName_, recordName_;
    Descriptor copy_, record_;
    WriteRecord state_;
    ByteDigest digest_;
    std::uint64_t written_ = 0;
    bool truncating_ = false;
    std::vector<Checkpoint> checkpoints_;
};

} // namespace tidemoor
