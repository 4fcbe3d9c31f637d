#pragma once

#include "model/files/Descriptor.h"
#include "model/journal/BaseWriter.h"
#include "model/journal/DiedJournals.h"
#include "model/journal/JournalRecords.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace tidemoor {

// The journal of the running editor. It holds its file locked (flock, on a descriptor no child
// process inherits; the base's writer drops its copies at once) for as long as it exists, so that
// another editor can tell it from the journal of one that died. Each record is written at once
// with write(2); a thread of its own makes the writes durable (fdatasync) together, a quarter of a
// second after the first of them, so every record is on disk within about a second, and the
// editor never waits for the disk. A new beginning's base picture is written into a file of its
// own by a thread of the journal's (BaseWriter) from the live picture while editing goes on, and
// the records journaled from its start on follow it there at once; when the base and the records
// of the edits it may have caught are written, that file takes the old journal's place. A step
// whose records weigh kBackgroundBytes or more (a Blue Water pass over a big map) is written by a
// thread of its own, and the records after it follow it there in order, so that the editor does not
// wait for the big write either. A failure stops the journal: nothing more is written, and the
// failure is reported once (TakeFailure).
class JournalWriter {
public:
    // A new journal in the recovery folder at path, made readable by its owner only, holding
    // nothing yet. Throws Exception (CannotCreate) when the folder is not one to use
    // (OpenRecoveryFolder) or the file cannot be made or locked.
    static std::unique_ptr<JournalWriter> Create(const std::string& folder);
    // The same in the folder open at folder, whose path is path; every file of the journal is
    // reached through folder.
    static std::unique_ptr<JournalWriter> Create(Descriptor folder, const std::string& path);
    // Takes over a died editor's journal, and its lock: what lies past its whole records (as
    // ReadJournal found them) is cut off and records follow them. Throws Exception when it is
    // not a journal of the user's own.
    static std::unique_ptr<JournalWriter> Adopt(DiedJournal& journal);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::string& Path() const { return path_; }

    // The journal begins again from base: a new file takes the place of the old one whole, so a
    // journal is never seen half begun. prior: steps the history keeps whose pixels the picture
    // already holds, all done. Returns before the picture is on disk: the picture may change at
    // once, each change under its lock (PictureLock::Changed) and journaled after it; until the
    // new file is whole, a restore finds the old one. Called on the editing thread, which may hold
    // the picture's lock (an edit's push begins the journal anew).
    void StartAnew(const JournalBase& base, LivePicture picture,
                   std::span<const EditRecord> prior = {});
    void AppendStep(const EditRecord& step);
    void AppendMove(int index);
    // The bytes of the steps written since the base.
    std::uint64_t StepBytes() const { return stepBytes_; }
    // How many times the journal has begun anew.
    std::uint64_t Beginnings() const { return beginnings_; }

    bool Failed() const;
    // The first failure's message, once; none after that or when nothing failed.
    std::optional<std::string> TakeFailure();
    // Waits until everything appended so far is on disk (or has failed to get there), a new
    // beginning's base included, and the files of bases given up are gone.
    void Sync();
    // The editor was closed: the journal goes, and nothing more is written. It does not wait for
    // a record on its way.
    void Remove();
    // Lets the journal go: its threads finish what is on its way (a base, records) and end. The
    // caller waits for that kEndWait at most; past it, a thread of its own lets the journal go
    // when the disk lets it, and an end of the program meanwhile loses the records on their way,
    // as a kill does.
    static void End(std::unique_ptr<JournalWriter> writer);
    static constexpr std::chrono::milliseconds kEndWait{2000};

    // A step at least this big is written behind the editor, and so is a base whose picture
    // holds at least this many bytes (SetBaseBehindBytes, for tests, sets another).
    static constexpr std::size_t kBackgroundBytes = std::size_t(8) << 20;
    void SetBaseBehindBytes(std::size_t bytes) { baseBehindBytes_ = bytes; }

private:
    JournalWriter(std::string path, Descriptor folder, Descriptor fd);
    // The path of the file named name in the journal's folder, for messages.
    std::string Shown(const std::string& name) const;
    void Fail(const std::string& message);
    // record: when what is written is a record, the picture's changes it covers (those made
    // before it was appended); generation: the beginning it belongs to.
    template <typename Writing>
    void Write(Writing&& write, std::optional<std::uint64_t> record = std::nullopt);
    template <typename Writing>
    void WriteTo(int fd, Writing&& write, std::optional<std::uint64_t> record,
                 std::uint64_t generation);
    // The picture's changes so far, for a record appended now.
    std::uint64_t Changes() const { return lock_ ? lock_->Changes() : 0; }
    void SyncLoop();
    // The base is written (result 0) or failed: its file takes the journal's place, or goes.
    void BaseEnded(int result, const std::string& part);

