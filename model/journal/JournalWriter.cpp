#include "model/journal/JournalWriter.h"

#include "model/core/Exceptions.h"
#include "model/core/ThreadStart.h"
#include "model/files/LockedFile.h"
#include "model/journal/RecoveryFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tidemoor {
namespace {

// A new file named name in the folder open at folder, readable and writable by its owner only
// whatever the umask (a journal of any other mode is not taken for one), locked without waiting.
// It is made without a name, locked, and only then linked into the folder: another editor
// looking for died journals meanwhile never finds it unlocked and takes it for one. Where the file
// system cannot make a file without a name, the file is made under its name and given up when
// someone took it before its lock. A file system that offers no locks cannot keep journals apart,
// so it has none. shown: its path, for the message.
Descriptor CreateLockedJournal(int folder, const std::string& name, const std::string& shown) {
    Descriptor fd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    const char* failed = nullptr;
    if (fd.Get() < 0) {
        // A file system that makes no file without a name: one under its name, locked at once.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            fd = Descriptor(CreateLockedAt(folder, name, 0600));
        if (fd.Get() < 0)
            failed = errno == EWOULDBLOCK ? "Cannot lock file " : "Cannot create file ";
        else if (::fchmod(fd.Get(), 0600) != 0)
            failed = "Cannot create file ";
        if (failed != nullptr && fd.Get() >= 0) {
            const int error = errno;
            ::unlinkat(folder, name.c_str(), 0);
            errno = error;
        }
    } else if (::fchmod(fd.Get(), 0600) != 0) {
        failed = "Cannot create file ";
    } else if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        failed = "Cannot lock file ";
    } else if (::linkat(fd.Get(), "", folder, name.c_str(), AT_EMPTY_PATH) != 0) {
        // Linking a descriptor needs a privilege; its name under /proc does not.
        const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            failed = "Cannot create file ";
    }
    if (failed != nullptr)
        throw Exception(ErrorKind::CannotCreate, failed + shown + ": " + SystemReason(errno));
    return fd;
}

// ioprio_set(2) has no wrapper in the C library: the best-effort class at its lowest priority,
// for the calling thread alone.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioBestEffortLowest = (2 << 13) | 7;

// The base's thread yields the disk to whatever the user waits for. Its processor priority stays:
// it holds the picture's lock for each band's copy, which an edit may be waiting for.
void WriteBehind() {
    ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioBestEffortLowest);
}

