// libFuzzer entry for the editor's whole road on fuzzed input: import, then a fuzzed sequence of
// Add Wave, Custom, clicks, the blue-water pass and Delete Last Wave, then the export to a real
// file. Every step is checked: the pass against the pixel-by-pixel rule, waves leave everything
// outside their segment alone, and the file written is exactly the map of the picture, reads back
// with the same indices and leaves nothing else in its folder.
#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"
#include "model/editing/BlueWater.h"
#include "model/editing/WavePlacement.h"
#include "model/map/MapExport.h"
#include "tests/support/MapOracle.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using tidemoor::Point;
using tidemoor::RasterImage;

// Small pictures only, as for the reader's target.
constexpr std::uint64_t kFuzzPixelBytes = std::uint64_t(1) << 20;
constexpr int kMaxSteps = 24;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// One folder for the whole run; each input writes the same map file in it. The export syncs what
// it writes: in memory (/dev/shm) that costs nothing, on a disk it would slow every run.
const std::string& Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                 : tmp != nullptr                ? tmp
                                                                 : "/tmp";
        std::string pattern = base + "/map-road-XXXXXX";
        Check(::mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    return folder;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    Check(dir != nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0);
    std::uint8_t buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(fd);
    return bytes;
}

// Pixels outside the box around a segment (both ends included) must not change.
void CheckOnlyInside(const RasterImage& before, const RasterImage& after, tidemoor::Segment s) {
    Check(after.Width() == before.Width() && after.Height() == before.Height());
    const std::int64_t x0 = std::min(s.start.x, s.end.x), x1 = std::max(s.start.x, s.end.x);
    const std::int64_t y0 = std::min(s.start.y, s.end.y), y1 = std::max(s.start.y, s.end.y);
    for (std::int32_t y = 0; y < before.Height(); ++y)
        for (std::int32_t x = 0; x < before.Width(); ++x)
            if (x < x0 || x > x1 || y < y0 || y > y1)
                Check(after.ReadRaw(x, y) == before.ReadRaw(x, y));
}

void BlueWater(RasterImage& raster) {
    RasterImage reference = raster;
    for (std::int32_t x = 0; x < reference.Width(); ++x)
        for (std::int32_t y = 0; y < reference.Height(); ++y)
            if (tidemoor::IsBluish(reference.ReadPixel(x, y)))
                reference.WritePixel(x, y, tidemoor::clBlue);
    tidemoor::NoProgress progress;
    tidemoor::ApplyBlueWater(raster, progress);
    Check(raster == reference);
}

void Click(RasterImage* raster, tidemoor::PlacementState& state, Point at, int direction,
           int length) {
    const std::optional<RasterImage> before =
        raster != nullptr ? std::optional<RasterImage>(*raster) : std::nullopt;
    const tidemoor::PlacementState was = state;
    const tidemoor::MapClick click =
        tidemoor::HandleMapClick(state, at, direction, length, raster != nullptr);
    if (click.wave)
        tidemoor::PlaceClickedWave(*raster, state, at, *tidemoor::FindWaveDirection(direction),
                                   length);
    const tidemoor::ClickOutcome outcome = click.outcome;
    switch (outcome) {
    case tidemoor::ClickOutcome::WaveCompleted:
        Check(!state.AddWaveArmed);
        CheckOnlyInside(*before, *raster, state.LastWave);
        if (was.CustomMode) {
            Check(state.LastWave == tidemoor::Segment{was.FirstPoint, at});
            Check(state.AwaitingFirstPoint);
        } else {
            // A quick wave leaves a pending first point pending.
            Check(state.LastWave.start == at);
            Check(state.AwaitingFirstPoint == was.AwaitingFirstPoint &&
                  state.FirstPoint == was.FirstPoint);
        }
        break;
    case tidemoor::ClickOutcome::FirstPointTaken:
        Check(state.AddWaveArmed && !state.AwaitingFirstPoint && state.FirstPoint == at);
        break;
    case tidemoor::ClickOutcome::Nothing:
    case tidemoor::ClickOutcome::NoWorkingRaster:
        Check(state == was);
        if (raster != nullptr)
            Check(*raster == *before);
        break;
    }
    // A pending first point is never forgotten, and none is pending without being recorded.
    Check(!state.AwaitingFirstPoint || state.FirstPoint == Point{});
}

