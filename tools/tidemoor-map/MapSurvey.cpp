#include "MapSurvey.h"

#include "model/core/WorkerTeam.h"
#include "model/map/MapCheck.h"
#include "model/map/MapExport.h"
#include "model/map/MapPalette.h"
#include "model/map/PaletteMapping.h"
#include "model/waves/FoundWave.h"
#include "model/waves/MarkerIndex.h"
#include "model/waves/WaveNotes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <sstream>
#include <utility>

namespace tidemoor::maptool {

namespace {

// "North 3, East 1" for the directions that have any.
std::string ByDirection(const DirectionCounts& counts) {
    // The order is that of kWaveDirections, not of the counts. With no counts at all the result is
    // empty, so AsText calls this just for a total above zero.
    std::string out;
    for (const WaveDirection& d : kWaveDirections)
        if (counts[std::size_t(d.index)])
            out += (out.empty() ? "" : ", ") + std::string(d.name) + " " +
                   std::to_string(counts[std::size_t(d.index)]);
    return out;
}

} // namespace

namespace {

// The survey's road through a picture's rows: each band mapped as the export maps it (a chunk of
// rows at a time, into a ring of map rows), counted as Check Map counts (MapCounter), its markers
// listed, and, with waves, each marker's wave measured once the rows below it that the wave can
// reach have come (the ring keeps the rows above it that it can reach as well). A helper counts
// each chunk while the next one is mapped.
class Surveyor final : public PictureRows::Sink {
public:
    Surveyor(bool withWaves, std::size_t keptMarkers)
        : withWaves_(withWaves), keptMarkers_(withWaves ? SIZE_MAX : keptMarkers), counting_(1) {}

    void Start(std::int32_t width, std::int32_t height) override {
        survey_.width = width;
        survey_.height = height;
        // A picture without rows is read as an empty raster.
        const RasterImage none;
        survey_.bitsPerPixel = none.BitsPerPixel();
        if (width == 0 || height == 0)
            return;
        chunkRows_ =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(kMapBandPixels / width, 1, height));
        // A chunk mapped, one counted, and the rows a wave still waiting can reach up and down.
        ringRows_ = static_cast<std::int32_t>(std::min<std::int64_t>(
            height, 2 * std::int64_t(chunkRows_) + (withWaves_ ? 2 * kMaxFoundRun : 0)));
        counter_.emplace(width);
        bits_.resize((std::size_t(width) + 63) / 64);
    }

    void Take(const RasterImage& band, std::int32_t first, Progress*) override {
        if (band.IsEmpty())
            return;
        Begin(band);
        for (std::int32_t top = 0; top < band.Height();) {
            // A chunk never runs past the ring's end: its rows lie side by side.
            const std::int32_t y = first + top;
            const std::int32_t at = y % ringRows_;
            const std::int32_t rows = std::min({chunkRows_, band.Height() - top, ringRows_ - at});
            const std::optional<Chunk> counted = std::exchange(mapped_, Chunk{y, rows});
            counting_.Run(counted ? 2 : 1, [&](std::int32_t part, int) {
                if (part == 0)
                    mapping_->MapRows(band, top, top + rows, ring_, at - top);
                else
                    Count(*counted);
            });
            top += rows;
        }
    }

    void TakeRepeated(const RasterImage& row, std::int32_t first, std::int32_t count) override {
        Begin(row);
        // The rows a wave can reach from outside the repeats go the common road (the first and
        // the last of them); those between are counted as many times over, when they hold no
        // marker, so that no wave or stray cluster can tell them apart.
        constexpr std::int32_t kEdge = kMaxFoundRun + 1;
        RasterImage mapped = MapCanvas(row.Width(), 1);
        mapping_->MapRows(row, 0, 1, mapped, 0);
        MarkerBits(mapped.Row(0), row.Width(), bits_.data());
        const bool markers = std::any_of(bits_.begin(), bits_.end(), [](auto w) { return w != 0; });
        if (markers || count <= 2 * kEdge) {
            Sink::TakeRepeated(row, first, count);
            return;
        }
        Sink::TakeRepeated(row, first, kEdge);
        CountMapped();
        counter_->AddRepeats(mapped.Row(0), count - 2 * kEdge);
        Sink::TakeRepeated(row, first + count - kEdge, kEdge);
    }

