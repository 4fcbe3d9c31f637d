#pragma once

#include "model/files/PathWalk.h"

#include <string>
#include <vector>

namespace tidemoor {

class FileCalls;

// A copy of a file's old bytes, left by a write over the file itself that was cut short, which a
// later run did not put back; it stays where it is.
struct KeptBackup {
    enum class Reason {
        NoRecord,      // nothing tells which file it belongs to
        FileReplaced,  // the file is gone, or another file now bears its name
        FileChanged,   // the file has changed since the write stopped
        PutBackFailed, // the old bytes could not be written back
    };
    std::string copy; // the copy's path
    std::string file; // the file it belongs to, where known
    Reason reason = Reason::NoRecord;
};

// What happened, in a sentence for the user (no closing period).
std::string Describe(const KeptBackup& kept);

// Tidies up after earlier writes into the folder of target that were cut short, even by a kill;
// the folder is the one a write of target lands in (see FindFileToWrite), and none when the path
// leads nowhere a write may go.
// It removes their temporary files (".tidemoor-*.tmp", regular files only) whose lock it can
// take, that is whose writer is gone. For each copy of old bytes whose writer is gone, kept in
// the folder or, for a file of the folder, in the temporary folder, it puts the old bytes back
// over the file when that is still the same file and holds just what the interrupted write left,
// then removes the copy; otherwise it leaves the copy and returns it. Never fails.
std::vector<KeptBackup> TidyAfterInterruptedWrites(const std::string& target);
// The same for the file found in its folder, syncing through calls.
std::vector<KeptBackup> TidyAfterInterruptedWrites(const FileInFolder& target, FileCalls& calls);

} // namespace tidemoor
