#pragma once

#include "model/files/Descriptor.h"
#include "model/journal/JournalRecords.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace tidemoor {

// The journal of the running editor. It holds its file locked (flock, on a descriptor no child
// process inherits) for as long as it exists, so that another editor can tell it from the journal
// of one that died. Each record is written at once with write(2); a thread of its own makes the
// writes durable (fdatasync) as they come, so every record is on disk within about a second, and
// the editor never waits for the disk. A failure stops the journal: nothing more is written, and
// the failure is reported once (TakeFailure).
class JournalWriter {
public:
    // A new journal in folder, made readable by its owner only, holding nothing yet. Throws
    // Exception (CannotCreate) when the folder or the file cannot be made or locked.
    static std::unique_ptr<JournalWriter> Create(const std::string& folder);
    // Takes over a died editor's journal, whose lock fd holds: what lies past its whole records
    // (wholeBytes, as ReadJournal found them) is cut off and records follow them.
    static std::unique_ptr<JournalWriter> Adopt(std::string path, Descriptor fd,
                                                std::uint64_t wholeBytes);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::string& Path() const { return path_; }

    // The journal begins again from base: a new file takes the place of the old one whole, so a
    // journal is never seen half begun. prior: steps the history keeps whose pixels the picture
    // already holds, all done.
    void StartAnew(const JournalBase& base, const RasterImage* picture,
                   std::span<const JournalStep> prior = {});
    void AppendStep(const JournalStep& step);
    void AppendMove(int index);
    // The bytes of the steps written since the base.
    std::uint64_t StepBytes() const { return stepBytes_; }
    // How many times the journal has begun anew.
    std::uint64_t Beginnings() const { return beginnings_; }

    bool Failed() const;
    // The first failure's message, once; none after that or when nothing failed.
    std::optional<std::string> TakeFailure();
    // Waits until everything written so far is on disk (or has failed to get there).
    void Sync();
    // The editor was closed: the journal goes, and nothing more is written.
    void Remove();

private:
    JournalWriter(std::string path, Descriptor fd);
    void Fail(const std::string& message);
    template <typename Writing> void Write(Writing&& write);
    void SyncLoop();

    std::string path_;
    Descriptor fd_;
    std::uint64_t stepBytes_ = 0;
    std::uint64_t beginnings_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable synced_;
    std::uint64_t writes_ = 0;   // how many writes were made
    std::uint64_t durable_ = 0;  // how many of them are on disk
    bool folderChanged_ = false; // a rename waits for the folder's sync
    bool stop_ = false;
    bool failed_ = false;
    std::optional<std::string> failure_;
    std::thread syncer_;
};

} // namespace tidemoor
