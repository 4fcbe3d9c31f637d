// What one edit costs in the editor, with its refresh and the repaint of the visible part, on the
// sample size and on a 16384 x 16384 map, 24- and 8-bit: an edit should cost what it touches, not
// what the picture holds. EditorPeak follows a whole session on the big map and reports the peak
// resident size against the picture's bytes, with the undo history on. HistoryMemory counts what
// the history of 1,000 long waves holds. WaveArrows repaints the view with the arrows over 10,000
// markers in sight (WaveArrowsOff the same view without them); WavesWindow opens the list of a
// map's 100,000 waves, WavesWindowOpen that of a raw scan's 5.7 million markers read afresh, and
// UndoBlueWaterWithArrows undoes a Blue Water that made 1.5 million pixels of a scan water.
// FirstWave places the first wave on an 8-bit picture whose table lacks its colours.
//
// Cases are named Operation/WIDTHxHEIGHT/BITS; those ending in /journal run with the recovery
// journal on (in a temporary folder), to be read against the same case without it. EditorPeak
// runs first, before any other case has
// built its pictures, and restarts the kernel's peak record at its start.
#include "bench/RiverPicture.h"
#include "bench/ui/ProcessMemory.h"
#include "bench/ui/SilentShell.h"
#include "document/MapDocument.h"
#include "document/WaveSettings.h"
#include "model/core/Progress.h"
#include "model/editing/WaveDirection.h"
#include "model/journal/JournalWriter.h"
#include "ui/main/MapNote.h"
#include "ui/main/MapView.h"
#include "ui/main/Unit1.h"
#include "ui/waves/WaveTableModel.h"
#include "ui/waves/WavesWindow.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unistd.h>

namespace tidemoor {
namespace {

constexpr TColor kBluish = 0xC08040;

using bench::RestartPeakRecord;
using bench::StatusMiB;

// White land with a band of water (bluish unless told) a fifth of the width, filled a row at a
// time.
RasterImage BandMap(std::int32_t width, std::int32_t height, int bits, TColor water = kBluish) {
    RasterImage map = bits == 8 ? RasterImage(width, height, 8, {clWhite, water, clBlue, clRed})
                                : RasterImage(width, height, 24);
    const std::int32_t from = width * 2 / 5, to = width * 3 / 5;
    std::vector<std::uint8_t> row(map.Stride(), 0);
    for (std::int32_t x = 0; x < width; ++x) {
        const bool isWater = x >= from && x < to;
        if (bits == 8) {
            row[std::size_t(x)] = isWater ? 1 : 0;
        } else {
            const TColor c = isWater ? water : clWhite;
            row[std::size_t(x) * 3] = BlueOf(c);
            row[std::size_t(x) * 3 + 1] = GreenOf(c);
            row[std::size_t(x) * 3 + 2] = RedOf(c);
        }
    }
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(map.Row(y), row.data(), row.size());
    return map;
}

// The main window on a document holding the map, shown offscreen and painted.
struct Editor {
    bench::SilentBoxes boxes;
    bench::NoFiles files;
    document::MapDocument document;
    ui::TForm1 form{document, ui::Shell{boxes, files}};

    Editor() { form.show(); }
    explicit Editor(RasterImage picture) : Editor() {
        document.ImportPicture(std::move(picture));
        Settle();
    }
    // journal: in that folder, from before the import on, as the editor keeps one.
    Editor(std::int32_t width, std::int32_t height, int bits, const std::string* journal = nullptr)
        : Editor() {
        if (journal)
            document.SetJournal(JournalWriter::Create(*journal));
        document.ImportPicture(BandMap(width, height, bits));
        // The import's base is on disk before the edits are timed: its writing is the import's.
        if (journal)
            document.Journal()->Sync();
        Settle();
    }
    void Settle() {
        QApplication::processEvents();
        Repaint();
    }
    void Repaint() { form.Image1->repaint(form.Image1->visibleRegion()); }
    // A press on the visible part of the map, never twice on the same pixel in a row.
    void Press() { form.Image1MouseDown(Qt::LeftButton, QPoint(20 + presses_++ % 400, 100)); }

private:
    int presses_ = 0;
};

// The journals' folder, made on first use and removed with the editors.
const std::string& JournalFolder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tidemoor-journal-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for the journals");
        return pattern;
    }();
    return folder;
}

