#pragma once

#include "model/files/Descriptor.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace tidemoor {

// A journal left by an editor that died, offered for restoring. It stays locked by this editor
// (lock) until the user has decided, so that no other editor offers it meanwhile.
struct DiedJournal {
    std::string path;
    // The recovery folder it was found in, and its name there: it is reached through the folder.
    std::shared_ptr<const Descriptor> folder;
    std::string file;
    Descriptor lock;
    std::string name;            // the picture's file name, as the journal has it
    std::int64_t lastEdit = 0;   // seconds since the epoch: when the journal was last written
    int steps = 0;               // whole steps
    std::uint64_t stepBytes = 0; // what their records take in the file
    int unreadSteps = 0;         // steps after a damaged or cut record
    std::string problem;         // what is wrong with it, or empty
    std::uint64_t wholeBytes = 0;
    // Its base picture passed its check: it can be restored.
    bool sound = false;
};

// Journals older than this that nobody restored are removed.
inline constexpr std::int64_t kJournalKeepSeconds = 30 * 24 * 60 * 60;

// The journals in the recovery folder open at folder (its path: path) whose lock can be taken:
// their editors have died (a running editor holds its own; process ids are never looked at).
// Those that hold nothing to lose (no step, no damage) are removed, and so are those last written
// more than kJournalKeepSeconds before now, and files a journal's new beginning left half made.
// Only regular files of the user's own with mode 0600 are journals (IsOwnJournal): anything else
// is neither offered nor removed. stop: once it is requested, the search ends at its next read,
// removing nothing more; what it found by then is of no use.
std::vector<DiedJournal> FindDiedJournals(int folder, const std::string& path, std::int64_t now,
                                          const std::stop_token& stop = {});
// The same in the folder at path, opened as OpenRecoveryFolder opens it (and throwing as it does).
std::vector<DiedJournal> FindDiedJournals(const std::string& path, std::int64_t now);

// Discard: the journal goes.
void RemoveDiedJournal(DiedJournal& journal);

} // namespace tidemoor
