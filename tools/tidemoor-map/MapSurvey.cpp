#include "MapSurvey.h"

#include "model/map/MapCheck.h"
#include "model/map/MapPalette.h"
#include "model/waves/FoundWave.h"
#include "model/waves/MarkerIndex.h"
#include "model/waves/WaveNotes.h"

#include <algorithm>
#include <sstream>

namespace tidemoor::maptool {

namespace {

// "North 3, East 1" for the directions that have any.
std::string ByDirection(const DirectionCounts& counts) {
    std::string out;
    for (const WaveDirection& d : kWaveDirections)
        if (counts[std::size_t(d.index)])
            out += (out.empty() ? "" : ", ") + std::string(d.name) + " " +
                   std::to_string(counts[std::size_t(d.index)]);
    return out;
}

} // namespace

MapSurvey Survey(const RasterImage& raster, bool withWaves) {
    MapSurvey s;
    s.width = raster.Width();
    s.height = raster.Height();
    s.bitsPerPixel = raster.BitsPerPixel();
    const MapPaletteTable map = BuildMapPalette();
    const std::vector<TColor>& table = raster.ColorTable();
    s.mapPalette = table.size() >= kMapOwnEntries &&
                   std::equal(map.begin(), map.begin() + kMapOwnEntries, table.begin());
    // As Check Map counts: each pixel by the index the export gives it.
    const MapCounts counts = CountMapOf(raster);
    s.land = counts.land;
    s.water = counts.water;
    s.path = counts.path;
    s.other = counts.other;
    s.marker = Total(counts.markers);
    s.stray = counts.stray;
    // The markers by the same mapping, as the waves are found.
    MarkerIndex index;
    index.Build(raster);
    s.markers.reserve(index.Count());
    for (const Marker& m : index.Markers())
        s.markers.push_back({m.at.x, m.at.y, &kWaveDirections[m.direction]});
    if (withWaves) {
        s.waves.emplace();
        s.waves->reserve(index.Count());
        for (const Marker& m : index.Markers()) {
            const WaveDirection& d = kWaveDirections[m.direction];
            const FoundPath path = FindWavePath(raster, *index.Mapper(), m.at, d);
            s.waves->push_back(
                {m.at.x, m.at.y, &d, path.length, m.stray,
                 m.stray ? std::vector<std::string>{}
                         : NoteTexts(FoundWaveNotes(raster, *index.Mapper(), m.at, d, path))});
        }
    }
    return s;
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
    if (listed < s.markers.size())
        out << "\u2026 and " << s.markers.size() - listed << " more\n";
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