// One editor per size, depth and journal, kept for the cases that follow: making a 16384 x 16384
// map costs more than all the edits measured on it.
std::map<std::tuple<int, int, int, bool>, std::unique_ptr<Editor>> editors;

Editor& EditorFor(std::int32_t width, std::int32_t height, int bits, bool journal = false) {
    // The windows must go while the application still stands; the journals with them.
    static const bool cleanup = (qAddPostRoutine([] {
                                     editors.clear();
                                     std::error_code ignored;
                                     std::filesystem::remove_all(JournalFolder(), ignored);
                                 }),
                                 true);
    (void)cleanup;
    auto& editor = editors[{width, height, bits, journal}];
    if (!editor)
        editor =
            std::make_unique<Editor>(width, height, bits, journal ? &JournalFolder() : nullptr);
    return *editor;
}

using Operation = void (*)(benchmark::State&, Editor&);

void WaveClick(benchmark::State& state, Editor& e) {
    for (auto _ : state) {
        e.document.ArmAddWave();
        e.Press();
        e.Repaint();
    }
}

// Place Waves on: each press places a wave, arms again and shows the note over the map, which is
// painted with the map below it.
void PlaceWavesClick(benchmark::State& state, Editor& e) {
    e.document.SetTool(document::MapDocument::Tool::PlaceWaves);
    for (auto _ : state) {
        e.Press();
        e.Repaint();
        e.form.Note->repaint();
    }
    e.document.SetTool(document::MapDocument::Tool::None);
}

// Each iteration: setup, untimed; then the action and the repaint it causes, timed.
template <typename Setup, typename Action>
void TimeAfter(benchmark::State& state, Editor& e, Setup setup, Action action) {
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        action();
        e.Repaint();
    }
}

// Each iteration: the action and its repaint, timed; then restore and its repaint, untimed.
template <typename Action, typename Restore>
void TimeThenRestore(benchmark::State& state, Editor& e, Action action, Restore restore) {
    for (auto _ : state) {
        action();
        e.Repaint();
        state.PauseTiming();
        restore();
        e.Repaint();
        state.ResumeTiming();
    }
}

// A quick wave placed and painted.
void PlaceWave(Editor& e) {
    e.document.ArmAddWave();
    e.Press();
    e.Repaint();
}

void CustomWave(benchmark::State& state, Editor& e) {
    e.document.SetCustomMode(true);
    TimeAfter(
        state, e,
        [&] {
            e.document.ArmAddWave();
            e.Press();
        },
        [&] { e.Press(); });
    e.document.SetCustomMode(false);
}

void DeleteLastWave(benchmark::State& state, Editor& e) {
    TimeAfter(
        state, e, [&] { PlaceWave(e); }, [&] { e.form.RemoveAllWaves1Click(); });
}

// View -> Waves, Delete: the last wave placed taken out again, as one step.
void RemoveWave(benchmark::State& state, Editor& e) {
    TimeAfter(
        state, e, [&] { PlaceWave(e); },
        [&] {
            const Point marker = e.document.Placement().LastWave.start;
            e.document.RemoveWaves(std::span<const Point>(&marker, 1));
        });
}

void ZoomIn(benchmark::State& state, Editor& e) {
    TimeThenRestore(
        state, e, [&] { e.document.ZoomIn(); }, [&] { e.document.ZoomOut(); });
}

void ZoomOut(benchmark::State& state, Editor& e) {
    TimeAfter(
        state, e,
        [&] {
            e.document.ZoomIn();
            e.Repaint();
        },
        [&] { e.document.ZoomOut(); });
}

void BlueWater(benchmark::State& state, Editor& e) {
    NoProgress quiet;
    for (auto _ : state) {
        e.document.BlueWater(quiet);
        e.Repaint();
    }
}

