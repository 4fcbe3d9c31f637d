/*
 * Goes through the recovery folder for journals no longer in use, deletes those that are too old
 * or have nothing to recover, and returns the rest. Each returned entry keeps its file's
 * descriptor open as its lock, until RemoveDiedJournal closes it or the entry goes. The entries
 * share one descriptor of the folder, through which a file is later removed by name.
 */
#include "model/journal/DiedJournals.h"

#include "model/files/FolderNames.h"
#include "model/files/LockedFile.h"
#include "model/journal/JournalRecords.h"
#include "model/journal/RecoveryFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {
namespace {

// The name must be longer than the ending: a file called just ".journal" does not match.
bool EndsWith(const std::string& name, const std::string& end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::vector<DiedJournal> FindDiedJournals(int folder, const std::string& path, std::int64_t now,
                                          const std::stop_token& stop) {
    std::vector<DiedJournal> found;
    const auto shared = std::make_shared<const Descriptor>(SameFolder(folder));
    if (shared->Get() < 0)
        return found;
    for (const std::string& name : NamesInFolder(folder)) {
        if (stop.stop_requested())
            break;
        // A base's file: <journal>.<n>.part.
        const bool half = EndsWith(name, ".part") && name.find(".journal.") != std::string::npos;
        if (!half && !EndsWith(name, ".journal"))
            continue;
        Descriptor fd(OpenAbandoned(folder, name, O_RDWR));
        if (fd.Get() < 0 || !IsOwnJournal(fd.Get()))
            continue; // in use, or not a journal of this user's
        struct stat st {};
        const bool old = ::fstat(fd.Get(), &st) != 0 || now - st.st_mtime > kJournalKeepSeconds;
        if (half || old) {
            ::unlinkat(folder, name.c_str(), 0);
            continue;
        }
        const JournalContents contents = ReadJournal(fd.Get(), false, 0, stop);
        // A stopped read may have counted too little, so the file is left alone rather than judged
        // empty and deleted.
        if (stop.stop_requested())
            break;
        // Bytes past the whole part: a file of 5000 bytes with 4800 whole is kept even when no
        // step was counted.
        const bool damaged = std::uint64_t(st.st_size) > contents.wholeBytes;
        if (contents.steps == 0 && contents.unreadSteps == 0 && !damaged) {
            ::unlinkat(folder, name.c_str(), 0);
            continue;
        }
        DiedJournal journal;
        journal.path = path + "/" + name;
        journal.folder = shared;
        journal.file = name;
        journal.lock = std::move(fd);
        journal.name = contents.base.name;
        journal.lastEdit = st.st_mtime;
        journal.steps = contents.steps;
        journal.stepBytes = contents.stepBytes;
        journal.unreadSteps = contents.unreadSteps;
        journal.problem = contents.problem;
        journal.wholeBytes = contents.wholeBytes;
        journal.sound = contents.hasBase;
        found.push_back(std::move(journal));
    }
    return found;
}

std::vector<DiedJournal> FindDiedJournals(const std::string& path, std::int64_t now) {
    // This descriptor closes on return; the entries go on with the shared one made in the call
    // below.
    const Descriptor folder = OpenRecoveryFolder(path);
    return FindDiedJournals(folder.Get(), path, now);
}

void RemoveDiedJournal(DiedJournal& journal) {
    // The name goes while the lock is still held. Without a descriptor or a folder, nothing is
    // unlinked.
    if (journal.lock.Get() >= 0 && journal.folder)
        ::unlinkat(journal.folder->Get(), journal.file.c_str(), 0);
    journal.lock.Close();
}

} // namespace tidemoor
