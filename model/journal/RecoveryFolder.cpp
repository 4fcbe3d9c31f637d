/*
 * Works out the folder that journals are kept in from the environment, and makes a folder level by
 * level.
 */
#include "model/journal/RecoveryFolder.h"

#include "model/core/Exceptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace tidemoor {

std::string RecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/state";
    }
    // Trailing slashes go so that the suffix adds exactly one: "/data/state//" gives
    // "/data/state/tidemoor/recovery".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/tidemoor/recovery";
}

void MakeRecoveryFolder(const std::string& folder) {
    // Searching from 1 skips the leading slash, which would give an empty part: "/a/b" makes "/a",
    // then "/a/b".
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw Exception(ErrorKind::CannotCreate,
                            "Cannot create folder " + part + ": " + std::strerror(errno));
        if (slash == std::string::npos)
            break;
    }
    // EEXIST also comes back for a plain file, so only this check proves a folder.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Exception(ErrorKind::CannotCreate, "Cannot create folder " + folder);
}

} // namespace tidemoor
