#pragma once

#include "model/files/Descriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tidemoor {

// A journal left by an editor that died, offered for restoring. It stays locked by this editor
// (lock) until the user has decided, so that no other editor offers it meanwhile.
struct DiedJournal {
    std::string path;
    Descriptor lock;
    std::string name;          // the picture's file name, as the journal has it
    std::int64_t lastEdit = 0; // seconds since the epoch: when the journal was last written
    int steps = 0;             // whole steps
    int unreadSteps = 0;       // steps after a damaged or cut record
    std::string problem;       // what is wrong with it, or empty
    std::uint64_t wholeBytes = 0;
};

// Journals older than this that nobody restored are removed.
inline constexpr std::int64_t kJournalKeepSeconds = 30 * 24 * 60 * 60;

// The journals in folder whose lock can be taken: their editors have died (a running editor
// holds its own; process ids are never looked at). Those that hold nothing to lose (no step, no
// damage) are removed, and so are those last written more than kJournalKeepSeconds before now,
// and files a journal's new beginning left half made. None when the folder is missing.
std::vector<DiedJournal> FindDiedJournals(const std::string& folder, std::int64_t now);

// Discard: the journal goes.
void RemoveDiedJournal(DiedJournal& journal);

} // namespace tidemoor
