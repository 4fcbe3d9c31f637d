// tidemoor-map: converts pictures to maps and reports what maps hold, for map makers who work
// in bulk. Exit status: 0 success, 1 failure (the message as the editor's error box shows it),
// 2 usage error.
#include "MapSurvey.h"
#include "StepParser.h"

#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"
#include "model/core/Progress.h"
#include "model/editing/BlueWater.h"
#include "model/editing/CleanUp.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WavePlacement.h"
#include "model/files/InterruptedWrites.h"
#include "model/files/PictureFileRows.h"
#include "model/files/PictureImport.h"
#include "model/map/MapCheck.h"
#include "model/map/MapExport.h"
#include "model/waves/FoundWave.h"
#include "model/waves/RemovalPlan.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using namespace tidemoor;
using namespace tidemoor::maptool;

const char kUsage[] =
    R"(usage: tidemoor-map convert INPUT OUTPUT [--format bmp|png] [--strict] [STEP ...]
       tidemoor-map inspect MAP [--json] [--all] [--waves] [--strict]
       tidemoor-map --help | --version

convert reads the BMP or PNG picture INPUT, applies each STEP in the order given and writes OUTPUT
as the 8-bit map: a BMP, or with --format png an indexed PNG of the same palette and indices.
STEP is one of:
  --wave DIR,LENGTH,X,Y          a one-click wave (LENGTH 1 to 500) with its marker at (X,Y)
  --custom-wave DIR,X1,Y1,X2,Y2  a two-click wave from (X1,Y1) to (X2,Y2)
  --erase-last                   paint the last wave over in water blue
  --remove-wave X,Y              paint the wave whose marker is at (X,Y) over in water blue
  --blue-water                   turn every bluish pixel into water blue
  --clean                        clean a scan into land and water, settings found in it
  --clean-with WATER,LAND,TOL    the same with the colours given as rrggbb and TOL 0 to 441
  --fill water|land,X,Y[,TOL]    fill the area of colours near (X,Y)'s with water or land
DIR is 0 to 7, a direction name or its short name, in any letter case: North (N), North-East
(NE), South-East (SE), East (E), South (S), South-West (SW), West (W), North-West (NW).
Options may stand before or after the files; after "--" every argument is a file, so that
"convert -- -dash.bmp out.bmp" converts -dash.bmp.
A wave whose marker lies outside the picture fails the conversion, which writes nothing; a wave
whose path leaves the picture is drawn as far as the picture goes, and convert says so.
convert warns on stderr, and still writes the map, when the input is a BMP cut short, when the
picture is empty (the map is then an empty file), when a wave is cut at the picture's edge and
when the map holds stray markers; with --strict each of these warnings is a failure instead:
exit 1 and nothing written.
--remove-wave takes the wave as found in the picture: its marker (a pixel the map writes as a
direction) and its path, the longest straight segment of wave path red from the marker at any
angle (at most 499 pixels after it), except the pixels where another wave's path crosses it.
convert keeps no history, so a wave an earlier --wave or --custom-wave step drew is removed as
found too, whole when it lies on water, meets the others only at single pixels and covers no
other wave's marker. There must be a marker at (X,Y), else convert fails and writes nothing. After the last wave is removed, --erase-last has nothing to erase.

inspect reads a BMP or PNG map and reports its size, bits per pixel, whether its colour table
begins with the map palette, how many pixels are land, water, wave path, marker and other, how
many markers are stray (water shades turned into markers, not wave starts), and the marker
pixels with their directions: the first 20, or all with --all; --json prints everything as one
JSON object. --waves adds every wave as the editor's Waves window lists it: each pixel that the
map would write as a direction (on a picture that is not a map yet: after the same conversion),
with its direction, length (the pixels of its path by the same rule, at most 500), whether it
is stray, and its notes (a JSON array "notes"; a stray marker has none): "on land" (most of its
marker's neighbours that are not part of a wave are land), "no path" (no path red after the
marker, as dirt makes) and "against its path" (its path runs more than 90 degrees away from its
direction), in the order of y then x. Every pixel is counted as the map would write it, so on a
picture that is not a map yet the counts, the markers and the waves agree. With --strict,
inspect prints its report all the same, then fails (exit 1) when any wave has a note, and says
how many have which.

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
        line.replace(at, 2, 1, ' ');
    std::cerr << line << "\n";
    return 1;
}

