#pragma once

#include "model/files/Descriptor.h"

#include <string>

namespace tidemoor {

// Where a file to be written stands: its folder, open (O_PATH: for the *at calls only), and its
// name there, which may not exist yet and is never a symbolic link, "." or "..".
struct FileInFolder {
    Descriptor folder;
    std::string folderPath; // the folder as it was reached, with a closing '/' (empty: ".")
    std::string name;
    std::string Path() const { return folderPath + name; }
};

// Most symbolic links followed on one path, as the kernel counts them.
constexpr int kMaxLinksOnAPath = 40;

// Finds the file path names, one part at a time from folder descriptors, following each symbolic
// link from the folder that holds it as the kernel does, never by a name resolved beforehand. A
// link in a sticky folder that anyone can write is followed only when it belongs to this user or
// to the folder's owner, whatever the system's setting (fs.protected_symlinks): another user's
// link in /tmp must not lead a write into this user's files. False, with errno set, when a part
// is missing or not a folder, a link is refused (EACCES) or there are too many (ELOOP), or path
// names a folder (EISDIR).
bool FindFileToWrite(const std::string& path, FileInFolder& found);

} // namespace tidemoor
