#!/usr/bin/python3
"""Tables from the benchmark results, and the data of the plot.

usage: report.py compare OUT_DIR    the whole-process table (hyperfine JSON and memory.tsv in
                                    OUT_DIR) and the conversion against the floor
                                    (OUT_DIR/floor, bench/interleave.py's JSON); writes
                                    OUT_DIR/times-*.dat for bench/plot.gp
       report.py inprocess JSON...  Google Benchmark results as multiples of the memcpy of the
                                    same size from the same file
       report.py summary BENCH_DIR  both, then the targets, met or missed
       report.py table BENCH_DIR [--into FILE]
                                    the targets of the latest run as one Markdown table, with
                                    the run's date, machine and load; with --into, in FILE
                                    between the TABLE_BEGIN and TABLE_END lines
"""
import glob
import json
import re
import os
import statistics
import sys

MB = 1e6


def raster_bytes(size, bits):
    w, h = (int(v) for v in size.split("x"))
    return (w * bits + 31) // 32 * 4 * h


def pixels(size):
    w, h = (int(v) for v in size.split("x"))
    return w * h


# The conversion against the floor: within 1.2x of it on a quiet machine, 1.3x with another build
# running. The report cannot see what else ran; it goes by the load average recorded before and
# after the interleaved runs: below QUIET_LOAD per core at both ends counts as quiet.
FLOOR_QUIET, FLOOR_BUSY, QUIET_LOAD = 1.2, 1.3, 0.75


def load_turns(out, folder, ours, other):
    """{(size, bits): {ours: s, other: s, "runs": n, "load": (before, after), "cores": n}} from
    bench/interleave.py's JSON files in OUT_DIR/folder, whose commands are named ours and other."""
    rows = {}
    for path in glob.glob(os.path.join(out, folder, "*.json")):
        _, size, bits = os.path.basename(path)[:-5].rsplit("-", 2)
        data = json.load(open(path))
        medians = {r["command"]: statistics.median(r["times"]) for r in data["results"]}
        if ours in medians and other in medians:
            rows[(size, int(bits))] = {
                ours: medians[ours], other: medians[other],
                "runs": min(len(r["times"]) for r in data["results"]),
                "load": (data["load_before"][0], data["load_after"][0]),
                "cores": data.get("cores") or os.cpu_count()}
    return rows


def load_floor(out):
    """The conversion against the floor (OUT_DIR/floor)."""
    return load_turns(out, "floor", "tidemoor", "floor")


def load_clean(out):
    """convert --clean against convert of the same scan (OUT_DIR/clean, bench/compare's job
    clean)."""
    return load_turns(out, "clean", "clean", "plain")


def floor_limit(row):
    """The ratio the conversion must keep to, and the load it was judged by."""
    quiet = max(row["load"]) < QUIET_LOAD * row["cores"]
    return (FLOOR_QUIET if quiet else FLOOR_BUSY), ("quiet" if quiet else "busy")


def floor_table(out):
    rows = load_floor(out)
    lines = ["| picture | bits | tidemoor-map | floor | ratio | runs | load average before, after | limit |",
             "|---|---:|---:|---:|---:|---:|---|---|"]
    for (size, bits) in sorted(rows, key=lambda k: (pixels(k[0]), -k[1])):
        r = rows[(size, bits)]
        limit, kind = floor_limit(r)
        lines.append(f"| {size.replace('x', ' × ')} | {bits} | {seconds(r['tidemoor'])} | "
                     f"{seconds(r['floor'])} | {r['tidemoor'] / r['floor']:.2f}× | {r['runs']} | "
                     f"{r['load'][0]:.1f}, {r['load'][1]:.1f} | ≤ {limit}× ({kind}) |")
    return rows, lines


def load_job_turns(out):
    """{name: {"medians": {command: s}, "load": (before, after), "cores": n}} from the
    interleaved runs of bench/compare (OUT_DIR/turns)."""
    rows = {}
    for path in glob.glob(os.path.join(out, "turns", "*.json")):
        data = json.load(open(path))
        rows[os.path.basename(path)[:-5]] = {
            "medians": {r["command"]: statistics.median(r["times"]) for r in data["results"]},
            "load": (data["load_before"][0], data["load_after"][0]),
            "cores": data.get("cores") or os.cpu_count()}
    return rows