int Failure(const Exception& e, const Subject& subject) {
    switch (e.Kind()) {
    case ErrorKind::CannotOpen:
    case ErrorKind::CannotCreate:
        // The text holds the path; the system's reason follows it.
        std::cerr << "tidemoor-map: ";
        return Failure(e.Message() + (e.Reason().empty() ? "" : ": " + e.Reason()));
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

    void Clear() {
        if (shown_ >= 0) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        shown_ = -1;
    }

private:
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
    // Takes the line off the terminal, for other lines to follow; it is drawn again when it moves.
    void Clear() {
        if (line_)
            line_->Clear();
    }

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

// What convert has to say about the picture, each a line for stderr: a warning, or with --strict
// the failure.
using Warnings = std::vector<std::string>;

void Warn(Warnings& warnings, const std::string& file, const std::string& text) {
    warnings.push_back("tidemoor-map: " + file + ": " + text);
}

// A line when the map holds markers that no wave made: a picture exported without --blue-water
// turns its light water shades into markers. With --blue-water given, the line does not ask
// about it.
void WarnOfStrayMarkers(Warnings& warnings, const DirectionCounts& counts, bool blueWaterGiven) {
    const std::uint64_t stray = Total(counts);
    if (stray == 0)
        return;
    warnings.push_back("tidemoor-map: " + std::to_string(stray) + " stray direction markers" +
                       (blueWaterGiven ? " after --blue-water." : "; was --blue-water forgotten?"));
}

// A BMP that ends before its rows do converts with the rest black, and an empty picture to an
// empty file; the user is told.
void WarnOfThePicture(Warnings& warnings, const std::string& input, const RowsHeld& held,
                      bool empty) {
    if (held.CutShort())
        Warn(warnings, input,
             "the file ends after row " + std::to_string(held.held) + " of " +
                 std::to_string(held.height) + "; the rest is black.");
    else if (empty)
        Warn(warnings, input, "the picture is empty.");
}

void Tell(const Warnings& warnings) {
    for (const std::string& line : warnings)
        std::cerr << line << "\n";
}

std::string PointText(Point p) {
    std::string text = "("; // appended: GCC 12 at -O3 takes "(" + text for an overlap
    text += std::to_string(p.x);
    text += ", ";
    text += std::to_string(p.y);
    return text + ")";
}

// The wave a step draws, or none.
std::optional<WavePlan> PlanOf(const Step& step) {
    if (const auto* w = std::get_if<QuickWave>(&step))
        return QuickWavePlan(w->click, *w->direction, w->length);
    if (const auto* c = std::get_if<CustomWave>(&step))
        return CustomWavePlan(c->from, c->to, *c->direction);
    return std::nullopt;
}

// A wave's marker must lie on the picture: the reason it does not, or nothing. A wave whose path
// leaves the picture is drawn as far as it goes, as in the editor, and the user is told.
std::optional<std::string> CheckWave(const Step& step, const RasterImage& raster,
                                     const std::string& input, Warnings& warnings) {
    if (const auto* f = std::get_if<Fill>(&step);
        f != nullptr && !raster.Contains(f->at.x, f->at.y))
        return "the point to fill " + PointText(f->at) + " is outside the " +
               std::to_string(raster.Width()) + " \u00d7 " + std::to_string(raster.Height()) +
               " picture.";
    const std::optional<WavePlan> plan = PlanOf(step);
    if (!plan)
        return std::nullopt;
    const Point marker = plan->path.start;
    if (marker.x < 0 || marker.y < 0 || marker.x >= raster.Width() || marker.y >= raster.Height())
        return "the wave's marker " + PointText(marker) + " is outside the " +
               std::to_string(raster.Width()) + " \u00d7 " + std::to_string(raster.Height()) +
               " picture.";
    const WaveExtent extent = ExtentOf(*plan, raster.Width(), raster.Height());
    if (extent.inside < extent.length)
        Warn(warnings, input,
             "the wave at " + PointText(marker) + " is cut at the picture's edge after " +
                 std::to_string(extent.inside) + " of " + std::to_string(extent.length) +
                 " pixels.");
    return std::nullopt;
}

// An indexed picture whose table lacks a colour the step writes makes room for it first (new
// entries, 8 bits or 24), as in the editor.
void Promote(RasterImage& raster, std::span<const TColor> colors) {
    try {
        PromoteFor(raster, colors);
    } catch (const std::bad_alloc&) {
        throw Exception(ErrorKind::OutOfMemory, "Out of memory");
    }
}

// Each step through the editor's own model functions. Returns false, the picture's pixels
// unchanged, when a removal finds no marker at its point.
bool Apply(const Step& step, RasterImage& raster, PlacementState& state, bool showProgress) {
    if (const auto* r = std::get_if<RemoveWave>(&step)) {
        // convert keeps no history: the wave is the one found in the picture.
        const RemovalPlan plan = PlanWaveRemoval(raster, std::span(&r->marker, 1), DoneSteps{});
        if (plan.Empty())
            return false;
        Promote(raster, plan.Colors());
        ApplyWaveRemoval(raster, plan);
        // As in the editor, the last wave removed leaves Delete Last Wave nothing to erase.
        if (plan.Removes(state.LastWave.start))
            state.LastWave = {};
    } else if (const std::optional<WavePlan> plan = PlanOf(step)) {
        Promote(raster, WaveColors(*plan));
        if (const auto* w = std::get_if<QuickWave>(&step)) {
            PlaceQuickWave(raster, state, w->click, *w->direction, w->length);
        } else {
            const auto& c = std::get<CustomWave>(step);
            BeginCustomWave(state, c.from);
            FinishCustomWave(raster, state, c.to, *c.direction);
        }
    } else if (const auto* c = std::get_if<Clean>(&step)) {
        const CleanSettings settings = c->given ? *c->given : AutoCleanSettings(raster);
        Promote(raster, CleanColors());
        CleanUp(raster, settings);
    } else if (const auto* f = std::get_if<Fill>(&step)) {
        const int tolerance = f->tolerance ? *f->tolerance : DefaultFillTolerance(raster);
        Promote(raster, CleanColors());
        FloodFill(raster, f->at, f->kind, tolerance);
    } else if (std::holds_alternative<EraseLast>(step)) {
        Promote(raster, PaintOverColors());
        EraseLastWave(raster, state);
    } else {
        Promote(raster, BlueWaterColors(raster));
        StepProgress progress(showProgress, "blue water");
        ApplyBlueWater(raster, progress.Get());
    }
    return true;
}

// Splits a command's arguments: one that begins with "--" is an option, before, between or after
// the files, and option(i) reads the option at i, returning how many arguments after it it took
// or a usage error's status; after an argument "--" every one is a file.
template <typename Option>
std::optional<int> SplitArguments(const std::vector<std::string>& args, Option option,
                                  std::vector<std::string>& files) {
    bool filesOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (filesOnly || args[i].rfind("--", 0) != 0) {
            files.push_back(args[i]);
        } else if (args[i] == "--") {
            filesOnly = true;
        } else {
            const std::variant<std::size_t, int> taken = option(i);
            if (const int* usage = std::get_if<int>(&taken))
                return *usage;
            i += std::get<std::size_t>(taken);
        }
    }
    return std::nullopt;
}

int Convert(const std::vector<std::string>& args, Subject& subject) {
    std::vector<Step> steps;
    MapFormat format = MapFormat::Bmp;
    bool strict = false;
    std::vector<std::string> files;
    const auto usage = SplitArguments(
        args,
        [&](std::size_t i) -> std::variant<std::size_t, int> {
            const std::string* argument = i + 1 < args.size() ? &args[i + 1] : nullptr;
            if (args[i] == "--format") {
                if (!argument || (*argument != "bmp" && *argument != "png"))
                    return Usage("--format takes bmp or png");
                format = *argument == "png" ? MapFormat::Png : MapFormat::Bmp;
                return std::size_t(1);
            }
            if (args[i] == "--strict") {
                if (strict)
                    return Usage("--strict is given twice");
                strict = true;
                return std::size_t(0);
            }
            bool usedArgument = false;
            std::string error;
            const auto step = ParseStep(args[i], argument, usedArgument, error);
            if (!step)
                return Usage(error);
            steps.push_back(*step);
            return std::size_t(usedArgument ? 1 : 0);
        },
        files);
    if (usage)
        return *usage;
    if (files.size() < 2)
        return Usage("convert needs INPUT and OUTPUT");
    if (files.size() > 2)
        return Usage("convert takes one INPUT and one OUTPUT, not " + files[2] + " too");
    if (files[0].empty() || files[1].empty())
        return Usage("INPUT and OUTPUT must not be empty");
    const std::string& input = files[0];
    const std::string output = FullPath(files[1]);
    subject = {input, files[1]};
    // What an interrupted run left in the output's folder is tidied; a copy of old bytes that
    // cannot be put back stays, and the user is told where.
    for (const KeptBackup& kept : TidyAfterInterruptedWrites(output))
        std::cerr << "tidemoor-map: " << Describe(kept) << ".\n";
    const bool showProgress = ShowsProgress(input);
    Warnings warnings;
    if (steps.empty() && !strict) {
        // Nothing to edit and nothing to look at before the write: the rows go from the picture to
        // the map file a band at a time, and neither is held whole.
        StepProgress reading(showProgress, "reading and mapping");
        StepProgress writing(showProgress, "writing");
        // The stray markers are found while the map is made, not by another pass over it.
        RowsHeld held;
        DirectionCounts stray{};
        ConvertFileToMapFile(FullPath(input), output, format, reading.Pointer(), writing.Pointer(),
                             &held, &stray);
        WarnOfThePicture(warnings, input, held, held.height == 0);
        WarnOfStrayMarkers(warnings, stray, false);
        Tell(warnings);
        return 0;
    }
    RasterImage raster;
    RowsHeld held;
    {
        StepProgress reading(showProgress, "reading");
        ImportWaterImage(FullPath(input), raster, reading.Get(), held);
    }
    WarnOfThePicture(warnings, input, held, raster.IsEmpty());
    PlacementState state;
    for (const Step& step : steps) {
        if (const std::optional<std::string> refused = CheckWave(step, raster, input, warnings))
            return Failure(*refused, input);
        if (!Apply(step, raster, state, showProgress)) {
            // Ended by a full stop of its own: the error box adds none after ")".
            return Failure(
                "no wave marker at " + PointText(std::get<RemoveWave>(step).marker) + ".", input);
        }
    }
    const bool blueWaterGiven = std::any_of(steps.begin(), steps.end(), [](const Step& step) {
        return std::holds_alternative<BlueWater>(step);
    });
    if (strict) {
        // Every warning is known before the map replaces anything: the map is made and looked at
        // while it is written beside the target, and committed only when nothing was found; the
        // writer ended without its commit leaves the target as it was.
        StepProgress writing(showProgress, "writing");
        MapWriteOptions options;
        options.format = format;
        options.writing = writing.Pointer();
        options.lookForStray = true;
        MapFileWriter writer(output, options);
        {
            StepProgress mapping(showProgress, "mapping");
            RasterRows rows(raster);
            rows.SendTo(writer, mapping.Pointer());
            writer.Finish();
        }
        writing.Clear();
        WarnOfStrayMarkers(warnings, writer.Stray(), blueWaterGiven);
        Tell(warnings);
        if (!warnings.empty())
            return 1;
        writer.Commit();
        return 0;
    }
    DirectionCounts stray{};
    {
        StepProgress mapping(showProgress, "mapping");
        StepProgress writing(showProgress, "writing");
        ExportMap(raster, output, format, {mapping.Pointer(), writing.Pointer()}, &stray);
    }
    WarnOfStrayMarkers(warnings, stray, blueWaterGiven);
    Tell(warnings);
    return 0;
}

int Inspect(const std::vector<std::string>& args, Subject& subject) {
    const char kInspectUsage[] =
        "inspect takes MAP and optionally --json, --all, --waves and --strict";
    bool json = false, all = false, waves = false, strict = false;
    std::vector<std::string> files;
    const auto usage = SplitArguments(
        args,
        [&](std::size_t i) -> std::variant<std::size_t, int> {
            bool* option = args[i] == "--json"     ? &json
                           : args[i] == "--all"    ? &all
                           : args[i] == "--waves"  ? &waves
                           : args[i] == "--strict" ? &strict
                                                   : nullptr;
            if (option == nullptr || *option)
                return Usage(kInspectUsage);
            *option = true;
            return std::size_t(0);
        },
        files);
    if (usage)
        return *usage;
    if (files.size() != 1)
        return Usage(kInspectUsage);
    if (files[0].empty())
        return Usage("MAP must not be empty");
    subject.input = files[0];
    // A band of the picture at a time, as the conversion reads it.
    PictureFileRows rows(FullPath(files[0]), kMapBandPixels);
    // The text lists the first markers alone unless asked for all; --strict looks at every
    // wave's notes, listed or not.
    MapSurvey survey = Survey(rows, waves || strict, json || all ? SIZE_MAX : kListedMarkers);
    const std::string noted = survey.waves ? NotesSummary(*survey.waves) : std::string();
    if (!waves)
        survey.waves.reset();
    std::cout << (json ? AsJson(survey) : AsText(survey, all));
    std::cout.flush();
    if (!std::cout)
        return Failure("Stream write error");
    if (strict && !noted.empty())
        return Failure(noted + ".", files[0]);
    return 0;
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
    std::signal(SIGXFSZ, SIG_IGN); // a file size limit fails the write instead of ending us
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
