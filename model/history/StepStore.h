#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tidemoor {

// The bytes of one undo step: appended once, then read back from the start any number of times.
// They stay in memory while they fit in the store's memory limit; past it they move to an
// unlinked temporary file, as large editors swap, so a huge step costs disk rather than memory.
// The file has no name from the moment it is made and goes with the store.
class StepStore {
public:
    // folder: where the temporary file goes; empty means TMPDIR, else /var/tmp, else /tmp.
    StepStore(std::size_t memoryLimit, std::string folder = {});
    ~StepStore();
    StepStore(const StepStore&) = delete;
    StepStore& operator=(const StepStore&) = delete;

    // Throws Exception (CannotCreate, WriteError) when the bytes must go to a file that cannot be
    // made or written; the store is then unusable.
    void Append(const void* data, std::size_t size);
    // Appending is over: the file's buffer is written out and spare memory given back.
    void Finish();

    std::uint64_t Size() const { return size_; }
    // What the store holds in memory, spare capacity included.
    std::size_t MemoryBytes() const;
    bool InFile() const { return fd_ >= 0; }

    // Reads the bytes back in order.
    class Reader {
    public:
        explicit Reader(const StepStore& store);
        bool AtEnd() const { return offset_ == store_.size_; }
        // Copies the next size bytes; throws Exception (ReadError) when fewer are left or the
        // file cannot be read.
        void Read(void* out, std::size_t size);
        // Passes over the next size bytes, with the same check.
        void Skip(std::size_t size);

    private:
        const StepStore& store_;
        std::uint64_t offset_ = 0;
        std::vector<std::uint8_t> buffer_; // file stores: the bytes from bufferStart_
        std::uint64_t bufferStart_ = 0;
    };

private:
    void MoveToFile();
    void WriteOut(const std::uint8_t* data, std::size_t size);
    void FlushBuffer();

    std::size_t memoryLimit_;
    std::string folder_;
    std::uint64_t size_ = 0;
    // In memory: chunks of at most kChunkBytes, each appended in turn.
    std::vector<std::vector<std::uint8_t>> chunks_;
    // In a file: the descriptor and the bytes not yet written.
    int fd_ = -1;
    std::vector<std::uint8_t> pending_;
};

} // namespace tidemoor