def turns_targets(turns):
    """[(target, figure, met)] of the interleaved runs, each with its load."""
    found = []

    def load(row):
        return f"load {row['load'][0]:.1f}, {row['load'][1]:.1f} on {row['cores']} cores"

    for size, want in (("2338x1614", 6), ("8000x6000", 4)):
        for bits in (24, 8):
            row = turns.get(f"tmpfs-convert-{size}-{bits}")
            if row and {"tidemoor", "pillow"} <= row["medians"].keys():
                r = row["medians"]["pillow"] / row["medians"]["tidemoor"]
                found.append((f"convert {size} {bits}-bit on tmpfs ≥ {want}× faster than pillow "
                              f"(interleaved; {load(row)})", f"{r:.1f}×", r >= want))
    row = turns.get("tall-convert")
    if row and {"tall", "square"} <= row["medians"].keys():
        r = row["medians"]["tall"] / row["medians"]["square"]
        found.append((f"convert 1x4000000 24-bit ≤ 3× 2000x2000 (interleaved; {load(row)})",
                      f"{r:.2f}×", r <= 3))
    row = turns.get("inspect-16384x16384-8")
    if row and "convert" in row["medians"]:
        m = row["medians"]
        for name, what, limit in (("inspect", "inspect", 1.5), ("waves", "inspect --waves", 3)):
            if name in m:
                r = m[name] / m["convert"]
                found.append((f"{what} of a 16384x16384 8-bit map ≤ {limit}× the conversion of "
                              f"its picture (interleaved; {load(row)})", f"{r:.2f}×", r <= limit))
        if "cut" in m:
            found.append((f"inspect of a 1 KB file cut from 127x16777215 1-bit ≤ 1 s ({load(row)})",
                          seconds(m["cut"]), m["cut"] <= 1))
    return found


def load_compare(out):
    """{(job, size, bits, tool): {"median": s, "peak": bytes}}"""
    times = {}
    # JOB-SIZE-BITS.json is a side-by-side run; JOB-SIZE-BITS+more.json adds runs of one tool.
    for path in glob.glob(os.path.join(out, "*.json")):
        job, size, bits = os.path.basename(path)[:-5].split("+")[0].rsplit("-", 2)
        for r in json.load(open(path))["results"]:
            times.setdefault((job, size, int(bits), r["command"]), []).extend(r["times"])
    rows = {key: {"median": statistics.median(t), "runs": len(t)} for key, t in times.items()}
    memory = os.path.join(out, "memory.tsv")
    if os.path.exists(memory):
        for line in open(memory).read().splitlines()[1:]:
            job, size, bits, tool, kb = line.split("\t")
            rows.setdefault((job, size, int(bits), tool), {})["peak"] = int(kb) * 1024 if kb else None
    return rows


JOBS = {"convert": "convert", "blue-water": "convert --blue-water",
        "png-export": "convert --format png", "png-import": "PNG import (inspect)"}


def order(key):
    job, size, bits, tool = key
    return (list(JOBS).index(job) if job in JOBS else len(JOBS), pixels(size), -bits,
            tool != "tidemoor", tool)


def compare_table(out):
    rows = load_compare(out)
    if not rows:
        return rows, []
    lines = ["| job | picture | bits | tool | median | runs | × tidemoor's time | peak memory | peak / raster |",
             "|---|---|---:|---|---:|---:|---:|---:|---:|"]
    for key in sorted(rows, key=order):
        job, size, bits, tool = key
        r = rows[key]
        ours = rows.get((job, size, bits, "tidemoor"), {}).get("median")
        median = r.get("median")
        ratio = f"{median / ours:.1f}×" if median and ours and tool != "tidemoor" else ""
        peak = r.get("peak")
        lines.append("| {} | {} | {} | {} | {} | {} | {} | {} | {} |".format(
            JOBS.get(job, job), size.replace("x", " × "),
            bits, tool, seconds(median), r.get("runs", ""), ratio,
            f"{peak / MB:.0f} MB" if peak else "", f"{peak / raster_bytes(size, bits):.2f}" if peak else ""))
    write_plot_data(out, rows)
    return rows, lines


def seconds(s):
    if s is None:
        return ""
    return f"{s * 1000:.1f} ms" if s < 1 else f"{s:.2f} s"


