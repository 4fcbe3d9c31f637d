// What the recovery journal's base costs in memory while it is written: a 16384 x 16384 picture
// imported into the document, Blue Water at once while its base is copied (the case where a
// copy-on-write snapshot would double the picture), and the process's peak resident size (VmHWM)
// from just before the import until the base and the pass's record are on disk, with the journal
// and without it. base_writing says that the pass ran while the base was still on its way (its
// file stood beside the journal when the pass ended).
#include "bench/RiverPicture.h"
#include "bench/ui/ProcessMemory.h"
#include "document/MapDocument.h"
#include "model/core/Progress.h"
#include "model/journal/JournalWriter.h"
#include "tests/support/JournalFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace tidemoor {
namespace {

struct Peak {
    double peakMiB = 0;
    bool baseWriting = false;
};

Peak ImportAndBlueWater(std::int32_t side, const std::string* journal) {
    RasterImage picture = bench::RiverPicture(side, side);
    document::MapDocument document;
    if (journal)
        document.SetJournal(JournalWriter::Create(*journal));
    bench::RestartPeakRecord();
    document.ImportPicture(std::move(picture));
    NoProgress quiet;
    document.BlueWater(quiet);
    Peak peak;
    if (journal) {
        peak.baseWriting = testing::HasPartFile(*journal);
        document.Journal()->Sync();
    }
    peak.peakMiB = bench::StatusMiB("VmHWM:");
    if (journal)
        document.RemoveJournal();
    return peak;
}

void BaseMemory(benchmark::State& state) {
    const std::int32_t side = 16384;
    std::string folder =
        (std::filesystem::temp_directory_path() / "tidemoor-base-memory-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the journal");
    const std::string journal = folder + "/recovery";
    Peak plain, journaled;
    for (auto _ : state) {
        plain = ImportAndBlueWater(side, nullptr);
        journaled = ImportAndBlueWater(side, &journal);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    state.counters["plain_peak_mib"] = plain.peakMiB;
    state.counters["journal_peak_mib"] = journaled.peakMiB;
    state.counters["ratio"] = journaled.peakMiB / plain.peakMiB;
    state.counters["base_writing"] = journaled.baseWriting ? 1 : 0;
}

BENCHMARK(BaseMemory)
    ->Name("BaseMemory/16384x16384/24")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tidemoor
