/*
 * Walks a path down to the folder and name a write would land in, holding one folder descriptor
 * and opening each next part relative to it. The parts still to visit wait in a queue: a folder
 * replaces the current descriptor, and a link puts its own parts at the front of the queue. The
 * walk ends at a last part that is missing or is not a folder, and only then is the result filled
 * in.
 */
#include "model/files/PathWalk.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tidemoor {
namespace {

// The parts of path between slashes, empty ones dropped.
std::deque<std::string> Parts(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t from = 0;
    // For "a//b/" this yields "a" and "b"; for "/" it yields nothing. Callers needing the closing
    // slash must look at the path itself.
    while (from <= path.size()) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > from)
            parts.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return parts;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks = 1).
bool MayFollow(const struct stat& link, const struct stat& folder) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The text of the link open (O_PATH | O_NOFOLLOW) at fd.
bool ReadLink(int fd, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlinkat(fd, "", buffer.data(), buffer.size());
        if (n < 0)
            return false;
        // readlinkat cuts a long text silently, so a completely filled buffer may hold only part
        // of it: a 256-byte link is read again with 512.
        if (std::size_t(n) < buffer.size()) {
            text.assign(buffer.data(), std::size_t(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

bool FindFileToWrite(const std::string& path, FileInFolder& found) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const bool fromRoot = path[0] == '/';
    Descriptor folder(::open(fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string where = fromRoot ? "/" : "";
    std::deque<std::string> parts = Parts(path);
    // Whether the last part must be a folder: "out.bmp/" names no file to write.
    bool folderAtEnd = path.back() == '/';
    int links = 0;
    std::string name;
    while (folder.Get() >= 0) {
        if (parts.empty()) {
            errno = EISDIR;
            return false;
        }
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        // A missing or non-folder entry is accepted only when this is false, so "new/" fails with
        // ENOENT while "new" is a file to create.
        const bool aFolder = !last || folderAtEnd || part == "." || part == "..";
        Descriptor entry(::openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (entry.Get() < 0 || ::fstat(entry.Get(), &st) != 0) {
            if (errno != ENOENT || aFolder)
                return false;
            name = part; // a new file
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat in {};
            std::string text;
            // Counted over the whole walk, which ends links that lead back to themselves.
            if (++links > kMaxLinksOnAPath) {
                errno = ELOOP;
                return false;
            }
            if (::fstat(folder.Get(), &in) != 0 || !ReadLink(entry.Get(), text))
                return false;
            if (!MayFollow(st, in)) {
                errno = EACCES;
                return false;
            }
            if (text.empty()) {
                errno = ENOENT;
                return false;
            }
            // The link's parts take its place; a link at the end may name a folder by its slash.
            std::deque<std::string> linked = Parts(text);
            // The current folder stays open, so a relative link starts from where it stands: in
            // "a/l/f" with l naming "../b", the queue becomes "..", "b", "f", walked from a.
            parts.insert(parts.begin(), linked.begin(), linked.end());
            if (last)
                folderAtEnd = folderAtEnd || text.back() == '/';
            if (text[0] == '/') {
                folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                where.assign(1, '/'); // a char: GCC 12 at -O3 takes "/" for an overlap
            }
            continue;
        }
        if (!aFolder) {
            if (S_ISDIR(st.st_mode)) {
                errno = EISDIR;
                return false;
            }
            name = part;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        // The path text grows as walked, so ".." is appended rather than resolved.
        folder = std::move(entry);
        where += part + "/";
        if (last) {
            errno = EISDIR;
            return false;
        }
    }
    // Reached with no folder when opening the starting folder, or "/" for an absolute link,
    // failed; found is then untouched.
    if (folder.Get() < 0)
        return false;
    found.folder = std::move(folder);
    found.folderPath = std::move(where);
    found.name = std::move(name);
    return true;
}

} // namespace tidemoor
