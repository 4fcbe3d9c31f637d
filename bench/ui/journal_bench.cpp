// What the recovery journal costs where the user waits for it: an import through the document with
// the journal on against the same import without it (the journal's base is written behind the
// import, by another process, and is on disk before the next import begins), the two taking turns
// in one run (ImportTurns, whose ratio is the figure to go by on a shared machine), and the
// restore of a died editor's journal of 1,000 waves on a 16384 x 16384 map, with the import of
// the same picture beside it as the counter import_ms.
#include "bench/RiverPicture.h"
#include "document/MapDocument.h"
#include "document/WaveSettings.h"
#include "model/journal/DiedJournals.h"
#include "model/journal/JournalWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tidemoor {
namespace {

// A folder of its own for the pictures and the journals, removed at the end.
class Folder {
public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tidemoor-journal-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for the benchmark");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string RiverFile(const Folder& folder, std::int32_t width, std::int32_t height) {
    std::string path =
        folder.File("river-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
    if (!std::filesystem::exists(path)) {
        const std::vector<std::uint8_t> file = bench::Bmp24(bench::RiverPicture(width, height));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    return path;
}

double MillisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Each import comes the same time after the previous one ended, with the journal or without it.
// The pause matters: on a virtual machine that hands free memory back to its host (free page
// reporting), an import seconds after the last one costs several times one right after it,
// journal or not, because its new memory must come back from the host first. A user pauses for
// seconds; so does the benchmark. The journal's base must be on disk within the pause; base_ms
// says how long that took.
constexpr std::chrono::milliseconds kPause{3000};

void Import(benchmark::State& state, bool journal) {
    Folder folder;
    const std::string picture = RiverFile(folder, 8000, 6000);
    document::MapDocument document;
    if (journal)
        document.SetJournal(JournalWriter::Create(folder.File("recovery")));
    double baseMs = 0;
    for (auto _ : state) {
        document.Import(picture);
        state.PauseTiming();
        const auto ended = std::chrono::steady_clock::now();
        if (journal)
            baseMs = std::max(baseMs, MillisecondsOf([&] { document.Journal()->Sync(); }));
        std::this_thread::sleep_until(ended + kPause);
        state.ResumeTiming();
    }
    state.counters["base_ms"] = baseMs;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The same two imports taking turns in one run, each after the same pause and each first in
// every other turn, so that the drift of a shared machine, and what either leaves behind in the
// machine's memory, fall on both alike: the medians of each one's imports, and the ratio of the
// journal's to the plain one's.
void ImportTurns(benchmark::State& state) {
    Folder folder;
    const std::string picture = RiverFile(folder, 8000, 6000);
    document::MapDocument plain, journaled;
    journaled.SetJournal(JournalWriter::Create(folder.File("recovery")));
    std::vector<double> plainMs, journalMs;
    // By what came before: [this one has the journal][the one before had it].
    std::vector<double> after[2][2];
    bool journalFirst = false;
    int previous = -1; // the first has none
    for (auto _ : state) {
        // Each goes first in turn: what one leaves behind falls on the other alike.
        journalFirst = !journalFirst;
        for (const bool journal : {journalFirst, !journalFirst}) {
            document::MapDocument& document = journal ? journaled : plain;
            const double ms = MillisecondsOf([&] { document.Import(picture); });
            (journal ? journalMs : plainMs).push_back(ms);
            if (previous >= 0)
                after[journal][previous].push_back(ms);
            previous = journal ? 1 : 0;
            state.PauseTiming();
            const auto ended = std::chrono::steady_clock::now();
            if (journal)
                document.Journal()->Sync();
            std::this_thread::sleep_until(ended + kPause);
            state.ResumeTiming();
        }
    }
    state.counters["plain_ms"] = Median(plainMs);
    state.counters["journal_ms"] = Median(journalMs);
    state.counters["ratio"] = Median(journalMs) / Median(plainMs);
    // What each leaves behind for the import after it: a journal's base written in the meantime
    // may make the next one dearer, whichever it is.
    state.counters["plain_after_plain_ms"] = Median(after[false][false]);
    state.counters["plain_after_journal_ms"] = Median(after[false][true]);
    state.counters["journal_after_plain_ms"] = Median(after[true][false]);
    state.counters["journal_after_journal_ms"] = Median(after[true][true]);
}

struct Eastward final : document::WaveSettings {
    int DirectionIndex() const override { return 3; }
    int WaveLength() override { return 30; }
};

// An editor that imported the map, placed 1,000 waves and died; each iteration restores its
// journal into a new document, as Restore at start-up does.
void Restore(benchmark::State& state) {
    Folder folder;
    const std::string picture = RiverFile(folder, 16384, 16384);
    const std::string recovery = folder.File("recovery");
    Eastward settings;
    {
        document::MapDocument died;
        died.SetWaveSettings(&settings);
        died.SetJournal(JournalWriter::Create(recovery));
        died.Import(picture);
        for (int i = 0; i < 1000; ++i) {
            died.ArmAddWave();
            died.ClickOnMap({(i * 131) % 16000, (i * 17) % 16384});
        }
        // Gone without a close: its journal stays, whole.
    }
    double importMs = 0;
    {
        document::MapDocument plain;
        importMs = MillisecondsOf([&] { plain.Import(picture); });
    }
    int steps = 0;
    for (auto _ : state) {
        std::vector<DiedJournal> found = FindDiedJournals(recovery, std::time(nullptr));
        if (found.size() != 1)
            throw std::runtime_error("the died editor's journal is not offered");
        document::MapDocument restored;
        const auto report = restored.Restore(ReadJournal(found[0].lock.Get(), true));
        if (!report.complete)
            throw std::runtime_error("the journal did not restore whole: " + report.problem);
        steps = restored.UndoStack().count();
    }
    state.counters["steps"] = steps;
    state.counters["import_ms"] = importMs;
}

BENCHMARK_CAPTURE(Import, plain, false)->Name("Import/8000x6000/24")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Import, journal, true)
    ->Name("ImportWithJournal/8000x6000/24")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ImportTurns)
    ->Name("ImportTurns/8000x6000/24")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Restore)->Name("Restore/1000waves/16384x16384/24")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tidemoor
