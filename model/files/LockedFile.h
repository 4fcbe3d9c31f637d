#pragma once

#include <string>
#include <sys/types.h>

namespace tidemoor {

// The files a write makes for itself beside its target, or in the temporary folder, are named
// ".tidemoor-<pid>-<n><suffix>" and stay locked (flock) by the writer for as long as they are in
// use. A later run tells a file whose writer is gone from one in use by whether it can take the
// lock; the process id only keeps names apart and is never taken as a sign of life.

// Takes the exclusive lock of the file open at fd without waiting on whoever holds it (any user
// who can open the file can lock it), trying again for about a second. False when it is still
// held by then; true also where the file system has no locks.
bool LockWithinAMoment(int fd);

// $TMPDIR, else /tmp, with a closing '/'.
std::string TempFolder();

// Whether name is one of these names with that suffix.
bool IsOwnName(const std::string& name, const std::string& suffix);

// Makes a new file of such a name in the folder open at dirfd, open for reading and writing and
// locked; name receives its name there. Returns -1 with errno set when none can be made.
int CreateLocked(int dirfd, const std::string& suffix, mode_t mode, std::string& name);
// The same under the exact name, which must not exist yet (else -1 with errno EEXIST).
int CreateLockedAt(int dirfd, const std::string& name, mode_t mode);

// Opens name in the folder dirfd when it is a regular file (a symbolic link is not followed)
// whose lock can be taken at once, and returns the descriptor holding the lock; -1 when it is
// anything else, is in use, or no longer bears that name once the lock is held.
int OpenAbandoned(int dirfd, const std::string& name, int flags);

} // namespace tidemoor