def write_plot_data(out, rows):
    """One block per tool and depth, for gnuplot's `index`: a title line, then pixels, seconds."""
    for job in JOBS:
        series = sorted({(k[3], k[2]) for k in rows if k[0] == job},
                        key=lambda s: (s[0] != "tidemoor", s[0], -s[1]))
        with open(os.path.join(out, f"times-{job}.dat"), "w") as f:
            for tool, bits in series:
                f.write(f'"{tool}, {bits} bits"\n')
                points = sorted((pixels(k[1]), v["median"]) for k, v in rows.items()
                                if k[0] == job and k[3] == tool and k[2] == bits and "median" in v)
                for p, m in points:
                    f.write(f"{p} {m}\n")
                f.write("\n\n")


def load_inprocess(paths):
    """[(program, name, real ms, ms of the memcpy of the same size)]"""
    out = []
    for path in paths:
        text = open(path).read()
        if not text.strip():
            continue  # a filter that left the program nothing to run
        data = json.loads(text)
        program = os.path.basename(path)[:-5]
        # With repetitions, each case's median stands for it; without, its single run.
        benchmarks = data["benchmarks"]
        medians = [b for b in benchmarks if b.get("aggregate_name") == "median"]
        if medians:
            for b in medians:
                b["name"] = b["run_name"]
            results = medians
        else:
            results = [b for b in benchmarks if b.get("run_type", "iteration") == "iteration"]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

        def ms(b):
            return b["real_time"] * scale[b.get("time_unit", "ns")]

        copies = {b["name"].split("/", 1)[1]: ms(b) for b in results
                  if b["name"].startswith("Memcpy/")}
        for b in results:
            size = b["name"].split("/", 1)[1] if "/" in b["name"] else ""
            out.append((program, b["name"], ms(b), copies.get(size), b))
    return out


def inprocess_table(paths):
    rows = load_inprocess(paths)
    lines = ["| program | case | time | × memcpy |", "|---|---|---:|---:|"]
    for program, name, ms, copy, _ in rows:
        if copy is None or name.startswith("Memcpy/"):
            continue
        lines.append(f"| {program} | {name} | {ms:.2f} ms | {ms / copy:.1f} |")
    for program, name, ms, copy, _ in rows:
        if name.startswith("Memcpy/") and program == "ratios_bench":
            lines.append(f"| {program} | {name} | {ms:.2f} ms | 1.0 |")
    return rows, lines


