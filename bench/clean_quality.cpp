// The clean's figures on drawn scans of each kind of trouble, measured on the exported map:
// pixels away from the coast right (target at least 99.95 %), thin features' pixels right (at
// least 99.5 %), marker or path indices from pixels of another colour (none), and the stray
// markers the export finds (none). With --write, the scan of one kind is written as a BMP
// instead, for the whole-process timing of `tidemoor-map convert SCAN OUT --clean`.
//
// usage: clean_quality [WIDTHxHEIGHT] [SEED]
//        clean_quality --write KIND WIDTHxHEIGHT OUT.bmp
#include "model/codecs/BmpCodec.h"
#include "model/editing/CleanUp.h"
#include "model/map/MapExport.h"
#include "model/map/StrayMarkers.h"
#include "tests/support/DrawnScans.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace tidemoor;

// Both numbers must be read and be above zero: "1200x800" gives 1200 and 800, while "1200" and
// "0x800" fail. The outputs may already be changed when it returns false, so both callers stop
// there.
bool ParseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

// Depth and colour table come from the raster itself, so the file keeps the scan's own pixel
// format. The head has to come first, since the rows are appended behind it.
std::vector<std::uint8_t> BmpOf(const RasterImage& r) {
    std::vector<std::uint8_t> file =
        BmpHead({.width = r.Width(), .height = r.Height(), .bitsPerPixel = r.BitsPerPixel()},
                r.ColorTable(), true);
    AppendBmpRows(file, r);
    return file;
}

// Looks the kind up by name in both tables, the first match winning, and returns the process's
// exit status: 0 once the scan is written, 2 for a bad size or an unknown kind.
int Write(const std::string& kind, const std::string& size, const std::string& out) {
    std::int32_t width = 0, height = 0;
    if (!ParseSize(size, width, height))
        return 2;
    std::vector<testing::NamedTroubles> kinds = testing::TroubleTable();
    for (testing::NamedTroubles& t : testing::StressTable())
        kinds.push_back(std::move(t));
    for (const testing::NamedTroubles& t : kinds) {
        if (t.name != kind)
            continue;
        // Seed 1 is also the default in Run, so the file holds the scan that a plain run measures
        // at the same size.
        const std::vector<std::uint8_t> file =
            BmpOf(testing::DrawScan(width, height, t.troubles, 1).picture);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the return.
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return 0;
    }
    std::fprintf(stderr, "no kind %s\n", kind.c_str());
    return 2;
}

} // namespace

int Run(const std::vector<std::string>& args) {
    // With any other number of arguments, "--write" is taken for a size, fails to parse and ends
    // in the usage message.
    if (args.size() == 4 && args[0] == "--write")
        return Write(args[1], args[2], args[3]);
    std::int32_t width = 1200, height = 800;
    if (!args.empty() && !ParseSize(args[0], width, height)) {
        std::fprintf(stderr, "usage: clean_quality [WIDTHxHEIGHT] [SEED]\n");
        return 2;
    }
    const unsigned seed =
        args.size() > 1 ? unsigned(std::strtoul(args[1].c_str(), nullptr, 10)) : 1;
    // The process id keeps runs at the same time apart. Each kind overwrites the same file, which
    // is removed after the loop.
    const std::string map = (std::filesystem::temp_directory_path() /
                             ("clean-quality-" + std::to_string(::getpid()) + ".bmp"))
                                .string();
    std::printf("%-15s %8s %8s %9s %9s %7s %6s  %s\n", "kind", "interior", "wrong", "thin %",
                "wrong", "false", "stray", "settings");
    bool met = true;
    std::vector<testing::NamedTroubles> kinds = testing::TroubleTable();
    // Taken before the stress kinds are appended: indices below it decide the exit status, those
    // from it on are only printed.
    const std::size_t promised = kinds.size();
    for (testing::NamedTroubles& t : testing::StressTable())
        kinds.push_back(std::move(t));
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const testing::NamedTroubles& t = kinds[k];
        if (k == promised)
            std::printf("beyond the targets:\n");
        const testing::DrawnScan scan = testing::DrawScan(width, height, t.troubles, seed);
        RasterImage raster = scan.picture;
        // The settings are chosen from the untouched scan, so this must come before CleanUp
        // changes the raster.
        const CleanSettings settings = AutoCleanSettings(raster);
        CleanUp(raster, settings);
        DirectionCounts stray{};
        ExportMap(raster, map, MapFormat::Bmp, {}, &stray);
        // Measured on the raster as it stands after the export, not on the file read back; the
        // drawn scan is what it is compared with.
        const testing::ScanFigures f = testing::MeasureMap(scan, raster);
        std::printf("%-15s %8.4f %8lld %9.3f %9lld %7lld %6llu  %06x %06x %d\n", t.name.c_str(),
                    f.InteriorRight(), static_cast<long long>(f.interiorWrong), f.ThinRight(),
                    static_cast<long long>(f.thinWrong),
                    static_cast<long long>(f.falseEditorIndices),
                    static_cast<unsigned long long>(Total(stray)), unsigned(settings.water),
                    unsigned(settings.land), settings.tolerance);
        // One miss holds for the rest of the run: an interior of 99.94 in a promised kind makes
        // the result 1, the same figure in a stress kind does not.
        met = met && (k >= promised || (f.InteriorRight() >= 99.95 && f.ThinRight() >= 99.5 &&
                                        f.falseEditorIndices == 0 && Total(stray) == 0));
    }
    std::filesystem::remove(map);
    std::printf("targets (interior >= 99.95 %%, thin >= 99.5 %%, no false index, no stray): %s\n",
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        // An exception also ends in 1, as missed targets do; only this message tells the two
        // apart.
        std::fprintf(stderr, "clean_quality: %s\n", e.what());
        return 1;
    }
}
