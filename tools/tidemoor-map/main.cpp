// tidemoor-map: converts pictures to maps and reports what maps hold, for map makers who work
// in bulk. Exit status: 0 success, 1 failure (the message as the editor's error box shows it),
// 2 usage error.
#include "MapSurvey.h"
#include "StepParser.h"

#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"
#include "model/core/Progress.h"
#include "model/editing/BlueWater.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WavePlacement.h"
#include "model/files/InterruptedWrites.h"
#include "model/files/PictureImport.h"
#include "model/map/FoundWave.h"
#include "model/map/MapCheck.h"
#include "model/map/MapExport.h"
#include "model/map/StreamedMapFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tidemoor;
using namespace tidemoor::maptool;

const char kUsage[] =
    R"(usage: tidemoor-map convert INPUT OUTPUT [--format bmp|png] [STEP ...]
       tidemoor-map inspect MAP [--json] [--all] [--waves]
       tidemoor-map --help | --version

convert reads the BMP or PNG picture INPUT, applies each STEP in the order given and writes OUTPUT
as the 8-bit map: a BMP, or with --format png an indexed PNG of the same palette and indices.
STEP is one of:
  --wave DIR,LENGTH,X,Y          a one-click wave (LENGTH 1 to 500) with its marker at (X,Y)
  --custom-wave DIR,X1,Y1,X2,Y2  a two-click wave from (X1,Y1) to (X2,Y2)
  --erase-last                   paint the last wave over in water blue
  --remove-wave X,Y              paint the wave whose marker is at (X,Y) over in water blue
  --blue-water                   turn every bluish pixel into water blue
DIR is 0 to 7 or a direction name in any letter case: North, North-East, South-East, East,
South, South-West, West, North-West.
--remove-wave takes the wave as found in the picture: its marker (a pixel the map writes as a
direction) and the straight run of wave path red after it in its direction, at most 499 pixels.
convert keeps no history, so a wave an earlier --wave or --custom-wave step drew is removed as
found too: a custom wave loses only the straight start of its path, and a run reaching into
another wave's path in line is taken with it. There must be a marker at (X,Y), else convert fails
and writes nothing. After the last wave is removed, --erase-last has nothing to erase.

inspect reads a BMP or PNG map and reports its size, bits per pixel, whether its colour table
begins with the map palette, how many pixels are land, water, wave path, marker and other, how
many markers are stray (water shades turned into markers, not wave starts), and the marker
pixels with their directions: the first 20, or all with --all; --json prints everything as one
JSON object. --waves adds every wave as the editor's Waves window lists it: each pixel that the
map would write as a direction (on a picture that is not a map yet: after the same conversion),
with its direction, length (1 plus the straight run of path red after it, at most 499) and
whether it is stray, in the order of y then x. convert warns on stderr when the map it wrote
holds stray markers.

Exit status: 0 success, 1 failure, 2 usage error.
)";

// One line: what is wrong and where the help is.
int Usage(const std::string& problem) {
    std::cerr << "tidemoor-map: " << problem << "; see tidemoor-map --help\n";
    return 2;
}

// The files a command reads and writes, as its arguments give them: a failure whose text names
// no file is told with the one it is about.
struct Subject {
    std::string input;
    std::string output;
};

// The message as the editor's error box shows it, after the file it is about when the message
// itself names none ("tidemoor-map: maps/coast.png: Bitmap image is not valid."), on one line: the
// line break of a system error becomes a space.
int Failure(const std::string& message, const std::string& file = {}) {
    if (!file.empty())
        std::cerr << "tidemoor-map: " << file << ": ";
    std::string line = WithErrorPeriod(message);
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;)
        line.replace(at, 2, " ");
    std::cerr << line << "\n";
    return 1;
}

int Failure(const Exception& e, const Subject& subject) {
    switch (e.Kind()) {
    case ErrorKind::CannotOpen:
    case ErrorKind::CannotCreate:
        return Failure(e.Message()); // the text holds the path
    case ErrorKind::WriteError:
        return Failure(e.Message(), subject.output);
    default:
        return Failure(e.Message(), subject.input);
    }
}

