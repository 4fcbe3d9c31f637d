#pragma once

#include "model/editing/CleanUp.h"
#include "model/journal/BaseWriter.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tidemoor::document {

class MapDocument;

// What the clean would make of the working picture with the settings of this moment: the plan,
// decided in bands of rows on helper threads, shown band by band as each is ready. A change of
// the settings decides every band again, without looking for the waves again; a change of the
// picture makes the plan again. The threads read the picture while the editor may edit it: each
// holds the picture's lock for one band (and for the waves' pass), as the journal's base writer
// does, and a band whose picture changed meanwhile is dropped; the picture's change is told
// anyway and starts the work again.
class CleanPreview : public QObject {
    Q_OBJECT

public:
    explicit CleanPreview(MapDocument& document, QObject* parent = nullptr);
    ~CleanPreview() override;
    CleanPreview(const CleanPreview&) = delete;
    CleanPreview& operator=(const CleanPreview&) = delete;

    // Rows a band holds: small enough that a change shows its first bands at once and an edit
    // waits at most for one band's decision.
    static constexpr std::int32_t kBandRows = 32;

    // Decides for these settings from now on (and follows the document's picture); again for
    // other settings. Without a helper thread it decides on the calling thread, at once.
    void Start(const CleanSettings& settings);
    // No preview: the work ends and the plan's memory goes.
    void Stop();
    bool Active() const { return active_; }
    const CleanSettings& Settings() const { return settings_; }

    // Calls read(y, outcomes) for each row y in [top, bottom) of a band that is decided (for
    // these settings or ones before them), outcomes being the plan's Row(y); rows of bands not
    // yet decided are left out. Under each band's lock: the band's thread waits meanwhile.
    template <typename Read>
    void ReadRows(std::int32_t top, std::int32_t bottom, Read&& read) const;

    // The plan decided whole for settings on the working picture as it is now, or none: what
    // Apply may apply without deciding again.
    std::shared_ptr<const CleanPlan> ReadyPlan(const CleanSettings& settings) const;
    // The counts of the plan once it is decided whole for the settings of this moment.
    std::optional<CleanCounts> Counts() const { return counts_; }

signals:
    // The plan's rows [top, bottom) were decided: the tint there changed.
    void rowsReady(int top, int bottom);
    // The plan was made anew (another picture, or the picture changed): every row may change.
    void planReplaced();
    // Every band is decided for the settings of this moment: Counts() holds their counts.
    void finished();

private:
    struct Bands;
    // The helper threads' loop.
    void Work();
    bool HasWork() const;
    // Makes the plan of the picture, or none when the picture is none or changes meanwhile.
    std::shared_ptr<Bands> MakeBands(const LivePicture& live, std::uint64_t epoch) const;
    // Decides one band, unless its settings are no longer wanted or the picture changed since
    // the waves were found.
    enum class BandOutcome { Decided, Stale, PictureChanged };
    BandOutcome DecideBand(Bands& bands, std::int32_t band, const CleanSettings& settings,
                           const LivePicture& live, std::uint64_t generation) const;
    // Whether bands_ is the plan of this picture as it is now (on the editing thread).
    bool PlanIsOf(const LivePicture& live) const;
    // The document's picture changed: the plan is made again.
    void PictureChanged();
    // What the threads finished since the last look, told on the editing thread. Their news is
    // fetched by a timer rather than posted to it, so that every hand-over between the threads
    // goes through a lock the thread checker sees.
    void TakeNews();
    void AllReady(std::uint64_t generation);
    // Without helper threads: the whole plan at once, here.
    void DecideHere();

    MapDocument& document_;
    bool active_ = false;
    CleanSettings settings_;
    std::optional<CleanCounts> counts_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_: what the threads work on.
    std::shared_ptr<Bands> bands_;
    LivePicture live_;
    CleanSettings work_;
    bool running_ = false;
    bool quit_ = false;
    bool building_ = false;
    // Whether bands_ is the plan of the picture as it is.
    bool fresh_ = false;
    std::int32_t nextBand_ = 0;
    std::int32_t doneBands_ = 0;
    // Counted up at each change of the settings and of the picture (generation), and of the
    // picture alone (epoch); the threads read them without the lock to give up early.
    std::atomic<std::uint64_t> generation_{1};
    std::atomic<std::uint64_t> epoch_{1};
    std::vector<std::thread> threads_;
    // Guarded by mutex_: the news since the last look.
    std::vector<std::pair<std::int32_t, std::int32_t>> readyRows_;
    bool replacedNews_ = false;
    std::uint64_t allReadyNews_ = 0;
    QTimer news_;
};

// A plan and the locks of its bands, with what it was made from.
struct CleanPreview::Bands {
    Bands(const LivePicture& live, std::uint64_t changes, std::uint64_t epoch)
        : plan(*live.picture), picture(live.picture),
          count((plan.Height() + kBandRows - 1) / kBandRows),
          locks(std::make_unique<std::mutex[]>(std::size_t(count))), decided(std::size_t(count), 0),
          changes(changes), epoch(epoch) {}
    CleanPlan plan;
    // The picture it was made from, without keeping it.
    std::weak_ptr<const RasterImage> picture;
    std::int32_t count;
    std::unique_ptr<std::mutex[]> locks;
    // The generation each band was last decided for (0: never), under its lock.
    std::vector<std::uint64_t> decided;
    // The picture's changes (PictureLock::Changes) when the waves were found.
    std::uint64_t changes;
    std::uint64_t epoch;
};

template <typename Read>
void CleanPreview::ReadRows(std::int32_t top, std::int32_t bottom, Read&& read) const {
    std::shared_ptr<Bands> bands;
    {
        std::lock_guard lock(mutex_);
        bands = bands_;
    }
    if (!bands)
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, bands->plan.Height());
    for (std::int32_t band = top / kBandRows; band * kBandRows < bottom; ++band) {
        std::lock_guard lock(bands->locks[std::size_t(band)]);
        if (bands->decided[std::size_t(band)] == 0)
            continue;
        const std::int32_t end = std::min(bottom, (band + 1) * kBandRows);
        for (std::int32_t y = std::max(top, band * kBandRows); y < end; ++y)
            read(y, bands->plan.Row(y));
    }
}

} // namespace tidemoor::document