def targets(compare_rows, inprocess_rows, floor_rows=None, clean_rows=None, turns=None):
    """[(target, figure, met)] for every target whose figures are there."""
    found = turns_targets(turns or {})
    floor_rows = floor_rows or {}
    clean_rows = clean_rows or {}

    def get(job, size, bits, tool, field="median"):
        return compare_rows.get((job, size, bits, tool), {}).get(field)

    for bits in (24, 8):
        s = "2338x1614"
        ours = get("convert", s, bits, "tidemoor")
        if ours:
            found.append((f"convert {s} {bits}-bit ≤ 60 ms", seconds(ours), ours <= 0.060))
            for peer, want in (("imagemagick", 15), ("pillow", 6)):
                theirs = get("convert", s, bits, peer)
                if theirs:
                    found.append((f"convert {s} {bits}-bit ≥ {want}× faster than {peer}",
                                  f"{theirs / ours:.1f}×", theirs / ours >= want))
        ours = get("blue-water", s, bits, "tidemoor")
        theirs = get("blue-water", s, bits, "numpy")
        if ours and theirs:
            found.append((f"convert --blue-water {s} {bits}-bit ≥ 10× faster than numpy",
                          f"{theirs / ours:.1f}×", theirs / ours >= 10))
        s = "8000x6000"
        ours = get("convert", s, bits, "tidemoor")
        if ours:
            found.append((f"convert {s} {bits}-bit ≤ 0.8 s", seconds(ours), ours <= 0.8))
        for s in ("8000x6000", "16384x16384"):
            peak = get("convert", s, bits, "tidemoor", "peak")
            if peak:
                r = peak / raster_bytes(s, bits)
                found.append((f"convert {s} {bits}-bit peak ≤ 2.5× raster", f"{r:.2f}×", r <= 2.5))
        for s in ("2338x1614", "8000x6000", "16384x16384"):
            row = floor_rows.get((s, bits))
            if row:
                limit, kind = floor_limit(row)
                ratio = row["tidemoor"] / row["floor"]
                found.append((f"convert {s} {bits}-bit ≤ {FLOOR_QUIET}× the floor (cp of the input "
                              f"and sync) quiet, ≤ {FLOOR_BUSY}× busy; load {max(row['load']):.1f} "
                              f"on {row['cores']} cores: {kind}", f"{ratio:.2f}×", ratio <= limit))
        big, mid = get("convert", "16384x16384", bits, "tidemoor"), get("convert", "8000x6000", bits, "tidemoor")
        if big and mid:
            # Linear: the time per pixel at 268 megapixels within a quarter of that at 48.
            r = (big / pixels("16384x16384")) / (mid / pixels("8000x6000"))
            found.append((f"convert 16384x16384 {bits}-bit time per pixel ≤ 1.25× that of 8000x6000",
                          f"{r:.2f}×", r <= 1.25))
    # PNG: the map export and the import no slower than Pillow doing the same.
    for job, what in (("png-export", "convert --format png"), ("png-import", "PNG import")):
        for s in ("2338x1614", "8000x6000"):
            for bits in (24, 8):
                ours, theirs = get(job, s, bits, "tidemoor"), get(job, s, bits, "pillow")
                if ours and theirs:
                    found.append((f"{what} {s} {bits}-bit ≤ Pillow's time",
                                  f"{ours / theirs:.2f}×", ours <= theirs))
    # Google Benchmark's own suffixes (/iterations:1, /real_time) are not part of a case's name.
    by_name = {re.sub(r"/(iterations|real_time|manual_time|repeats|min_time)\b[^/]*", "", name): (ms, b)
               for _, name, ms, _, b in inprocess_rows}
    for op in ("WaveClick", "PlaceWavesClick", "CustomWave", "DeleteLastWave", "RemoveWave",
               "PickUpWave", "MoveWave", "TurnWave", "ResizeWave", "ZoomIn", "ZoomOut", "Undo",
               "Redo"):
        for bits in (24, 8):
            small = by_name.get(f"{op}/2338x1614/{bits}")
            big = by_name.get(f"{op}/16384x16384/{bits}")
            if small and big:
                found.append((f"{op} 16384x16384 {bits}-bit ≤ 2× the same at 2338x1614",
                              f"{big[0] / small[0]:.2f}×", big[0] <= 2 * small[0]))
    # With Place Waves on, a click to its note on screen as quick as a click without the tool.
    for bits in (24, 8):
        click = by_name.get(f"PlaceWavesClick/16384x16384/{bits}")
        if click:
            found.append((f"PlaceWavesClick 16384x16384 {bits}-bit ≤ 10 ms", f"{click[0]:.2f} ms",
                          click[0] <= 10))
    # The recovery journal: the edits and the import with it on, against the same without it; the
    # restore of 1,000 waves within 2 s of the picture's import.
    journal_limits = [(f"{op}/{s}/{bits}", 1.25) for op in ("WaveClick", "CustomWave", "Undo", "Redo")
                      for s in ("2338x1614", "16384x16384") for bits in (24, 8)]
    journal_limits += [("BlueWater/16384x16384/24", 1.5), ("BlueWaterPass/16384x16384/24", 1.5)]
    for case, limit in journal_limits:
        plain, journaled = by_name.get(case), by_name.get(case + "/journal")
        if plain and journaled:
            found.append((f"{case} with the journal ≤ {limit}× without",
                          f"{journaled[0] / plain[0]:.2f}×", journaled[0] <= limit * plain[0]))
    # The import's figure is the two taking turns in one run: on a machine whose memory the host
    # takes back while it is free, separate runs differ by more than the journal costs.
    turns = by_name.get("ImportTurns/8000x6000/24")
    plain, journaled = by_name.get("Import/8000x6000/24"), by_name.get("ImportWithJournal/8000x6000/24")
    if turns and "ratio" in turns[1]:
        found.append(("ImportWithJournal/8000x6000/24 ≤ 1.1× Import/8000x6000/24 (taking turns)",
                      f"{turns[1]['ratio']:.2f}×", turns[1]["ratio"] <= 1.1))
    elif plain and journaled:
        found.append(("ImportWithJournal/8000x6000/24 ≤ 1.1× Import/8000x6000/24",
                      f"{journaled[0] / plain[0]:.2f}×", journaled[0] <= 1.1 * plain[0]))
    restore = by_name.get("Restore/1000waves/16384x16384/24")
    if restore and "import_ms" in restore[1]:
        limit = 2000 + restore[1]["import_ms"]
        found.append(("Restore/1000waves/16384x16384/24 ≤ 2 s plus the picture's import",
                      f"{restore[0]:.0f} ms of {limit:.0f} ms", restore[0] <= limit))
    # The waves: the marker index after a click and the overview after a wave cost what they
    # touch; the arrows and the Waves window stay cheap on a map full of markers.
    for op in ("MarkerIndex", "FoundWaveRemoval", "OverviewAfterWave"):
        small = by_name.get(f"{op}/2338x1614/24")
        big = by_name.get(f"{op}/16384x16384/24")
        if small and big:
            found.append((f"{op} 16384x16384 24-bit ≤ 2× the same at 2338x1614",
                          f"{big[0] / small[0]:.2f}×", big[0] <= 2 * small[0]))
    # The clean: whole process within 3x of the plain conversion of the same scan, its peak at most
    # one byte a pixel beyond the picture and the plain conversion's; in process the same ratio,
    # and a new decision of every row (the preview after a change of the tolerance) ≤ 150 ms.
    for (s, bits), row in sorted(clean_rows.items()):
        ratio = row["clean"] / row["plain"]
        found.append((f"convert --clean {s} {bits}-bit ≤ 3× convert (interleaved; load "
                      f"{max(row['load']):.1f} on {row['cores']} cores)", f"{ratio:.2f}×", ratio <= 3))
        plain_peak = get("clean", s, bits, "plain", "peak")
        clean_peak = get("clean", s, bits, "clean", "peak")
        if plain_peak and clean_peak:
            limit = plain_peak + raster_bytes(s, bits) + pixels(s)
            found.append((f"convert --clean {s} {bits}-bit peak ≤ convert's + picture + 1 byte a pixel",
                          f"{clean_peak / MB:.0f} MB of {limit / MB:.0f} MB", clean_peak <= limit))
    plain, clean = by_name.get("PlainConversion/w:6000/h:4000"), by_name.get("CleanConversion/w:6000/h:4000")
    if plain and clean:
        found.append(("CleanConversion 6000x4000 ≤ 3× PlainConversion (in process)",
                      f"{clean[0] / plain[0]:.2f}×", clean[0] <= 3 * plain[0]))
    decide = by_name.get("CleanDecide/w:6000/h:4000")
    if decide:
        found.append(("CleanDecide 6000x4000 (every row for a new tolerance) ≤ 150 ms",
                      f"{decide[0]:.1f} ms", decide[0] <= 150))
    markers = by_name.get("MarkerIndexMemory/100000")
    if markers and "memory_MiB" in markers[1]:
        mib = markers[1]["memory_MiB"]
        found.append(("marker index of 100,000 markers ≤ 8 MiB", f"{mib:.2f} MiB", mib <= 8))
    arrows, plain = by_name.get("WaveArrows/16384x16384/24"), by_name.get("WaveArrowsOff/16384x16384/24")
    if arrows and plain:
        found.append(("repaint with wave arrows over 10,000 markers ≤ 3× without",
                      f"{arrows[0] / plain[0]:.2f}×", arrows[0] <= 3 * plain[0]))
    window = by_name.get("WavesWindow/16384x16384/24")
    if window:
        found.append(("Waves window of 100,000 waves opens ≤ 200 ms", f"{window[0]:.1f} ms",
                      window[0] <= 200))
    scan_window = by_name.get("WavesWindowOpen/5700000/123")
    if scan_window:
        found.append(("Waves window of a raw scan's 5.7 million markers opens ≤ 0.5 s",
                      f"{scan_window[0]:.0f} ms", scan_window[0] <= 500))
    undo_arrows = by_name.get("UndoBlueWaterWithArrows/25")
    if undo_arrows:
        found.append(("undo of Blue Water over 1.5 million pixels, arrows on, ≤ 0.3 s",
                      f"{undo_arrows[0]:.0f} ms", undo_arrows[0] <= 300))
    overview = by_name.get("Overview/16384x16384/24")
    if overview:
        found.append(("first overview of 16384x16384 24-bit at 256 x 256 ≤ 50 ms",
                      f"{overview[0]:.2f} ms", overview[0] <= 50))
        if "extra_mib" in overview[1]:
            extra = overview[1]["extra_mib"]
            found.append(("first overview's extra memory ≤ 16 MiB", f"{extra:.1f} MiB",
                          extra <= 16))
    preview = by_name.get("CleanPreviewAfterToleranceChange/w:6000/h:4000")
    if preview:
        found.append(("Clean Up preview after a tolerance change on 6000x4000 ≤ 150 ms",
                      f"{preview[0]:.0f} ms", preview[0] <= 150))
    # The first wave on an 8-bit picture whose table lacks its colours costs what it touches.
    for case, limit in (("FirstWave/16384x16384/8", 50), ("FirstWave/16384x16384/8/full", 100)):
        first = by_name.get(case)
        if first:
            found.append((f"{case} ≤ {limit} ms", f"{first[0]:.1f} ms", first[0] <= limit))
    first = by_name.get("FirstWave/16384x16384/8")
    if first and "extra_mib" in first[1]:
        extra = first[1]["extra_mib"]
        found.append(("FirstWave/16384x16384/8 extra memory ≤ 1 MiB", f"{extra:.2f} MiB",
                      extra <= 1))
    # Tall pictures cost their bytes, not their rows: the import and the conversion in process.
    for case, what in (("BM_ImportWaterImage/{}", "import"), ("BM_ConvertFileToMap/{}/1", "convert")):
        tall, square = by_name.get(case.format("1/4000000")), by_name.get(case.format("2000/2000"))
        if tall and square:
            found.append((f"{what} of a 1x4000000 24-bit BMP ≤ 3× a 2000x2000 one (in process)",
                          f"{tall[0] / square[0]:.2f}×", tall[0] <= 3 * square[0]))
    undo_blue = by_name.get("UndoBlueWater/16384x16384/24")
    blue = by_name.get("BlueWater/16384x16384/24")
    if undo_blue and blue:
        found.append(("UndoBlueWater 16384x16384 24-bit ≤ 2× BlueWater at the same size",
                      f"{undo_blue[0] / blue[0]:.2f}×", undo_blue[0] <= 2 * blue[0]))
    history = by_name.get("HistoryMemory/1000waves")
    if history and "history_mib" in history[1]:
        mib = history[1]["history_mib"]
        found.append(("history of 1,000 waves of length 500 ≤ 8 MiB", f"{mib:.2f} MiB", mib <= 8))
    # Export Copy: the export's time, and at most one map (one byte a pixel) beyond what the editor
    # held before, so never a copy of the picture.
    for fmt in ("bmp", "png"):
        copy = by_name.get(f"ExportCopy/16384x16384/24/{fmt}")
        if copy and "time_ratio" in copy[1]:
            found.append((f"ExportCopy/16384x16384/24/{fmt} ≤ 1.25× Export's time",
                          f"{copy[1]['time_ratio']:.2f}×", copy[1]["time_ratio"] <= 1.25))
            extra = copy[1]["copy_extra_mib"]
            found.append((f"ExportCopy/16384x16384/24/{fmt} extra memory ≤ 256 MiB (one map)",
                          f"{extra:.0f} MiB", extra <= 256))
    peak = by_name.get("EditorPeak/16384x16384/24")
    if peak and "extra_mib" in peak[1]:
        raster = peak[1]["raster_mib"]
        limit = 1.25 * raster + 150
        used = raster + peak[1]["extra_mib"]
        found.append(("editor session on 16384x16384: peak ≤ 1.25× raster + 150 MiB",
                      f"{used:.0f} MiB of {limit:.0f} MiB", used <= limit))
    for program, name, ms, copy, b in inprocess_rows:
        if name.startswith("BlueWater/") and copy:
            found.append((f"blue-water pass {name} ≤ 4× memcpy", f"{ms / copy:.1f}×", ms / copy <= 4))
        if name.startswith("EditorHolding/"):
            raster = b["raster_MiB"] * 1024 * 1024
            rss = b["rss_MiB"] * 1024 * 1024
            limit = 3 * raster + 100 * MB
            found.append(("editor holding 8000x6000: resident ≤ 3× raster + 100 MB",
                          f"{rss / MB:.0f} MB of {limit / MB:.0f} MB", rss <= limit))
    return found