// A long step's progress as one terminal line on stderr ("tidemoor-map: mapping  42%"), redrawn
// only when the percentage moves and cleared when the step ends.
class TerminalProgress final : public Progress {
public:
    explicit TerminalProgress(const char* step) : step_(step) {}
    ~TerminalProgress() override { Clear(); }
    void SetMaximum(int maximum) override { maximum_ = maximum; }
    void SetPosition(int position) override {
        if (maximum_ <= 0)
            return;
        if (position == 0 && shown_ > 0) {
            Clear(); // the blue-water pass sets its bar back to 0 when it ends
            return;
        }
        const int percent = static_cast<int>(std::int64_t(position) * 100 / maximum_);
        if (percent != shown_) {
            std::fprintf(stderr, "\r\033[Ktidemoor-map: %s %3d%%", step_, percent);
            std::fflush(stderr);
            shown_ = percent;
        }
    }

private:
    void Clear() {
        if (shown_ >= 0) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        shown_ = -1;
    }
    const char* step_;
    int maximum_ = 0;
    int shown_ = -1;
};

// Progress is shown for pictures whose file holds at least this many bytes, and only when stderr
// is a terminal: a smaller one is converted in a few tens of milliseconds, where a line would only
// flicker. The file's size is known before anything is read, the picture's only after.
constexpr std::uintmax_t kProgressFileBytes = std::uintmax_t(4) << 20;

// The progress of one step: a terminal line, or nothing.
class StepProgress {
public:
    StepProgress(bool shown, const char* step) {
        if (shown)
            line_.emplace(step);
    }
    Progress& Get() { return line_ ? static_cast<Progress&>(*line_) : none_; }
    Progress* Pointer() { return line_ ? &*line_ : nullptr; }

private:
    std::optional<TerminalProgress> line_;
    NoProgress none_;
};

bool ShowsProgress(const std::string& input) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(input, ec);
    return !ec && size >= kProgressFileBytes && ::isatty(STDERR_FILENO);
}

// The editor hands the model the full path its file dialogs return, and the error texts name that
// path; made absolute here, a relative argument gives the same texts as the editor does.
std::string FullPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.string();
}

// One line when the written map holds markers that no wave made: a picture exported without
// --blue-water turns its light water shades into markers. With --blue-water given, the line does
// not ask about it.
void WarnOfStrayMarkers(const DirectionCounts& counts, bool blueWaterGiven) {
    const std::uint64_t stray = Total(counts);
    if (stray == 0)
        return;
    std::cerr << "tidemoor-map: " << stray << " stray direction markers"
              << (blueWaterGiven ? " after --blue-water.\n" : "; was --blue-water forgotten?\n");
}

// An indexed picture whose table lacks a colour the step writes becomes 24-bit first, as in the
// editor.
void PromoteForStep(const Step& step, RasterImage& raster) {
    std::vector<TColor> colors;
    if (const auto* w = std::get_if<QuickWave>(&step))
        colors = {clRed, w->direction->markerColor};
    else if (const auto* c = std::get_if<CustomWave>(&step))
        colors = {clRed, c->direction->markerColor};
    else if (std::holds_alternative<EraseLast>(step) || std::holds_alternative<RemoveWave>(step))
        colors = {clBlue};
    else
        colors = BlueWaterColors(raster);
    try {
        PromoteFor(raster, colors);
    } catch (const std::bad_alloc&) {
        throw Exception(ErrorKind::OutOfMemory, "Out of memory");
    }
}

// Returns false, the picture's pixels unchanged, when a removal finds no marker at its point.
bool Apply(const Step& step, RasterImage& raster, PlacementState& state, bool showProgress) {
    PromoteForStep(step, raster);
    if (const auto* r = std::get_if<RemoveWave>(&step)) {
        if (!RemoveFoundWave(raster, r->marker))
            return false;
        // As in the editor, the last wave removed leaves Delete Last Wave nothing to erase.
        if (state.LastWave.start == r->marker)
            state.LastWave = {};
    } else if (const auto* w = std::get_if<QuickWave>(&step)) {
        PlaceQuickWave(raster, state, w->click, *w->direction, w->length);
    } else if (const auto* c = std::get_if<CustomWave>(&step)) {
        BeginCustomWave(state, c->from);
        FinishCustomWave(raster, state, c->to, *c->direction);
    } else if (std::holds_alternative<EraseLast>(step)) {
        EraseLastWave(raster, state);
    } else {
        StepProgress progress(showProgress, "blue water");
        ApplyBlueWater(raster, progress.Get());
    }
    return true;
}

// A BMP that ends before its rows do converts with the rest black; the user is told.
void TellOfCutRows(const std::string& input, const RowsHeld& held) {
    if (held.CutShort())
        std::cerr << "tidemoor-map: " << input << ": the file ends after row " << held.held
                  << " of " << held.height << "; the rest is black.\n";
}