std::string NameIn(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

JournalWriter::JournalWriter(std::string path, Descriptor folder, Descriptor fd)
    : path_(std::move(path)), name_(NameIn(path_)), folder_(std::move(folder)), fd_(std::move(fd)) {
    syncer_ = StartThread([this] { SyncLoop(); });
    if (syncer_.joinable())
        recorder_ = StartThread([this] { RecordLoop(); });
    if (recorder_.joinable())
        return;
    // Without both the journal cannot keep its promise of records on disk within a second.
    if (syncer_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        syncer_.join();
    }
    throw Exception(ErrorKind::CannotCreate,
                    "Cannot start a thread for " + path_ + ": " + SystemReason(EAGAIN));
}

std::unique_ptr<JournalWriter> JournalWriter::Create(const std::string& folder) {
    return Create(OpenRecoveryFolder(folder), folder);
}

std::unique_ptr<JournalWriter> JournalWriter::Create(Descriptor folder, const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string name = std::to_string(std::time(nullptr)) + "-" + std::to_string(::getpid()) +
                             "-" + std::to_string(counter++) + ".journal";
    Descriptor fd = CreateLockedJournal(folder.Get(), name, path + "/" + name);
    std::unique_ptr<JournalWriter> writer;
    try {
        writer.reset(new JournalWriter(path + "/" + name, SameFolder(folder.Get()), std::move(fd)));
    } catch (...) {
        ::unlinkat(folder.Get(), name.c_str(), 0);
        throw;
    }
    writer->Write([&](int out) { WriteJournalMagic(out); });
    if (writer->Failed())
        throw Exception(ErrorKind::CannotCreate, *writer->TakeFailure());
    return writer;
}

std::unique_ptr<JournalWriter> JournalWriter::Adopt(DiedJournal& journal) {
    Descriptor folder = journal.folder ? SameFolder(journal.folder->Get()) : Descriptor();
    const int fd = journal.lock.Get();
    if (folder.Get() < 0 || fd < 0 || !IsOwnJournal(fd) || journal.file != NameIn(journal.path))
        throw Exception(ErrorKind::CannotCreate, "Cannot write file " + journal.path +
                                                     ": it is not a journal of the user's");
    if (::ftruncate(fd, off_t(journal.wholeBytes)) != 0 ||
        ::lseek(fd, off_t(journal.wholeBytes), SEEK_SET) < 0)
        throw Exception(ErrorKind::WriteError,
                        "Cannot write file " + journal.path + ": " + SystemReason(errno));
    std::unique_ptr<JournalWriter> writer(
        new JournalWriter(journal.path, std::move(folder), std::move(journal.lock)));
    // The steps it holds weigh on when it begins anew as much as those this editor adds.
    writer->stepBytes_ = journal.stepBytes;
    return writer;
}

JournalWriter::~JournalWriter() {
    // The records on their way are written and the base on its way is finished: the journal left
    // behind is whole.
    {
        std::lock_guard lock(queueMutex_);
        closing_ = true;
    }
    queueChanged_.notify_all();
    recorder_.join();
    // Every change of the picture has its record by now: the base needs nothing more.
    {
        std::lock_guard lock(mutex_);
        covered_ = std::max(covered_, Changes());
    }
    recorded_.notify_all();
    if (job_)
        job_->thread.join();
    ReapStopped(true);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    syncer_.join();
}

bool JournalWriter::Failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::optional<std::string> JournalWriter::TakeFailure() {
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

void JournalWriter::Fail(const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        if (!failed_)
            failure_ = message;
        failed_ = true;
    }
    recorded_.notify_all();
}

template <typename Writing>
void JournalWriter::Write(Writing&& write, std::optional<std::uint64_t> record) {
    WriteTo(fd_.Get(), std::forward<Writing>(write), record, generation_);
}

template <typename Writing>
void JournalWriter::WriteTo(int fd, Writing&& write, std::optional<std::uint64_t> record,
                            std::uint64_t generation) {
    if (Failed() || fd < 0)
        return;
    try {
        std::forward<Writing>(write)(fd);
    } catch (const std::bad_alloc&) {
        Fail("Out of memory");
        return;
    } catch (const std::exception& e) {
        Fail(e.what());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        ++writes_;
        // A record on its way to the journal before the last beginning is not one of the new
        // base's.
        if (record && generation == generation_) {
            ++records_;
            covered_ = std::max(covered_, *record);
        }
    }
    wake_.notify_all();
    if (record)
        recorded_.notify_all();
}

void JournalWriter::StartAnew(const JournalBase& base, LivePicture picture,
                              std::span<const EditRecord> prior) {
    // The records on their way belong to the journal in place, which stays the journal if the
    // new beginning fails: they go on to it, on descriptors of their own, while this goes on.
    queuedFile_.reset();
    // A base still on its way is of no use now.
    StopBase();
    ReapStopped(false);
    if (Failed() || fd_.Get() < 0)
        return;
    // Each base has a file of its own: a stopped one's writer may not have ended yet.
    auto job = std::make_unique<BaseJob>();
    job->part = name_ + "." + std::to_string(++parts_) + ".part";
    try {
        Descriptor fresh = CreateLockedJournal(folder_.Get(), job->part, Shown(job->part));
        std::shared_ptr<PictureLock> lock = picture.lock;
        job->base = std::make_unique<BaseWriter>(fresh.Get(), base, std::move(picture));
        // The steps follow the room the base will fill.
        if (::lseek(fresh.Get(), off_t(job->base->Bytes()), SEEK_SET) < 0)
            throw Exception(ErrorKind::WriteError,
                            "Cannot write file " + Shown(job->part) + ": " + SystemReason(errno));
        // The steps the history keeps follow the base; a big one (a Blue Water pass) goes behind
        // the editor with them, after the switch below.
        std::uint64_t bytes = 0;
        for (const EditRecord& step : prior)
            bytes += JournalStepBytes(step);
        const bool priorBehind = bytes >= kBackgroundBytes;
        if (!priorBehind)
            for (const EditRecord& step : prior)
                WriteJournalStep(fresh.Get(), step, true);
        stepBytes_ = bytes;
        ++beginnings_;
        Descriptor previous;
        {
            std::lock_guard guard(mutex_);
            // The syncing thread works on a copy of the descriptor, so this one may go now.
            previous = std::exchange(fd_, std::move(fresh));
            ++writes_;
            baseWaiting_ = true;
            // The base's start: every change before it is in the picture it copies.
            lock_ = std::move(lock);
            ++generation_;
            records_ = priorBehind ? 0 : prior.size();
            covered_ = job->base->Changes();
        }
        if (priorBehind)
            for (const EditRecord& step : prior)
                Enqueue({step, true, 0, job->base->Changes(), nullptr, 0});
        std::lock_guard guard(jobMutex_);
        // The file in the journal's place stays locked until another takes its place; a given-up
        // base's file goes with the stopped job, whose thread closes it (the last close of a big
        // file costs its pages' release).
        if (inPlace_.Get() < 0)
            inPlace_ = std::move(previous);
        else if (!stopped_.empty())
            stopped_.back()->file = std::move(previous);
    } catch (const std::exception& e) {
        ::unlinkat(folder_.Get(), job->part.c_str(), 0);
        Fail(e.what());
        return;
    }
    wake_.notify_all();
    std::thread thread;
    if (job->base->PixelBytes() >= baseBehindBytes_)
        thread = StartThread([this, job = job.get()] {
            WriteBehind();
            WriteBase(*job);
        });
    if (!thread.joinable()) {
        // Small, or no thread to write it behind the editor: written here at once, so that what
        // follows is in the journal as it comes.
        WriteBase(*job, false);
        return;
    }
    job_ = std::move(job);
    job_->thread = std::move(thread);
}

void JournalWriter::WriteBase(BaseJob& job, bool locked) {
    int result = job.base->Copy(locked);
    if (result == 0) {
        const std::optional<std::uint64_t> settle = Settled(job, job.base->Changes());
        result = settle ? job.base->Finish(*settle) : -1;
    }
    std::lock_guard lock(jobMutex_);
    if (job.stopped) {
        ::unlinkat(folder_.Get(), job.part.c_str(), 0);
        job.file.Close();
    } else {
        BaseEnded(result, job.part);
    }
    job.ended = true;
}

std::optional<std::uint64_t> JournalWriter::Settled(const BaseJob& job, std::uint64_t changes) {
    // The editor journals each change right after making it, so the records are not far behind.
    std::unique_lock lock(mutex_);
    recorded_.wait(lock, [&] { return covered_ >= changes || failed_ || job.base->Stopped(); });
    if (failed_ || job.base->Stopped())
        return std::nullopt;
    return records_;
}

void JournalWriter::StopBase() {
    if (!job_)
        return;
    bool ended;
    {
        std::lock_guard lock(jobMutex_);
        ended = job_->ended;
        job_->stopped = !ended;
    }
    if (ended) {
        job_->thread.join();
        job_.reset();
        return;
    }
    job_->base->Stop();
    stopped_.push_back(std::move(job_));
    {
        std::lock_guard lock(mutex_);
        baseWaiting_ = false;
    }
    baseEnded_.notify_all();
    recorded_.notify_all();
}

void JournalWriter::ReapStopped(bool all) {
    std::vector<std::unique_ptr<BaseJob>> going;
    {
        std::lock_guard lock(jobMutex_);
        for (auto it = stopped_.begin(); it != stopped_.end();) {
            if (all || (*it)->ended) {
                going.push_back(std::move(*it));
                it = stopped_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::unique_ptr<BaseJob>& job : going)
        job->thread.join();
}

std::string JournalWriter::Shown(const std::string& name) const {
    return path_.substr(0, path_.size() - name_.size()) + name;
}

void JournalWriter::BaseEnded(int result, const std::string& part) {
    std::string failure;
    if (result != 0)
        failure = result > 0
                      ? std::string("Cannot write the recovery journal: ") + SystemReason(result)
                      : "Cannot write the recovery journal: its writer ended early";
    else if (::renameat(folder_.Get(), part.c_str(), folder_.Get(), name_.c_str()) != 0)
        failure = "Cannot write file " + path_ + ": " + SystemReason(errno);
    if (!failure.empty()) {
        ::unlinkat(folder_.Get(), part.c_str(), 0);
        Fail(failure);
    }
    // The file that was in the journal's place is gone from it: its lock is of no use now. After
    // a failure it stays, and stays locked, as the journal of this editor.
    if (failure.empty())
        inPlace_.Close();
    {
        std::lock_guard lock(mutex_);
        baseWaiting_ = false;
        folderChanged_ = failure.empty();
        ++writes_;
    }
    baseEnded_.notify_all();
    wake_.notify_all();
}

void JournalWriter::AppendStep(const EditRecord& step) {
    if (Failed())
        return;
    bool behind;
    {
        std::lock_guard lock(queueMutex_);
        behind = step.changes->Size() >= kBackgroundBytes || !queue_.empty() || recording_;
    }
    if (!behind) {
        // Nothing is on its way: written here, at once.
        Write([&](int fd) { stepBytes_ += WriteJournalStep(fd, step, false); }, Changes());
        return;
    }
    stepBytes_ += JournalStepBytes(step);
    Enqueue({step, false, 0, Changes(), nullptr, 0});
}

void JournalWriter::AppendMove(int index) {
    bool behind;
    {
        std::lock_guard lock(queueMutex_);
        behind = !queue_.empty() || recording_;
    }
    if (behind)
        Enqueue({std::nullopt, false, index, Changes(), nullptr, 0});
    else
        Write([&](int fd) { WriteJournalMove(fd, index); }, Changes());
}

void JournalWriter::Enqueue(Queued record) {
    if (!queuedFile_) {
        const int fd = fd_.Get() >= 0 ? ::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0) : -1;
        // Without its own descriptor the record would be dropped unseen: the journal stops.
        if (fd_.Get() >= 0 && fd < 0)
            return Fail(std::string("Cannot write the recovery journal: ") + SystemReason(errno));
        queuedFile_ = std::make_shared<const Descriptor>(fd);
    }
    record.file = queuedFile_;
    record.generation = generation_;
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(record));
    queueChanged_.notify_all();
}

void JournalWriter::RecordLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queueChanged_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        const Queued record = std::move(queue_.front());
        queue_.pop_front();
        recording_ = true;
        lock.unlock();
        // The editor's thread writes nothing itself meanwhile: what it appends is queued behind.
        const int fd = record.file->Get();
        if (record.step)
            WriteTo(
                fd, [&](int out) { WriteJournalStep(out, *record.step, record.prior); },
                record.covers, record.generation);
        else
            WriteTo(
                fd, [&](int out) { WriteJournalMove(out, record.move); }, record.covers,
                record.generation);
        lock.lock();
        recording_ = false;
        queueChanged_.notify_all();
    }
}