// Edit -> Blue Water over the bluish band each time (BlueWater above passes over a picture made
// blue by its first iteration): the pass is undone before the next one, untimed, and with the
// journal its records are on disk by then, as they are when the user comes back to the picture.
void BlueWaterPass(benchmark::State& state, Editor& e) {
    QUndoStack& history = e.document.UndoStack();
    while (history.canUndo())
        history.undo();
    NoProgress quiet;
    for (auto _ : state) {
        e.document.BlueWater(quiet);
        e.Repaint();
        state.PauseTiming();
        history.undo();
        e.Repaint();
        if (JournalWriter* journal = e.document.Journal())
            journal->Sync();
        state.ResumeTiming();
    }
}

// Edit -> Undo of a wave, with the repaint.
void Undo(benchmark::State& state, Editor& e) {
    TimeAfter(
        state, e, [&] { PlaceWave(e); }, [&] { e.form.Undo1->trigger(); });
}

// Edit -> Redo of a wave just undone, with the repaint.
void Redo(benchmark::State& state, Editor& e) {
    TimeAfter(
        state, e,
        [&] {
            e.document.ArmAddWave();
            e.Press();
            e.form.Undo1->trigger();
            e.Repaint();
        },
        [&] { e.form.Redo1->trigger(); });
}

// Edit -> Undo of a blue-water pass that changed the whole band (a fifth of the picture).
void UndoBlueWater(benchmark::State& state, Editor& e) {
    QUndoStack& history = e.document.UndoStack();
    // Back to the picture as imported, so that the pass has the band to change.
    while (history.canUndo())
        history.undo();
    NoProgress quiet;
    e.document.BlueWater(quiet);
    e.Repaint();
    TimeThenRestore(
        state, e, [&] { e.form.Undo1->trigger(); }, [&] { e.form.Redo1->trigger(); });
    // Small when the pass's step went to the temporary file.
    state.counters["history_mib"] = double(e.document.History().MemoryBytes()) / (1024.0 * 1024.0);
}

// The history of 1,000 waves of length 500 on a 24-bit picture: the bytes its steps hold.
void HistoryMemory(benchmark::State& state) {
    struct Eastward final : document::WaveSettings {
        int DirectionIndex() const override { return 3; }
        int WaveLength() override { return 500; }
    } settings;
    for (auto _ : state) {
        document::MapDocument document;
        document.SetWaveSettings(&settings);
        document.ImportPicture(BandMap(2338, 1614, 24));
        for (int i = 0; i < 1000; ++i) {
            document.ArmAddWave();
            document.ClickOnMap({(i * 37) % 1800, i % 1614});
        }
        state.counters["steps"] = document.UndoStack().count();
        state.counters["history_mib"] =
            double(document.History().MemoryBytes()) / (1024.0 * 1024.0);
    }
}