TABLE_BEGIN = "<!-- report.py table: begin -->"
TABLE_END = "<!-- report.py table: end -->"


def run_context(paths):
    """Google Benchmark's own note of the run: the first program's date and machine, the load
    average at the first program's start and the last one's."""
    contexts = []
    for path in paths:
        text = open(path).read()
        if text.strip():
            contexts.append(json.loads(text)["context"])
    if not contexts:
        return None
    first, last = min(contexts, key=lambda c: c["date"]), max(contexts, key=lambda c: c["date"])
    return {"date": first["date"], "end": last["date"], "cpus": first["num_cpus"],
            "mhz": first.get("mhz_per_cpu"), "load": (first["load_avg"][0], last["load_avg"][0])}


def targets_table(bench_dir):
    """The table of BENCHMARKS.md: every target whose figures the latest run has."""
    results = sorted(glob.glob(os.path.join(bench_dir, "results", "*.json")))
    in_rows, _ = inprocess_table(results)
    cmp_rows, _ = compare_table(os.path.join(bench_dir, "compare"))
    floor_rows, _ = floor_table(os.path.join(bench_dir, "compare"))
    clean_rows = load_clean(os.path.join(bench_dir, "compare"))
    turns = load_job_turns(os.path.join(bench_dir, "compare"))
    lines = []
    context = run_context(results)
    if context:
        lines.append(f"Run from {context['date']} to {context['end']} on {context['cpus']} cores "
                     f"at {context['mhz']} MHz, load average {context['load'][0]:.1f} at the "
                     f"start and {context['load'][1]:.1f} at the end.")
        lines.append("")
    lines += ["| target | figure | |", "|---|---:|---|"]
    for what, figure, met in targets(cmp_rows, in_rows, floor_rows, clean_rows, turns):
        lines.append(f"| {what} | {figure} | {'met' if met else 'missed'} |")
    return lines