    MapSurvey Finish() {
        CountMapped();
        Measure(survey_.height);
        if (counter_) {
            const MapCounts counts = counter_->Finish();
            survey_.land = counts.land;
            survey_.water = counts.water;
            survey_.path = counts.path;
            survey_.other = counts.other;
            survey_.marker = Total(counts.markers);
            survey_.stray = counts.stray;
        }
        if (withWaves_)
            SettleStrayFlags(markers_);
        survey_.markers.reserve(markers_.size());
        for (const Marker& m : markers_)
            survey_.markers.push_back({m.at.x, m.at.y, &kWaveDirections[m.direction]});
        if (withWaves_) {
            survey_.waves.emplace();
            survey_.waves->reserve(markers_.size());
            for (std::size_t i = 0; i < markers_.size(); ++i) {
                const Marker& m = markers_[i];
                // A stray marker is flagged so already: no notes beside it.
                survey_.waves->push_back(
                    {m.at.x, m.at.y, &kWaveDirections[m.direction], found_[i].length, m.stray,
                     m.stray ? std::vector<std::string>{} : NoteTexts(found_[i].notes)});
            }
        }
        return std::move(survey_);
    }

private:
    struct Chunk {
        std::int32_t first;
        std::int32_t rows;
    };

    // The first rows tell the picture's format: the map palette check and the mapping.
    void Begin(const RasterImage& format) {
        if (mapping_)
            return;
        survey_.bitsPerPixel = format.BitsPerPixel();
        const MapPaletteTable map = BuildMapPalette();
        const std::vector<TColor>& table = format.ColorTable();
        survey_.mapPalette = table.size() >= kMapOwnEntries &&
                             std::equal(map.begin(), map.begin() + kMapOwnEntries, table.begin());
        mapping_.emplace(format);
        ring_ = MapCanvas(survey_.width, ringRows_);
    }

    // The chunk mapped last, counted here.
    void CountMapped() {
        if (const std::optional<Chunk> chunk = std::exchange(mapped_, std::nullopt))
            Count(*chunk);
    }

    // The counts and the markers of a chunk of mapped rows, then the waves it lets be measured.
    void Count(Chunk chunk) {
        const std::int32_t at = chunk.first % ringRows_;
        counter_->AddRows(ring_.Row(at), ring_.Stride(), chunk.rows);
        for (std::int32_t r = 0; r < chunk.rows && markers_.size() < keptMarkers_; ++r) {
            const std::uint8_t* row = ring_.Row(at + r);
            MarkerBits(row, survey_.width, bits_.data());
            for (std::size_t w = 0; w < bits_.size() && markers_.size() < keptMarkers_; ++w)
                for (std::uint64_t b = bits_[w]; b != 0 && markers_.size() < keptMarkers_;
                     b &= b - 1) {
                    const auto x = static_cast<std::int32_t>(w * 64) + std::countr_zero(b);
                    markers_.push_back({{x, chunk.first + r},
                                        std::uint8_t(DirectionOfMapIndex(row[x])->index),
                                        false});
                }
        }
        Measure(chunk.first + chunk.rows);
    }

    // The rows above end are mapped: the waves of the markers that no later row can reach.
    void Measure(std::int32_t end) {
        if (!withWaves_)
            return;
        const std::int64_t reach = end >= survey_.height ? survey_.height : end - kMaxFoundRun;
        const MapIndexAt indexAt = [this](std::int32_t x, std::int32_t y) {
            return ring_.Row(y % ringRows_)[x];
        };
        for (; found_.size() < markers_.size() && markers_[found_.size()].at.y < reach;) {
            const Marker& m = markers_[found_.size()];
            const WaveDirection& d = kWaveDirections[m.direction];
            const FoundPath path = FindWavePathIn(survey_.width, survey_.height, m.at, d, indexAt);
            found_.push_back({path.length, FoundWaveNotesIn(survey_.width, survey_.height, m.at, d,
                                                            path, indexAt)});
        }
    }

    bool withWaves_;
    std::size_t keptMarkers_; // the markers listed: the first ones, or all
    MapSurvey survey_;
    std::int32_t chunkRows_ = 1, ringRows_ = 1;
    std::optional<PaletteMapping> mapping_;
    std::optional<MapCounter> counter_;
    RasterImage ring_;            // map rows, row y at y % ringRows_
    std::optional<Chunk> mapped_; // mapped, not counted yet
    std::vector<std::uint64_t> bits_;
    std::vector<Marker> markers_;
    // The waves of the first markers, measured.
    struct Found {
        int length;
        WaveNotes notes;
    };
    std::vector<Found> found_;
    WorkerTeam counting_; // last: its helper ends before what it uses goes
};

} // namespace

