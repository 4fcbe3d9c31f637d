/*
 * Takes over journals left by editors that have ended: every candidate file is locked first, and
 * only then judged by age, kind and content. Files with nothing to restore are unlinked on the
 * spot; the others are returned with their lock still held. ReadJournal runs without contents
 * here, so the pictures and steps are checked and counted but not kept. RemoveDiedJournal ends an
 * offer the user turns down.
 */
#include "model/journal/DiedJournals.h"

#include "model/files/LockedFile.h"
#include "model/journal/JournalRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {
namespace {

bool EndsWith(const std::string& name, const std::string& end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::vector<DiedJournal> FindDiedJournals(const std::string& folder, std::int64_t now) {
    std::vector<DiedJournal> found;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return found;
    // All names are copied before any file is touched, because the loop below unlinks entries of
    // the very folder being listed.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get()))
        names.emplace_back(entry->d_name);
    const int dirfd = ::dirfd(dir.get());
    for (const std::string& name : names) {
        // A base's file: <journal>.<n>.part.
        const bool half = EndsWith(name, ".part") && name.find(".journal.") != std::string::npos;
        if (!half && !EndsWith(name, ".journal"))
            continue;
        Descriptor fd(OpenAbandoned(dirfd, name, O_RDWR));
        if (fd.Get() < 0)
            continue; // in use, or not a regular file
        struct stat st {};
        const bool old = ::fstat(fd.Get(), &st) != 0 || now - st.st_mtime > kJournalKeepSeconds;
        if (half || old) {
            ::unlinkat(dirfd, name.c_str(), 0);
            continue;
        }
        const JournalContents contents = ReadJournal(fd.Get(), false);
        // Bytes beyond the last whole record count as damage and keep a journal that has no
        // readable step. An empty file has 0 for both sizes and is removed.
        const bool damaged = std::uint64_t(st.st_size) > contents.wholeBytes;
        if (contents.steps == 0 && contents.unreadSteps == 0 && !damaged) {
            ::unlinkat(dirfd, name.c_str(), 0);
            continue;
        }
        DiedJournal journal;
        journal.path = folder + "/" + name;
        journal.lock = std::move(fd);
        journal.name = contents.base.name;
        journal.lastEdit = st.st_mtime;
        journal.steps = contents.steps;
        journal.unreadSteps = contents.unreadSteps;
        journal.problem = contents.problem;
        journal.wholeBytes = contents.wholeBytes;
        found.push_back(std::move(journal));
    }
    return found;
}

void RemoveDiedJournal(DiedJournal& journal) {
    // The name goes while the lock is still held, so no other editor can take the journal in
    // between.
    if (journal.lock.Get() >= 0)
        ::unlink(journal.path.c_str());
    journal.lock.Close();
}

} // namespace tidemoor
