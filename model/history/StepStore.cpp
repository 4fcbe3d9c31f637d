/*
 * Keeps appended bytes in memory chunks until the next append would pass the limit, then moves
 * them all to an unlinked temporary file and goes on there. Whether fd_ is negative tells which of
 * the two holds the bytes, and the switch goes one way only. size_ counts the bytes in both
 * states, and a Reader checks against it. A store in a file must be finished before it is read,
 * since bytes still in pending_ are counted but not yet on disk.
 */
#include "model/history/StepStore.h"

#include "model/core/Exceptions.h"
#include "model/core/FullIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tidemoor {
namespace {

// Big steps grow by whole chunks, so no reallocation ever copies more than one.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;
// What a file store keeps before writing, and reads at a time.
constexpr std::size_t kFileBufferBytes = std::size_t(256) << 10;

// Where the file may go, in order: the store's own folder, or TMPDIR, then /var/tmp (on disk
// where /tmp is memory, which would defeat the point), then /tmp.
std::vector<std::string> TemporaryFolders(const std::string& folder) {
    // A folder given here, or else a TMPDIR that is set and not empty, is the only candidate: when
    // it fails, no other is tried.
    if (!folder.empty())
        return {folder};
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0')
        return {tmpdir};
    return {"/var/tmp", "/tmp"};
}

} // namespace

StepStore::StepStore(std::size_t memoryLimit, std::string folder)
    : memoryLimit_(memoryLimit), folder_(std::move(folder)) {}

StepStore::~StepStore() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t StepStore::MemoryBytes() const {
    std::size_t bytes = pending_.capacity();
    for (const auto& chunk : chunks_)
        bytes += chunk.capacity();
    return bytes;
}

void StepStore::Append(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The new bytes are counted before they are stored: with a limit of 1000 and 900 held, 100
    // more stay in memory and 101 go to the file.
    if (fd_ < 0 && MemoryBytes() + size > memoryLimit_)
        MoveToFile();
    if (fd_ >= 0) {
        // Waiting bytes go out first, which keeps the order when a large piece skips the buffer.
        // With 200 KiB waiting, 100 KiB more flushes the 200 and then waits itself.
        if (pending_.size() + size > kFileBufferBytes)
            FlushBuffer();
        if (size >= kFileBufferBytes)
            WriteOut(bytes, size);
        else
            pending_.insert(pending_.end(), bytes, bytes + size);
        size_ += size;
        return;
    }
    // Room for all of it first: a store that runs out of memory keeps whole records only.
    const std::size_t chunksBefore = chunks_.size();
    try {
        std::size_t room = 0;
        if (!chunks_.empty()) {
            auto& chunk = chunks_.back();
            const std::size_t take = std::min(size, kChunkBytes - chunk.size());
            // A small step stays small: the first chunk grows as a vector does.
            if (chunk.capacity() < chunk.size() + take)
                chunk.reserve(
                    std::min(std::max(2 * chunk.capacity(), chunk.size() + take), kChunkBytes));
            room = take;
        }
        while (room < size) {
            chunks_.emplace_back().reserve(chunks_.size() > 1 ? kChunkBytes
                                                              : std::min(size - room, kChunkBytes));
            room += std::min(size - room, kChunkBytes);
        }
    } catch (...) {
        // Only the chunks added here are dropped; the last old one gained at most spare capacity,
        // so its bytes and size_ are unchanged.
        chunks_.resize(chunksBefore);
        throw;
    }
    size_ += size;
    // Starts at the last old chunk, which may be full and then takes 0 bytes. With 1,048,000 bytes
    // in it, 1000 more split into 576 here and 424 in the next. The reserved room means no insert
    // reallocates.
    for (std::size_t i = chunksBefore == 0 ? 0 : chunksBefore - 1; size > 0; ++i) {
        auto& chunk = chunks_[i];
        const std::size_t take = std::min(size, kChunkBytes - chunk.size());
        chunk.insert(chunk.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
    }
}

void StepStore::Finish() {
    if (fd_ >= 0) {
        FlushBuffer();
        std::vector<std::uint8_t>().swap(pending_);
    } else if (!chunks_.empty()) {
        chunks_.back().shrink_to_fit();
    }
}

void StepStore::MoveToFile() {
    std::string path;
    int fd = -1;
    for (const std::string& folder : TemporaryFolders(folder_)) {
        path = folder + "/tidemoor-undo-XXXXXX";
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0)
            break;
    }
    if (fd < 0)
        throw Exception(ErrorKind::CannotCreate, "Cannot create file " + path);
    // Nameless from here on: nothing is left behind, whatever happens to the process.
    ::unlink(path.c_str());
    try {
        // Reserved before fd_ is set: if memory runs out here, the store still counts as in
        // memory, with its chunks whole.
        pending_.reserve(kFileBufferBytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    fd_ = fd;
    for (const auto& chunk : chunks_)
        WriteOut(chunk.data(), chunk.size());
    std::vector<std::vector<std::uint8_t>>().swap(chunks_);
}

void StepStore::FlushBuffer() {
    WriteOut(pending_.data(), pending_.size());
    pending_.clear();
}

void StepStore::WriteOut(const std::uint8_t* data, std::size_t size) {
    if (WriteFull(fd_, data, size).done < size)
        throw Exception(ErrorKind::WriteError, "Stream write error");
}

StepStore::Reader::Reader(const StepStore& store) : store_(store) {}

void StepStore::Reader::Skip(std::size_t size) {
    // offset_ never passes size_, so this subtraction cannot wrap, whereas offset_ + size could.
    if (size > store_.size_ - offset_)
        throw Exception(ErrorKind::ReadError, "Stream read error");
    offset_ += size;
}

void StepStore::Reader::Read(void* out, std::size_t size) {
    if (size > store_.size_ - offset_)
        throw Exception(ErrorKind::ReadError, "Stream read error");
    auto* to = static_cast<std::uint8_t*>(out);
    while (size > 0) {
        std::size_t take = 0;
        if (store_.fd_ < 0) {
            // Division finds the chunk because every chunk but the last is full: offset 1,048,580
            // is byte 4 of chunk 1.
            const auto& chunk = store_.chunks_[offset_ / kChunkBytes];
            const std::size_t at = offset_ % kChunkBytes;
            take = std::min(size, chunk.size() - at);
            std::memcpy(to, chunk.data() + at, take);
        } else {
            // Also true on the first read, when buffer_ is empty, and after a Skip past its end.
            if (offset_ < bufferStart_ || offset_ >= bufferStart_ + buffer_.size()) {
                // Reads are sequential: refill from here.
                buffer_.resize(
                    std::size_t(std::min<std::uint64_t>(kFileBufferBytes, store_.size_ - offset_)));
                if (ReadFullAt(store_.fd_, buffer_.data(), buffer_.size(), offset_).done <
                    buffer_.size())
                    throw Exception(ErrorKind::ReadError, "Stream read error");
                bufferStart_ = offset_;
            }
            const std::size_t at = std::size_t(offset_ - bufferStart_);
            take = std::min(size, buffer_.size() - at);
            std::memcpy(to, buffer_.data() + at, take);
        }
        to += take;
        offset_ += take;
        size -= take;
    }
}

} // namespace tidemoor