void JournalWriter::Drain() {
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [&] { return queue_.empty() && !recording_; });
}

void JournalWriter::Sync() {
    Drain();
    // Between the editor's commands every change of the picture has its record.
    {
        std::lock_guard lock(mutex_);
        covered_ = std::max(covered_, Changes());
    }
    recorded_.notify_all();
    // Stopped bases' files are gone too, once their writers have ended.
    ReapStopped(true);
    std::unique_lock lock(mutex_);
    baseEnded_.wait(lock, [&] { return !baseWaiting_; });
    const std::uint64_t target = writes_;
    ++hurry_;
    wake_.notify_all();
    synced_.wait(lock, [&] { return durable_ >= target || failed_; });
    --hurry_;
}

void JournalWriter::Remove() {
    // The editor is closing: the records still waiting are of no use; the one being written goes
    // to a file of its own descriptor, gone from the folder below. Its stopped writers' files go
    // before it does.
    {
        std::lock_guard lock(queueMutex_);
        queue_.clear();
    }
    queuedFile_.reset();
    StopBase();
    ReapStopped(true);
    std::lock_guard lock(mutex_);
    if (fd_.Get() >= 0)
        ::unlinkat(folder_.Get(), name_.c_str(), 0);
    fd_.Close();
    inPlace_.Close();
    failed_ = true; // nothing more is written
}