// The export as the window runs it: the raster is converted, written, then released.
void Export(std::optional<RasterImage>& work) {
    const std::string path = Folder() + "/map.bmp";
    RasterImage expected = *work;
    expected = tidemoor::testing::MapPaletteCopy(expected);
    const std::vector<std::uint8_t> bytes = tidemoor::testing::MapFileBytes(expected);

    tidemoor::ExportMap(*work, path);
    Check(*work == expected);
    Check(ReadAll(path) == bytes);
    Check(Names(Folder()) == std::vector<std::string>{"map.bmp"});
    if (!bytes.empty()) {
        RasterImage back;
        tidemoor::ReadBmp(bytes, back);
        Check(back.Width() == expected.Width() && back.Height() == expected.Height());
        Check(back.BitsPerPixel() == 8 && back.Bytes() == expected.Bytes());
        // The converted raster maps every pixel to the index it already has.
        back = tidemoor::testing::MapPaletteCopy(back);
        Check(tidemoor::testing::MapFileBytes(back) == bytes);
    }
    work.reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The steps come from the end of the input, the picture from its front, so a picture file
    // given as a seed stays a picture.
    FuzzedDataProvider in(data, size);
    const int steps = in.ConsumeIntegralInRange(0, kMaxSteps);
    std::vector<std::uint8_t> codes;
    for (int i = 0; i < steps * 6 && in.remaining_bytes() > 0; ++i)
        codes.push_back(in.ConsumeIntegral<std::uint8_t>());
    const std::vector<std::uint8_t> file = in.ConsumeRemainingBytes<std::uint8_t>();

    std::optional<RasterImage> work;
    {
        RasterImage raster;
        tidemoor::SpanSource source(file);
        try {
            tidemoor::DecodeBmp(source, true, raster, kFuzzPixelBytes);
        } catch (const tidemoor::Exception& e) {
            Check(e.Message() == "Stream read error" || e.Message() == "Bitmap image is not valid");
            Check(raster.IsEmpty());
            return 0;
        }
        work = std::move(raster);
    }

    tidemoor::PlacementState state;
    FuzzedDataProvider steps_in(codes.data(), codes.size());
    while (steps_in.remaining_bytes() > 0) {
        const std::int32_t w = work ? work->Width() : 16;
        const std::int32_t h = work ? work->Height() : 16;
        switch (steps_in.ConsumeIntegralInRange(0, 6)) {
        case 0:
            state.AddWaveArmed = true;
            break;
        case 1:
            state.CustomMode = !state.CustomMode;
            break;
        case 2: {
            // Clicks land in or around the picture, as far as a view of it reaches.
            const Point at{steps_in.ConsumeIntegralInRange<std::int32_t>(-600, w + 600),
                           steps_in.ConsumeIntegralInRange<std::int32_t>(-600, h + 600)};
            const int direction = steps_in.ConsumeIntegralInRange(-1, 7);
            const int length = steps_in.ConsumeIntegralInRange(1, 500);
            Click(work ? &*work : nullptr, state, at, direction, length);
            break;
        }
        case 3:
            if (work)
                BlueWater(*work);
            break;
        case 4:
            if (work) {
                const RasterImage before = *work;
                tidemoor::EraseLastWave(*work, state);
                CheckOnlyInside(before, *work, state.LastWave);
            }
            break;
        case 5:
            if (work)
                Export(work);
            break;
        default:
            break;
        }
    }
    if (work)
        Export(work);
    return 0;
}