def write_between_marks(path, lines):
    """Puts lines between the table's two marks in the file at path, in place of what was there."""
    text = open(path).read()
    begin, end = text.find(TABLE_BEGIN), text.find(TABLE_END)
    if begin < 0 or end < begin:
        sys.exit(f"{path}: no {TABLE_BEGIN} ... {TABLE_END} lines")
    head = text[:begin + len(TABLE_BEGIN)]
    with open(path, "w") as f:
        f.write(head + "\n" + "\n".join(lines) + "\n" + text[end:])


def main():
    mode = sys.argv[1]
    if mode == "compare":
        _, lines = compare_table(sys.argv[2])
        print("\n".join(lines))
        _, lines = floor_table(sys.argv[2])
        if len(lines) > 2:
            print("\nAgainst the floor (interleaved runs, medians)\n")
            print("\n".join(lines))
    elif mode == "inprocess":
        _, lines = inprocess_table(sys.argv[2:])
        print("\n".join(lines))
    elif mode == "summary":
        bench_dir = sys.argv[2]
        results = sorted(glob.glob(os.path.join(bench_dir, "results", "*.json")))
        in_rows, in_lines = inprocess_table(results)
        cmp_rows, cmp_lines = compare_table(os.path.join(bench_dir, "compare"))
        floor_rows, floor_lines = floor_table(os.path.join(bench_dir, "compare"))
        turns = load_job_turns(os.path.join(bench_dir, "compare"))
        print("\nIn process (Google Benchmark, real time; the median where repeated)\n")
        print("\n".join(in_lines))
        print("\nWhole process (hyperfine medians, GNU time peaks)\n")
        print("\n".join(cmp_lines))
        if floor_rows:
            print("\nAgainst the floor (interleaved runs, medians)\n")
            print("\n".join(floor_lines))
        print("\nTargets\n")
        clean_rows = load_clean(os.path.join(bench_dir, "compare"))
        for what, figure, met in targets(cmp_rows, in_rows, floor_rows, clean_rows, turns):
            print(f"  {'met   ' if met else 'MISSED'}  {what}: {figure}")
    elif mode == "table":
        lines = targets_table(sys.argv[2])
        if sys.argv[3:4] == ["--into"] and len(sys.argv) == 5:
            write_between_marks(sys.argv[4], lines)
        elif len(sys.argv) == 3:
            print("\n".join(lines))
        else:
            sys.exit(__doc__)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
