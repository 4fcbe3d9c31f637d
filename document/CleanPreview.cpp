#include "document/CleanPreview.h"

#include "document/MapDocument.h"
#include "model/core/ThreadStart.h"

#include <chrono>

namespace tidemoor::document {
namespace {

// Helper threads of the preview: enough for a big scan, few enough to leave the machine room.
unsigned HelperCount() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

} // namespace

CleanPreview::CleanPreview(MapDocument& document, QObject* parent)
    : QObject(parent), document_(document) {
    // A fraction of the preview's time to show the first bands.
    news_.setInterval(10);
    connect(&news_, &QTimer::timeout, this, [this] { TakeNews(); });
    // Every change of the working picture's pixels, and another working picture, make the plan
    // again while the preview is on.
    for (const auto signal : {&MapDocument::pictureReplaced, &MapDocument::editableChanged})
        connect(&document_, signal, this, [this] { PictureChanged(); });
    connect(&document_, &MapDocument::pixelsChanged, this, [this] { PictureChanged(); });
}

CleanPreview::~CleanPreview() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        // A thread waiting for the picture gives up at once.
        generation_.fetch_add(1);
        epoch_.fetch_add(1);
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void CleanPreview::Start(const CleanSettings& settings) {
    active_ = true;
    settings_ = settings;
    counts_.reset();
    if (threads_.empty())
        for (unsigned k = 0; k < HelperCount(); ++k) {
            std::thread thread = StartThread([this] { Work(); });
            if (!thread.joinable())
                break;
            threads_.push_back(std::move(thread));
        }
    if (threads_.empty()) {
        DecideHere();
        return;
    }
    const LivePicture live = document_.LiveWorkBitmap();
    {
        std::lock_guard lock(mutex_);
        work_ = settings;
        live_ = live;
        running_ = true;
        generation_.fetch_add(1);
        if (!PlanIsOf(live)) {
            fresh_ = false;
            epoch_.fetch_add(1);
        }
        nextBand_ = 0;
        doneBands_ = 0;
    }
    wake_.notify_all();
    news_.start();
}

void CleanPreview::Stop() {
    active_ = false;
    counts_.reset();
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        bands_.reset();
        live_ = {};
        fresh_ = false;
        generation_.fetch_add(1);
        epoch_.fetch_add(1);
        readyRows_.clear();
        replacedNews_ = false;
        allReadyNews_ = 0;
    }
    news_.stop();
    emit planReplaced();
}

void CleanPreview::TakeNews() {
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    bool replaced = false;
    std::uint64_t allReady = 0;
    bool idle = false;
    {
        std::lock_guard lock(mutex_);
        rows.swap(readyRows_);
        replaced = std::exchange(replacedNews_, false);
        allReady = std::exchange(allReadyNews_, 0);
        idle = !running_ || (fresh_ && !building_ && (!bands_ || doneBands_ == bands_->count));
    }
    if (idle)
        news_.stop();
    if (replaced)
        emit planReplaced();
    for (const auto& [top, bottom] : rows)
        emit rowsReady(top, bottom);
    if (allReady != 0)
        AllReady(allReady);
}

void CleanPreview::PictureChanged() {
    if (!active_)
        return;
    bool same = false;
    {
        std::lock_guard lock(mutex_);
        same = PlanIsOf(document_.LiveWorkBitmap());
    }
    if (!same)
        Start(settings_);
}

bool CleanPreview::PlanIsOf(const LivePicture& live) const {
    if (!live.picture)
        return fresh_ && !bands_;
    return fresh_ && bands_ && bands_->picture.lock() == live.picture &&
           bands_->changes == live.lock->Changes();
}

bool CleanPreview::HasWork() const {
    if (!running_)
        return false;
    if (!fresh_)
        return !building_;
    return bands_ && nextBand_ < bands_->count;
}