void JournalWriter::End(std::unique_ptr<JournalWriter> writer) {
    if (!writer)
        return;
    // Without the memory for the wait (the journal may be going for want of it), it is let go
    // here.
    std::shared_ptr<std::promise<void>> ended;
    try {
        ended = std::make_shared<std::promise<void>>();
    } catch (const std::bad_alloc&) {
        writer.reset();
        return;
    }
    std::future<void> done = ended->get_future();
    // Without a thread for it the journal is let go here (the start destroys what it was given).
    std::thread ending = StartThread([writer = std::move(writer), ended]() mutable {
        writer.reset();
        ended->set_value();
    });
    if (!ending.joinable())
        return;
    ending.detach();
    done.wait_for(kEndWait);
}

void JournalWriter::SyncLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || durable_ != writes_; });
        if (durable_ == writes_)
            return;
        // Group commit: the writes of the next moment go to disk together, so a burst of edits
        // costs one sync, and an append rarely finds its page held by a writeback under way.
        if (!stop_ && hurry_ == 0)
            wake_.wait_for(lock, kGathering, [&] { return stop_ || hurry_ > 0; });
        const std::uint64_t target = writes_;
        const bool folder = std::exchange(folderChanged_, false);
        const int fd = fd_.Get() >= 0 ? ::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0) : -1;
        const int copyError = fd_.Get() >= 0 && fd < 0 ? errno : 0;
        lock.unlock();
        std::string failure;
        // A sync that cannot be made is no sync: the writes are not counted as on disk.
        if (copyError != 0)
            failure = std::string("Cannot write the recovery journal: ") + SystemReason(copyError);
        else if (fd >= 0 && ::fdatasync(fd) != 0)
            failure = std::string("Cannot write the recovery journal: ") + SystemReason(errno);
        if (fd >= 0)
            ::close(fd);
        if (folder && failure.empty())
            ::fsync(folder_.Get());
        lock.lock();
        if (!failure.empty() && !failed_) {
            failed_ = true;
            failure_ = failure;
        }
        durable_ = target;
        synced_.notify_all();
        recorded_.notify_all();
    }
}

} // namespace tidemoor