int Convert(const std::vector<std::string>& args, Subject& subject) {
    if (args.size() < 2)
        return Usage("convert needs INPUT and OUTPUT");
    if (args[0].empty() || args[1].empty())
        return Usage("INPUT and OUTPUT must not be empty");
    std::vector<Step> steps;
    MapFormat format = MapFormat::Bmp;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string* argument = i + 1 < args.size() ? &args[i + 1] : nullptr;
        if (args[i] == "--format") {
            if (!argument || (*argument != "bmp" && *argument != "png"))
                return Usage("--format takes bmp or png");
            format = *argument == "png" ? MapFormat::Png : MapFormat::Bmp;
            ++i;
            continue;
        }
        bool usedArgument = false;
        std::string error;
        const auto step = ParseStep(args[i], argument, usedArgument, error);
        if (!step)
            return Usage(error);
        steps.push_back(*step);
        i += usedArgument ? 1 : 0;
    }
    subject = {args[0], args[1]};
    // What an interrupted run left in the output's folder is tidied; a copy of old bytes that
    // cannot be put back stays, and the user is told where.
    for (const KeptBackup& kept : TidyAfterInterruptedWrites(FullPath(args[1])))
        std::cerr << "tidemoor-map: " << Describe(kept) << ".\n";
    const bool showProgress = ShowsProgress(args[0]);
    if (steps.empty()) {
        // Nothing to edit: the rows go from the picture to the map file a band at a time, and
        // neither is held whole.
        StepProgress reading(showProgress, "reading and mapping");
        StepProgress writing(showProgress, "writing");
        // The stray markers are found while the map is made, not by another pass over it.
        RowsHeld held;
        DirectionCounts stray{};
        ConvertFileToMapFile(FullPath(args[0]), FullPath(args[1]), format, reading.Pointer(),
                             writing.Pointer(), &held, &stray);
        TellOfCutRows(args[0], held);
        WarnOfStrayMarkers(stray, false);
        return 0;
    }
    RasterImage raster;
    RowsHeld held;
    {
        StepProgress reading(showProgress, "reading");
        ImportWaterImage(FullPath(args[0]), raster, reading.Get(), held);
    }
    PlacementState state;
    for (const Step& step : steps) {
        if (!Apply(step, raster, state, showProgress)) {
            const Point at = std::get<RemoveWave>(step).marker;
            // Ended by a full stop of its own: the error box adds none after ")".
            return Failure("no wave marker at (" + std::to_string(at.x) + ", " +
                               std::to_string(at.y) + ").",
                           args[0]);
        }
    }
    {
        StepProgress mapping(showProgress, "mapping");
        StepProgress writing(showProgress, "writing");
        ExportMap(raster, FullPath(args[1]), format, {mapping.Pointer(), writing.Pointer()});
    }
    const bool blueWaterGiven = std::any_of(steps.begin(), steps.end(), [](const Step& step) {
        return std::holds_alternative<BlueWater>(step);
    });
    TellOfCutRows(args[0], held);
    WarnOfStrayMarkers(StrayMarkersOf(raster), blueWaterGiven);
    return 0;
}

int Inspect(const std::vector<std::string>& args, Subject& subject) {
    const char kInspectUsage[] = "inspect takes MAP and optionally --json, --all and --waves";
    bool json = false, all = false, waves = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        bool* option = args[i] == "--json"    ? &json
                       : args[i] == "--all"   ? &all
                       : args[i] == "--waves" ? &waves
                                              : nullptr;
        if (option == nullptr || *option)
            return Usage(kInspectUsage);
        *option = true;
    }
    if (args.empty())
        return Usage(kInspectUsage);
    if (args[0].empty())
        return Usage("MAP must not be empty");
    subject.input = args[0];
    RasterImage raster;
    ImportWaterImage(FullPath(args[0]), raster);
    MapSurvey survey = Survey(raster);
    if (waves)
        survey.waves = ListWaves(raster);
    std::cout << (json ? AsJson(survey) : AsText(survey, all));
    std::cout.flush();
    return std::cout ? 0 : Failure("Stream write error");
}

int Run(int argc, char** argv, Subject& subject) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty())
        return Usage("no command given");
    const std::string& command = all[0];
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << "tidemoor-map " << TIDEMOOR_VERSION << "\n";
        return 0;
    }
    if (command == "convert")
        return Convert(rest, subject);
    if (command == "inspect")
        return Inspect(rest, subject);
    return Usage("unknown command " + command);
}

} // namespace

int main(int argc, char** argv) {
    Subject subject;
    try {
        return Run(argc, argv, subject);
    } catch (const tidemoor::Exception& e) {
        return Failure(e, subject);
    } catch (const std::bad_alloc&) {
        return Failure("Out of memory", subject.input);
    } catch (const std::exception& e) {
        return Failure(e.what(), subject.input);
    }
}
