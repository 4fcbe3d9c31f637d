#pragma once

#include <string>

namespace tidemoor {

// Where the journals of running editors live: $XDG_STATE_HOME/tidemoor/recovery, or
// ~/.local/state/tidemoor/recovery when XDG_STATE_HOME is unset or not an absolute path.
std::string RecoveryFolder();

// Makes the folder and any missing parent, each readable by its owner only (0700). Throws
// Exception (CannotCreate) with the system's reason.
void MakeRecoveryFolder(const std::string& folder);

} // namespace tidemoor