MapSurvey Survey(PictureRows& rows, bool withWaves, std::size_t keptMarkers) {
    Surveyor surveyor(withWaves, keptMarkers);
    rows.SendTo(surveyor, nullptr);
    return surveyor.Finish();
}

std::string AsText(const MapSurvey& s, bool allMarkers) {
    std::ostringstream out;
    out << "size: " << s.width << " x " << s.height << "\n"
        << "bits per pixel: " << s.bitsPerPixel << "\n"
        << "map palette: " << (s.mapPalette ? "yes" : "no") << "\n"
        << "land: " << s.land << "\n"
        << "water: " << s.water << "\n"
        << "wave path: " << s.path << "\n"
        << "marker: " << s.marker << "\n"
        << "other: " << s.other << "\n"
        << "stray markers: " << Total(s.stray);
    if (Total(s.stray))
        out << " (" << ByDirection(s.stray) << ")";
    out << "\n";
    const std::size_t listed =
        allMarkers ? s.markers.size() : std::min(s.markers.size(), kListedMarkers);
    for (std::size_t i = 0; i < listed; ++i)
        out << "marker at " << s.markers[i].x << ", " << s.markers[i].y << ": "
            << s.markers[i].direction->name << "\n";
    // Every marker pixel is counted, listed or not.
    if (listed < s.marker)
        out << "\u2026 and " << s.marker - listed << " more\n";
    if (s.waves) {
        out << "waves: " << s.waves->size() << "\n";
        for (const ListedWave& w : *s.waves) {
            out << "wave at " << w.x << ", " << w.y << ": " << w.direction->name << ", length "
                << w.length << (w.stray ? ", stray" : "");
            for (const std::string& note : w.notes)
                out << ", " << note;
            out << "\n";
        }
    }
    return out.str();
}

std::string AsJson(const MapSurvey& s) {
    std::ostringstream out;
    out << "{\"width\":" << s.width << ",\"height\":" << s.height
        << ",\"bitsPerPixel\":" << s.bitsPerPixel
        << ",\"mapPalette\":" << (s.mapPalette ? "true" : "false")
        << ",\"counts\":{\"land\":" << s.land << ",\"water\":" << s.water << ",\"path\":" << s.path
        << ",\"marker\":" << s.marker << ",\"other\":" << s.other << "},\"markers\":[";
    // Direction names are letters and hyphens: nothing to escape.
    for (std::size_t i = 0; i < s.markers.size(); ++i)
        out << (i ? "," : "") << "{\"x\":" << s.markers[i].x << ",\"y\":" << s.markers[i].y
            << ",\"direction\":\"" << s.markers[i].direction->name << "\"}";
    out << "],\"stray\":{\"total\":" << Total(s.stray);
    for (const WaveDirection& d : kWaveDirections)
        out << ",\"" << d.name << "\":" << s.stray[std::size_t(d.index)];
    out << "}";
    if (s.waves) {
        out << ",\"waves\":[";
        for (std::size_t i = 0; i < s.waves->size(); ++i) {
            const ListedWave& w = (*s.waves)[i];
            out << (i ? "," : "") << "{\"x\":" << w.x << ",\"y\":" << w.y << ",\"direction\":\""
                << w.direction->name << "\",\"length\":" << w.length
                << ",\"stray\":" << (w.stray ? "true" : "false") << ",\"notes\":[";
            // The notes are letters and spaces: nothing to escape.
            for (std::size_t n = 0; n < w.notes.size(); ++n)
                out << (n ? "," : "") << "\"" << w.notes[n] << "\"";
            out << "]}";
        }
        out << "]";
    }
    out << "}\n";
    return out.str();
}

std::string NotesSummary(const std::vector<ListedWave>& waves) {
    std::vector<std::pair<std::string, std::size_t>> counts; // in the order first met
    std::size_t noted = 0;
    for (const ListedWave& w : waves) {
        noted += w.notes.empty() ? 0 : 1;
        for (const std::string& note : w.notes) {
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [&](const auto& c) { return c.first == note; });
            if (it == counts.end())
                counts.emplace_back(note, 1);
            else
                ++it->second;
        }
    }
    if (noted == 0)
        return {};
    std::string out =
        std::to_string(noted) + (noted == 1 ? " wave has" : " waves have") + " notes:";
    for (std::size_t i = 0; i < counts.size(); ++i)
        out += (i ? ", " : " ") + counts[i].first + " " + std::to_string(counts[i].second);
    return out;
}

} // namespace tidemoor::maptool