void CleanPreview::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || HasWork(); });
        if (quit_)
            return;
        if (!fresh_) {
            building_ = true;
            // The old plan goes first: the preview holds one byte a pixel, never two. Its tint
            // goes with it until the new one's bands come.
            if (bands_) {
                bands_.reset();
                replacedNews_ = true;
            }
            const LivePicture live = live_;
            const std::uint64_t epoch = epoch_.load();
            lock.unlock();
            std::shared_ptr<Bands> made = MakeBands(live, epoch);
            lock.lock();
            building_ = false;
            // Made for a picture that is no longer the one wanted: the next round makes it again.
            if (epoch == epoch_.load() && (made || !live.picture)) {
                bands_ = std::move(made);
                fresh_ = true;
                nextBand_ = 0;
                doneBands_ = 0;
                replacedNews_ = true;
                // A picture of no rows is decided whole at once.
                if (bands_ && bands_->count == 0)
                    allReadyNews_ = generation_.load();
            }
            wake_.notify_all();
            continue;
        }
        const std::int32_t band = nextBand_++;
        const std::uint64_t generation = generation_.load();
        const std::shared_ptr<Bands> bands = bands_;
        const CleanSettings settings = work_;
        const LivePicture live = live_;
        lock.unlock();
        const BandOutcome outcome = DecideBand(*bands, band, settings, live, generation);
        lock.lock();
        if (outcome == BandOutcome::PictureChanged && bands == bands_ && fresh_) {
            // The waves may be others now: found again (an edit that changed no pixel tells
            // nobody, so this does not wait to be told).
            fresh_ = false;
            epoch_.fetch_add(1);
        }
        if (outcome != BandOutcome::Decided)
            continue;
        const std::int32_t top = band * kBandRows;
        const std::int32_t bottom = std::min(bands->plan.Height(), top + kBandRows);
        readyRows_.emplace_back(top, bottom);
        if (generation == generation_.load() && bands == bands_ && ++doneBands_ == bands->count)
            allReadyNews_ = generation;
    }
}

std::shared_ptr<CleanPreview::Bands> CleanPreview::MakeBands(const LivePicture& live,
                                                             std::uint64_t epoch) const {
    if (!live.picture)
        return nullptr;
    std::unique_lock picture(*live.lock, std::defer_lock);
    // Polled: a timed wait on a mutex is beyond what the thread checker follows.
    while (!picture.try_lock()) {
        if (epoch != epoch_.load())
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (epoch != epoch_.load())
        return nullptr;
    return std::make_shared<Bands>(live, live.lock->Changes(), epoch);
}

CleanPreview::BandOutcome CleanPreview::DecideBand(Bands& bands, std::int32_t band,
                                                   const CleanSettings& settings,
                                                   const LivePicture& live,
                                                   std::uint64_t generation) const {
    std::lock_guard hold(bands.locks[std::size_t(band)]);
    std::unique_lock picture(*live.lock, std::defer_lock);
    while (!picture.try_lock()) {
        if (generation != generation_.load())
            return BandOutcome::Stale;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (generation != generation_.load())
        return BandOutcome::Stale;
    if (live.lock->Changes() != bands.changes)
        return BandOutcome::PictureChanged;
    const std::int32_t top = band * kBandRows;
    bands.plan.Decide(*live.picture, settings, top, top + kBandRows);
    bands.decided[std::size_t(band)] = generation;
    return BandOutcome::Decided;
}

void CleanPreview::AllReady(std::uint64_t generation) {
    if (!active_ || generation != generation_.load())
        return;
    std::shared_ptr<Bands> bands;
    {
        std::lock_guard lock(mutex_);
        bands = bands_;
    }
    // Every band is decided for these settings and no thread writes the plan until the next
    // Start, which only this thread calls.
    if (bands)
        counts_ = CountPlan(bands->plan);
    emit finished();
}

void CleanPreview::DecideHere() {
    const LivePicture live = document_.LiveWorkBitmap();
    const std::uint64_t generation = generation_.fetch_add(1) + 1;
    {
        std::lock_guard lock(mutex_);
        // This is the editing thread: no edit can come meanwhile.
        if (!PlanIsOf(live)) {
            bands_.reset();
            if (live.picture)
                bands_ =
                    std::make_shared<Bands>(live, live.lock->Changes(), epoch_.fetch_add(1) + 1);
        }
        fresh_ = true;
        work_ = settings_;
        if (bands_) {
            bands_->plan.Decide(*live.picture, settings_, 0, bands_->plan.Height());
            std::fill(bands_->decided.begin(), bands_->decided.end(), generation);
            doneBands_ = bands_->count;
        }
    }
    emit planReplaced();
    AllReady(generation);
}

std::shared_ptr<const CleanPlan> CleanPreview::ReadyPlan(const CleanSettings& settings) const {
    std::lock_guard lock(mutex_);
    if (!active_ || !bands_ || settings != work_ || doneBands_ != bands_->count ||
        !PlanIsOf(document_.LiveWorkBitmap()))
        return nullptr;
    return {bands_, &bands_->plan};
}

} // namespace tidemoor::document