    std::string path_;
    std::string name_;  // in the folder
    Descriptor folder_; // the recovery folder, through which its files are reached
    Descriptor fd_;
    std::uint64_t stepBytes_ = 0;
    std::uint64_t beginnings_ = 0;
    std::size_t baseBehindBytes_ = kBackgroundBytes;
    // The lock of the picture the journal began from.
    std::shared_ptr<PictureLock> lock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable synced_;
    std::uint64_t writes_ = 0;   // how many writes were made
    std::uint64_t durable_ = 0;  // how many of them are on disk
    bool folderChanged_ = false; // a rename waits for the folder's sync
    int hurry_ = 0;              // callers of Sync waiting: no gathering
    static constexpr std::chrono::milliseconds kGathering{250};
    bool stop_ = false;
    bool failed_ = false;
    std::optional<std::string> failure_;
    std::thread syncer_;
    // The records written into the file since its base, and the picture's changes they cover.
    std::uint64_t records_ = 0;
    std::uint64_t covered_ = 0;
    // Counts the beginnings; set on the editor's thread under mutex_, so a record on its way to
    // the file before is told apart there.
    std::uint64_t generation_ = 0;
    std::condition_variable recorded_;

    // A base being written into a file of its own (part), and the thread that writes it and puts
    // the file in the journal's place.
    struct BaseJob {
        std::unique_ptr<BaseWriter> base;
        std::string part;
        std::thread thread;
        bool stopped = false; // under jobMutex_
        bool ended = false;   // under jobMutex_
        Descriptor file;      // a stopped job's file, closed by its thread
    };
    // Copies the base, waits for the records of the changes it may hold, ends it and puts its file
    // in the journal's place (or removes it, stopped).
    // locked: whether the copy takes the picture's lock (BaseWriter::Copy).
    void WriteBase(BaseJob& job, bool locked = true);
    // How many records after the base its picture needs: those up to the first that covers
    // changes, once written; none when the job is stopped or the journal failed meanwhile.
    std::optional<std::uint64_t> Settled(const BaseJob& job, std::uint64_t changes);
    // The base on its way is given up: its writer is stopped without waiting for its end, and its
    // file goes when it has ended.
    void StopBase();
    // Waits for the stopped bases' writers (all, or those that ended).
    void ReapStopped(bool all);

    // Records waiting for the thread that writes them behind the editor, oldest first: a big
    // step (or a new beginning's big prior steps) and whatever was appended after it.
    // Each names the file it belongs to: a new beginning leaves the records on their way to the
    // file in the journal's place, without waiting for them.
    struct Queued {
        std::optional<EditRecord> step; // else a move
        bool prior = false;             // a step kept from before a new beginning
        int move = 0;
        std::uint64_t covers = 0; // the picture's changes made before it was appended
        std::shared_ptr<const Descriptor> file;
        std::uint64_t generation = 0; // the beginning of the file it goes to
    };
    void Enqueue(Queued record);
    void RecordLoop();
    // Waits until the thread has written every queued record.
    void Drain();
    // The journal's file as the queued records hold it: a descriptor of its own, made when the
    // first of them is queued after a beginning. Only the editor's thread uses it.
    std::shared_ptr<const Descriptor> queuedFile_;
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Queued> queue_;
    bool recording_ = false; // the thread is writing a record taken from the queue
    bool closing_ = false;
    std::thread recorder_;

    std::mutex jobMutex_; // a job's end against its stop
    std::unique_ptr<BaseJob> job_;
    // While a base is on its way: the file still in the journal's place, kept locked.
    Descriptor inPlace_;
    std::vector<std::unique_ptr<BaseJob>> stopped_;
    std::uint64_t parts_ = 0;  // files made for bases, for their names
    bool baseWaiting_ = false; // under mutex_
    std::condition_variable baseEnded_;
};

} // namespace tidemoor
