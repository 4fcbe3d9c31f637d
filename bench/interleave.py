#!/usr/bin/python3
"""Times commands in turns: one run of each per round, the order reversed every other round.

usage: interleave.py [--prepare CMD] [--warmup N] [--runs N] --export-json FILE
                     -n NAME CMD [-n NAME CMD ...]

hyperfine runs all the runs of one command before the next command's, so a change in the
machine's load during the measurement (another build starting) lands on one command only. Here
the commands take turns, so the load of any moment is shared by all of them alike. Each command is
split into words as hyperfine -N splits it (no shell) and timed from its start to its end;
--prepare runs through the shell before every run and is not timed. The JSON holds hyperfine's
fields that bench/report.py reads ("results", each with "command" and "times" in seconds), and
the load average before and after and the number of cores.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--prepare", default=None)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--export-json", required=True)
    parser.add_argument("-n", "--name", action="append", nargs=2, metavar=("NAME", "CMD"),
                        required=True)
    args = parser.parse_args()

    def run(command):
        if args.prepare:
            subprocess.run(args.prepare, shell=True, check=True)
        start = time.perf_counter()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit(f"interleave: {shlex.join(command)} failed with status {done.returncode}")
        return seconds

    commands = [(name, shlex.split(cmd)) for name, cmd in args.name]
    load_before = os.getloadavg()
    for _ in range(args.warmup):
        for _, command in commands:
            run(command)
    times = {name: [] for name, _ in commands}
    for round_ in range(args.runs):
        turn = commands if round_ % 2 == 0 else commands[::-1]
        for name, command in turn:
            times[name].append(run(command))
    load_after = os.getloadavg()

    results = []
    for name, _ in commands:
        t = times[name]
        results.append({"command": name, "times": t, "median": statistics.median(t),
                        "mean": statistics.mean(t), "min": min(t), "max": max(t)})
    with open(args.export_json, "w") as f:
        json.dump({"results": results, "interleaved": True, "cores": os.cpu_count(),
                   "load_before": load_before, "load_after": load_after}, f, indent=1)
    first = results[0]
    print(f"load average {load_before[0]:.2f} before, {load_after[0]:.2f} after")
    for r in results:
        ratio = (f"  {first['command']} at {first['median'] / r['median']:.2f}× this"
                 if r is not first else "")
        print(f"  {r['command']:<12} median {r['median'] * 1000:9.1f} ms  "
              f"[{r['min'] * 1000:.1f} … {r['max'] * 1000:.1f}] ms  {len(r['times'])} runs{ratio}")


if __name__ == "__main__":
    main()