// Import of a 16384 x 16384 24-bit file through the document, BWater, 50 waves, five zooms in and
// out, export.
void EditorPeak(benchmark::State& state) {
    const std::int32_t side = 16384;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string input = (folder / ("tidemoor-peak-" + std::to_string(::getpid()) + ".bmp"));
    const std::string output =
        (folder / ("tidemoor-peak-" + std::to_string(::getpid()) + "-map.bmp"));
    {
        const std::vector<std::uint8_t> file = bench::Bmp24(BandMap(side, side, 24));
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    for (auto _ : state) {
        Editor e;
        e.Settle();
        RestartPeakRecord();
        const double before = StatusMiB("VmRSS:");
        e.document.Import(input);
        e.Settle();
        NoProgress quiet;
        e.document.BlueWater(quiet);
        e.Repaint();
        for (int i = 0; i < 50; ++i) {
            e.document.ArmAddWave();
            e.Press();
            e.Repaint();
        }
        for (int i = 0; i < 5; ++i) {
            e.document.ZoomIn();
            e.Repaint();
        }
        for (int i = 0; i < 5; ++i) {
            e.document.ZoomOut();
            e.Repaint();
        }
        e.document.Export(output);
        e.Settle();
        const double raster = double(RasterImage::StrideFor(side, 24)) * side / (1024.0 * 1024.0);
        const double peak = StatusMiB("VmHWM:");
        state.counters["raster_mib"] = raster;
        state.counters["before_mib"] = before;
        state.counters["peak_over_raster"] = peak / raster;
        state.counters["extra_mib"] = peak - raster;
    }
    std::filesystem::remove(input);
    std::filesystem::remove(output);
}

// A band map of water blue (a bluish band would export as markers) with 100,000 markers written
// straight into it, none touching another: 10,000 in
// the 500 x 400 pixels at the top-left corner, which the unscrolled view shows, the others spread
// over the rest of the map.
constexpr int kMarkersInView = 10000;
constexpr int kMarkers = 100000;

RasterImage MarkedMap(std::int32_t side) {
    RasterImage map = BandMap(side, side, 24, clBlue);
    for (int i = 0; i < kMarkersInView; ++i)
        map.WritePixel(5 * (i % 100), 4 * (i / 100),
                       kWaveDirections[std::size_t(i % 8)].markerColor);
    for (int k = 0; k < kMarkers - kMarkersInView; ++k)
        map.WritePixel(1000 + (k % 300) * 50, 1000 + (k / 300) * 50,
                       kWaveDirections[std::size_t(k % 8)].markerColor);
    return map;
}

// The marked map in an editor of its own, its markers read; the other editors go first, to keep
// the memory of one big map at a time.
Editor& MarkedEditor() {
    static std::unique_ptr<Editor> editor;
    if (!editor) {
        editors.clear();
        qAddPostRoutine([] { editor.reset(); });
        editor = std::make_unique<Editor>();
        editor->document.ImportPicture(MarkedMap(16384));
        editor->document.Waves().Index();
        editor->Settle();
    }
    return *editor;
}

// A 16384 x 16384 8-bit band map whose table lacks the editor's colours: land and bluish water
// alone, or (full) 256 entries of which the pixels hold the first 200.
RasterImage IndexedBandMap(bool full) {
    const std::int32_t side = 16384;
    std::vector<TColor> table{clWhite, kBluish};
    for (std::uint32_t i = 2; full && i < 256; ++i)
        table.push_back(MakeColor(std::uint8_t(i), 200, 90));
    RasterImage map(side, side, 8, table);
    const std::int32_t from = side * 2 / 5, to = side * 3 / 5;
    std::vector<std::uint8_t> row(map.Stride(), 0);
    std::fill(row.begin() + from, row.begin() + to, std::uint8_t(1));
    for (std::int32_t y = 0; y < side; ++y)
        std::memcpy(map.Row(y), row.data(), row.size());
    for (std::uint32_t i = 2; full && i < 200; ++i)
        map.Row(side - 1)[i] = std::uint8_t(i);
    return map;
}

// The first wave on an indexed picture whose table lacks its colours, with its repaint; undone
// after each, untimed, so that each is the first again. extra_mib: what the resident size grew
// by over the first one.
void FirstWave(benchmark::State& state, bool full) {
    static std::unique_ptr<Editor> editor[2];
    if (!editor[full]) {
        editors.clear();
        if (!editor[0] && !editor[1])
            qAddPostRoutine([] {
                editor[0].reset();
                editor[1].reset();
            });
        editor[full] = std::make_unique<Editor>(IndexedBandMap(full));
    }
    Editor& e = *editor[full];
    e.Repaint();
    const double before = StatusMiB("VmRSS:");
    double extra = -1;
    for (auto _ : state) {
        PlaceWave(e);
        state.PauseTiming();
        if (extra < 0)
            extra = StatusMiB("VmRSS:") - before;
        state.counters["bits_after"] = e.document.WorkBitmap()->BitsPerPixel();
        e.form.Undo1->trigger();
        e.Repaint();
        state.ResumeTiming();
    }
    state.counters["extra_mib"] = extra;
}

void SetArrows(Editor& e, bool shown) {
    e.form.WaveArrows1->setChecked(shown);
    e.form.WaveArrows1Click();
}

// A repaint of the view's visible part, with the arrows on or off.
void ArrowsRepaint(benchmark::State& state, bool arrows) {
    Editor& e = MarkedEditor();
    SetArrows(e, arrows);
    e.Repaint();
    for (auto _ : state)
        e.Repaint();
    const QRect visible = e.form.Image1->visibleRegion().boundingRect();
    int inSight = 0;
    for (const Marker& m : e.document.Waves().Index().Markers())
        inSight += visible.contains(m.at.x, m.at.y);
    state.counters["markers_in_view"] = inSight;
    state.counters["view_width"] = visible.width();
    state.counters["view_height"] = visible.height();
    SetArrows(e, false);
}

// The Waves window shown and painted, timed; then hidden and made ready for the next round
// untimed. Returns its rows.
template <typename Between>
int TimeWavesWindow(benchmark::State& state, ui::WavesWindow& window, Between between) {
    int rows = 0;
    for (auto _ : state) {
        window.ShowAndRaise();
        QApplication::processEvents();
        window.Table->repaint();
        state.PauseTiming();
        rows = window.Model->rowCount();
        window.hide();
        between();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    return rows;
}

// The Waves window shown and painted, the markers already read.
void WavesWindowOpen(benchmark::State& state) {
    Editor& e = MarkedEditor();
    ui::WavesWindow window(e.document, e.boxes);
    const int rows = TimeWavesWindow(state, window, [] {});
    state.counters["rows"] = rows;
}

// A raw scan, 6000 x 4000: white land and rows of noisy bluish water, the shades of
// RiverPicture, many of which the map writes as direction markers (a scan before Blue Water).
// waterRows: how many rows of each 400 are water.
RasterImage RawScan(int waterRows) {
    RasterImage r(6000, 4000, 24);
    std::mt19937 random(11);
    for (std::int32_t y = 0; y < r.Height(); ++y) {
        std::uint8_t* p = r.Row(y);
        const bool water = y % 400 < waterRows;
        for (std::int32_t x = 0; x < r.Width(); ++x, p += 3) {
            if (!water) {
                p[0] = p[1] = p[2] = 0xFF;
                continue;
            }
            const std::uint32_t noise = random();
            p[0] = std::uint8_t(150 + noise % 100);
            p[1] = std::uint8_t(40 + (noise >> 8) % 150);
            p[2] = std::uint8_t((noise >> 16) % 120);
        }
    }
    return r;
}

// An editor of its own on a raw scan; the other editors go first.
std::unique_ptr<Editor> ScanEditor(int waterRows) {
    editors.clear();
    auto editor = std::make_unique<Editor>();
    editor->document.ImportPicture(RawScan(waterRows));
    editor->Settle();
    return editor;
}

// View -> Waves on a raw scan: the markers read and the window shown and painted, from a picture
// whose markers were not read yet (the picture imported again before each).
void WavesWindowOpenScan(benchmark::State& state) {
    std::unique_ptr<Editor> e = ScanEditor(int(state.range(0)));
    const RasterImage scan = *e->document.ShownPicture();
    ui::WavesWindow window(e->document, e->boxes);
    const int rows = TimeWavesWindow(state, window, [&] {
        e->document.ImportPicture(scan);
        e->Settle();
    });
    state.counters["markers"] = rows;
    e.reset();
}

// Edit -> Undo of Blue Water on a raw scan with the arrows on: the markers it made water come back.
void UndoBlueWaterWithArrows(benchmark::State& state) {
    std::unique_ptr<Editor> e = ScanEditor(int(state.range(0)));
    SetArrows(*e, true);
    e->document.Waves().Index();
    NoProgress quiet;
    e->document.BlueWater(quiet);
    e->Settle();
    std::size_t markers = 0;
    TimeThenRestore(
        state, *e, [&] { e->form.Undo1->trigger(); }, [&] { e->form.Redo1->trigger(); });
    e->form.Undo1->trigger();
    markers = e->document.Waves().Count();
    state.counters["markers"] = double(markers);
    SetArrows(*e, false);
    e.reset();
}

void Register() {
    benchmark::RegisterBenchmark("EditorPeak/16384x16384/24", EditorPeak)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HistoryMemory/1000waves", HistoryMemory)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    const std::pair<const char*, Operation> operations[] = {
        {"WaveClick", WaveClick},
        {"PlaceWavesClick", PlaceWavesClick},
        {"CustomWave", CustomWave},
        {"DeleteLastWave", DeleteLastWave},
        {"RemoveWave", RemoveWave},
        {"ZoomIn", ZoomIn},
        {"ZoomOut", ZoomOut},
        {"BlueWater", BlueWater},
        {"Undo", Undo},
        {"Redo", Redo},
        {"UndoBlueWater", UndoBlueWater},
    };
    const std::pair<int, int> sizes[] = {{2338, 1614}, {16384, 16384}};
    for (const auto& [width, height] : sizes)
        for (const int bits : {24, 8})
            for (const auto& [name, operation] : operations) {
                const std::string label = std::string(name) + "/" + std::to_string(width) + "x" +
                                          std::to_string(height) + "/" + std::to_string(bits);
                benchmark::RegisterBenchmark(label.c_str(), [=, op = operation, w = width,
                                                             h = height](benchmark::State& state) {
                    op(state, EditorFor(w, h, bits));
                })->Unit(benchmark::kMillisecond);
            }
    // The same edits with the journal on.
    const std::pair<const char*, Operation> journaled[] = {
        {"WaveClick", WaveClick},
        {"CustomWave", CustomWave},
        {"Undo", Undo},
        {"Redo", Redo},
    };
    for (const auto& [width, height] : sizes)
        for (const int bits : {24, 8})
            for (const auto& [name, operation] : journaled) {
                const std::string label = std::string(name) + "/" + std::to_string(width) + "x" +
                                          std::to_string(height) + "/" + std::to_string(bits) +
                                          "/journal";
                benchmark::RegisterBenchmark(label.c_str(), [=, op = operation, w = width,
                                                             h = height](benchmark::State& state) {
                    op(state, EditorFor(w, h, bits, true));
                })->Unit(benchmark::kMillisecond);
            }
    benchmark::RegisterBenchmark("BlueWater/16384x16384/24/journal", [](benchmark::State& state) {
        BlueWater(state, EditorFor(16384, 16384, 24, true));
    })->Unit(benchmark::kMillisecond);
    for (const bool journal : {false, true})
        benchmark::RegisterBenchmark(journal ? "BlueWaterPass/16384x16384/24/journal"
                                             : "BlueWaterPass/16384x16384/24",
                                     [=](benchmark::State& state) {
                                         BlueWaterPass(state, EditorFor(16384, 16384, 24, journal));
                                     })
            ->Unit(benchmark::kMillisecond);
    // They free the editors above for maps of their own.
    benchmark::RegisterBenchmark("FirstWave/16384x16384/8", [](benchmark::State& state) {
        FirstWave(state, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FirstWave/16384x16384/8/full", [](benchmark::State& state) {
        FirstWave(state, true);
    })->Unit(benchmark::kMillisecond);
    // Last: they free the editors above for a map of their own.
    benchmark::RegisterBenchmark("WaveArrows/16384x16384/24", [](benchmark::State& state) {
        ArrowsRepaint(state, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WaveArrowsOff/16384x16384/24", [](benchmark::State& state) {
        ArrowsRepaint(state, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WavesWindow/16384x16384/24", WavesWindowOpen)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WavesWindowOpen/5700000", WavesWindowOpenScan)
        ->Arg(123)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UndoBlueWaterWithArrows", UndoBlueWaterWithArrows)
        ->Arg(25)
        ->Unit(benchmark::kMillisecond);
}

const bool registered = (Register(), true);

} // namespace
} // namespace tidemoor
