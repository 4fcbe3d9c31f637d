#pragma once

#include "model/files/Descriptor.h"

#include <string>

namespace tidemoor {

// Where the journals of running editors live: $XDG_STATE_HOME/tidemoor/recovery, or
// ~/.local/state/tidemoor/recovery when XDG_STATE_HOME is unset or not an absolute path.
std::string RecoveryFolder();

// Opens the recovery folder, making it and any missing folder above it (each 0700; the folders
// above are followed as the kernel follows them). Another user who could write in it could plant
// journals for this editor to restore or take its own away, so, as ssh asks of ~/.ssh, it is used
// only when it is a folder itself (not a symbolic link) of the user's with mode 0700. Every file
// in it is then reached through the descriptor returned, so it cannot be swapped afterwards.
// Throws Exception (CannotCreate) "FOLDER: REASON" otherwise.
Descriptor OpenRecoveryFolder(const std::string& folder);

// Whether the file open at fd may be taken for a journal: a regular file of the user's with mode
// 0600. Anything else in the folder is not the editor's and is left alone.
bool IsOwnJournal(int fd);

// A second descriptor of the same open folder, for another owner; -1 when none can be made.
Descriptor SameFolder(int folder);

} // namespace tidemoor
