#include "model/files/InterruptedWrites.h"

#include "model/files/Descriptor.h"
#include "model/files/FolderNames.h"
#include "model/files/LockedFile.h"
#include "model/files/ReplaceFile.h"
#include "model/files/WriteRecord.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {
namespace {

// The names of ours in the folder dirfd.
std::vector<std::string> OwnNamesIn(int dirfd) {
    std::vector<std::string> names = NamesInFolder(dirfd);
    std::erase_if(names, [](const std::string& name) {
        return !IsOwnName(name, ".tmp") && !IsOwnName(name, ".rec") && !IsOwnName(name, ".old");
    });
    return names;
}

bool Exists(int dirfd, const std::string& name) {
    struct stat st {};
    return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool OwnedByThisUser(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
}

std::string Stem(const std::string& name) {
    return name.substr(0, name.size() - 4);
}

// The target's folder, and a folder being looked through for what was left.
struct Folder {
    int fd;
    std::string path; // with a closing '/', or empty for the working folder
};

class Tidying {
public:
    Tidying(const Folder& target, const struct stat& identity, FileCalls& calls)
        : target_(target), identity_(identity), calls_(calls) {}

    void LookThrough(const Folder& where) {
        const bool targets = where.fd == target_.fd;
        for (const std::string& name : OwnNamesIn(where.fd)) {
            if (IsOwnName(name, ".rec")) {
                Recover(where, name);
            } else if (targets && IsOwnName(name, ".tmp")) {
                const Descriptor left(OpenAbandoned(where.fd, name, O_RDONLY));
                if (left.Get() >= 0)
                    ::unlinkat(where.fd, name.c_str(), 0);
            } else if (targets && IsOwnName(name, ".old") &&
                       !Exists(where.fd, Stem(name) + ".rec")) {
                // Not made by a run that keeps records: whose old bytes these are is unknown.
                const Descriptor left(OpenAbandoned(where.fd, name, O_RDONLY));
                if (left.Get() >= 0)
                    kept_.push_back({where.path + name, "", KeptBackup::Reason::NoRecord});
            }
        }
    }

    std::vector<KeptBackup> Kept() { return std::move(kept_); }

private:
    void Keep(const std::string& copy, const std::string& file, KeptBackup::Reason reason) {
        kept_.push_back({copy, file, reason});
    }

    // The record named recordName in where, and the copy beside it. Only this user's own are
    // taken: what another user left, in a shared temporary folder say, is never written back.
    void Recover(const Folder& where, const std::string& recordName) {
        const Descriptor record(OpenAbandoned(where.fd, recordName, O_RDWR));
        if (record.Get() < 0 || !OwnedByThisUser(record.Get()))
            return;
        WriteRecord r;
        const bool readable = ReadRecordFile(record.Get(), r);
        if (readable && (r.folderDevice != std::uint64_t(identity_.st_dev) ||
                         r.folderInode != std::uint64_t(identity_.st_ino)))
            return; // a file of another folder
        const std::string copyName = Stem(recordName) + ".old";
        const Descriptor copy(OpenAbandoned(where.fd, copyName, O_RDONLY));
        if (copy.Get() >= 0 && !OwnedByThisUser(copy.Get()))
            return;
        if (copy.Get() < 0) {
            // The record of a write that had not begun or had ended: nothing to undo.
            if (!Exists(where.fd, copyName))
                ::unlinkat(where.fd, recordName.c_str(), 0);
            return;
        }
        const std::string copyPath = where.path + copyName;
        if (!readable) {
            if (where.fd == target_.fd)
                Keep(copyPath, "", KeptBackup::Reason::NoRecord);
            return;
        }
        if (r.phase == WriteRecord::Writing && !PutBack(copy.Get(), record.Get(), r, copyPath))
            return;
        // Before the copy was whole the file was untouched; once finished it holds the new bytes.
        ::unlinkat(where.fd, copyName.c_str(), 0);
        ::unlinkat(where.fd, recordName.c_str(), 0);
    }

    // False when the copy stays.
    bool PutBack(int copy, int record, WriteRecord& r, const std::string& copyPath) {
        const std::string path = target_.path + r.name;
        const Descriptor file(::openat(target_.fd, r.name.c_str(),
                                       O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.Get() < 0) {
            Keep(copyPath, path,
                 errno == ENOENT || errno == ELOOP ? KeptBackup::Reason::FileReplaced
                                                   : KeptBackup::Reason::PutBackFailed);
            return false;
        }
        // Another run is writing the file right now; a later one will look again.
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return false;
        std::vector<Checkpoint> checkpoints;
        switch (CompareWithRecord(file.Get(), copy, r, checkpoints)) {
        case FileState::NotTheFile:
            Keep(copyPath, path, KeptBackup::Reason::FileReplaced);
            return false;
        case FileState::Changed:
            Keep(copyPath, path, KeptBackup::Reason::FileChanged);
            return false;
        case FileState::AsLeft:
            break;
        }
        if (!PutOldBytesBack(file.Get(), copy, record, r, checkpoints, calls_, path)) {
            Keep(copyPath, path, KeptBackup::Reason::PutBackFailed);
            return false;
        }
        return true;
    }

    Folder target_;
    struct stat identity_;
    FileCalls& calls_;
    std::vector<KeptBackup> kept_;
};

} // namespace

std::string Describe(const KeptBackup& kept) {
    const std::string head = "kept " + kept.copy + ", the old bytes of ";
    switch (kept.reason) {
    case KeptBackup::Reason::NoRecord:
        return "kept " + kept.copy + ", left by an interrupted write: nothing tells which file " +
               "its old bytes belong to";
    case KeptBackup::Reason::FileReplaced:
        return head + kept.file + " from an interrupted write: that file is gone or replaced";
    case KeptBackup::Reason::FileChanged:
        return head + kept.file + " from an interrupted write: that file has changed since";
    case KeptBackup::Reason::PutBackFailed:
        return head + kept.file + " from an interrupted write: they could not be put back";
    }
    return head + kept.file;
}

std::vector<KeptBackup> TidyAfterInterruptedWrites(const std::string& target) {
    FileInFolder found;
    if (!FindFileToWrite(target, found))
        return {};
    FileCalls system;
    return TidyAfterInterruptedWrites(found, system);
}

std::vector<KeptBackup> TidyAfterInterruptedWrites(const FileInFolder& target, FileCalls& calls) {
    const int here = target.folder.Get();
    struct stat identity {};
    if (::fstat(here, &identity) != 0)
        return {};
    Tidying tidying({here, target.folderPath}, identity, calls);
    tidying.LookThrough({here, target.folderPath});
    // Where the folder took no new file, the copy was made in the temporary folder.
    const std::string temporary = TempFolder();
    const Descriptor there(::open(temporary.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat other {};
    if (there.Get() >= 0 && ::fstat(there.Get(), &other) == 0 &&
        (other.st_dev != identity.st_dev || other.st_ino != identity.st_ino))
        tidying.LookThrough({there.Get(), temporary});
    return tidying.Kept();
}

} // namespace tidemoor
