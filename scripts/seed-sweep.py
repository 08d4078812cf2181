#!/usr/bin/env python3
"""The seed sweep: runs statistical tests over many seeds each, outside CI.

Every statistical test takes seeds of its own (tests/Support/TestSeeds.h), so
CI's verdict repeats; ORVANE_TEST_SEED_OFFSET moves all of a test's seeds to
another independent set. This script runs each selected test (CTest's names,
as `ctest -R` selects them) once per offset 1..N (or from --first on), in parallel and at the
lowest priority, and prints per test how many runs failed and its worst
figure against its bound: the "statistic: <name> <figure>/<bound>" lines the
tests print (tests/Support/StatisticReport.h), the largest ratio over the
runs, with the offset that gave it (rerun it with
ORVANE_TEST_SEED_OFFSET=<offset> ctest -R <test>).

It measures one pass (offset 1) of every selected test first, then runs the
other offsets cheapest test first, each through all of them, so that an
interrupted sweep has the full count for as many tests as it could reach. Each run's outcome is appended to a results file as
it ends; --resume continues from it, and --report prints its table alone. The
sweep runs copies of the test programs taken when it starts (beside the
results file), so that a rebuild while it runs does not change them.

Usage:
  scripts/seed-sweep.py [--build build-checked] [--seeds 100] [--first 1] [--jobs 6]
                        [--regex REGEX] [--exclude REGEX] [--results FILE]
                        [--timeout SECONDS] [--resume] [--report]
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time

STATISTIC = re.compile(r"^statistic: (\S+) (\S+)/(\S+)\s*$")


def tests_of(build, regex, exclude):
    """The selected tests' commands, environments and folders, from CTest."""
    command = ["ctest", "--test-dir", build, "--show-only=json-v1"]
    if regex:
        command += ["-R", regex]
    if exclude:
        command += ["-E", exclude]
    listing = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    tests = []
    for test in listing.get("tests", []):
        if "command" not in test:
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if properties.get("DISABLED"):
            continue
        environment = {}
        for entry in properties.get("ENVIRONMENT", []):
            key, _, value = entry.partition("=")
            environment[key] = value
        tests.append({
            "name": test["name"],
            "command": test["command"],
            "environment": environment,
            "folder": properties.get("WORKING_DIRECTORY", build),
        })
    return tests


def snapshot(tests, folder, build):
    """Runs copies of the test programs and of the build's own shared
    libraries, taken now, so that a rebuild during a long sweep does not mix
    two builds (a relinked library under a running sweep made its runs fail
    to start or crash). The libraries are found first through
    LD_LIBRARY_PATH (the programs' RUNPATH yields to it); modules loaded by
    their path (USD's plug-ins, the image module) and the third-party
    libraries stay the build's."""
    os.makedirs(folder, exist_ok=True)
    copies = {}
    for test in tests:
        program = test["command"][0]
        if program not in copies:
            copies[program] = os.path.join(folder, os.path.basename(program))
            shutil.copy2(program, copies[program])
        test["command"] = [copies[program]] + test["command"][1:]
    library_folders = set()
    for root, folders, files in os.walk(build):
        folders[:] = [f for f in folders if f not in ("CMakeFiles", "thirdparty", "Testing")]
        for name in files:
            if not re.match(r"lib.*\.so(\.|$)", name):
                continue
            relative = os.path.relpath(root, build)
            target = os.path.join(folder, "lib", relative)
            os.makedirs(target, exist_ok=True)
            shutil.copy2(os.path.join(root, name), os.path.join(target, name), follow_symlinks=False)
            if os.path.basename(relative) != "x86-64-v3" or "glibc-hwcaps" not in relative:
                library_folders.add(target)
    path = ":".join(sorted(library_folders))
    for test in tests:
        previous = test["environment"].get("LD_LIBRARY_PATH") or os.environ.get("LD_LIBRARY_PATH", "")
        test["environment"]["LD_LIBRARY_PATH"] = path + (":" + previous if previous else "")


def run_once(test, offset, timeout):
    """One run of the test at the offset: its status, wall time, statistics."""
    environment = dict(os.environ)
    environment.update(test["environment"])
    environment["ORVANE_TEST_SEED_OFFSET"] = str(offset)
    start = time.monotonic()
    try:
        done = subprocess.run(["nice", "-n", "19"] + test["command"], cwd=test["folder"], env=environment,
                              capture_output=True, text=True, timeout=timeout, errors="replace")
        status, output = done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired as timed_out:
        status = "timeout"
        output = (timed_out.stdout or b"").decode(errors="replace") if isinstance(timed_out.stdout, bytes) \
            else (timed_out.stdout or "")
    statistics = []
    skipped = "[  SKIPPED ]" in output and "[  PASSED  ] 0 tests" in output
    for line in output.splitlines():
        match = STATISTIC.match(line.strip())
        if match:
            try:
                statistics.append([match.group(1), float(match.group(2)), float(match.group(3))])
            except ValueError:
                pass
    failures = [line for line in output.splitlines() if "Failure" in line or "FAILED" in line][:5]
    return {
        "test": test["name"], "offset": offset, "status": status, "seconds": round(time.monotonic() - start, 2),
        "skipped": skipped, "statistics": statistics, "failures": failures,
    }


def ratio(figure, bound):
    if bound > 0:
        return figure / bound
    return float("inf") if figure > 0 else 0.0


def table(results):
    """Per test: runs, failures, the worst statistic over the runs."""
    rows = {}
    seen = set()
    for r in results:
        if (r["test"], r["offset"]) in seen:  # a run repeated by a resumed sweep
            continue
        seen.add((r["test"], r["offset"]))
        row = rows.setdefault(r["test"], {"runs": 0, "failed": [], "worst": None, "seconds": 0.0, "skipped": 0})
        row["runs"] += 1
        row["seconds"] += r["seconds"]
        if r.get("skipped"):
            row["skipped"] += 1
        if r["status"] != 0:
            row["failed"].append(r["offset"])
        for name, figure, bound in r["statistics"]:
            q = ratio(figure, bound)
            if row["worst"] is None or q > row["worst"][0]:
                row["worst"] = (q, name, figure, bound, r["offset"])
    lines = ["%-96s %5s %8s  %-40s %s" % ("test", "runs", "failures", "worst figure/bound (ratio, offset)", "run s")]
    for name in sorted(rows):
        row = rows[name]
        shown = name.split("  #")[0]
        worst = "-"
        if row["worst"] is not None:
            q, statistic, figure, bound, offset = row["worst"]
            worst = "%.4g/%.4g (%.2f, %d) %s" % (figure, bound, q, offset, statistic)
        failed = str(len(row["failed"]))
        if row["failed"]:
            failed += " (offsets " + ",".join(str(o) for o in sorted(row["failed"])[:8]) + ")"
        if row["skipped"]:
            failed += " skipped %d" % row["skipped"]
        lines.append("%-96s %5d %8s  %-40s %.0f" % (shown, row["runs"], failed, worst, row["seconds"] / row["runs"]))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-checked")
    parser.add_argument("--seeds", type=int, default=100, help="N offsets per test")
    parser.add_argument("--first", type=int, default=1, help="the first offset (offsets FIRST..FIRST+N-1)")
    parser.add_argument("--jobs", type=int, default=6, help="runs at once (each nice -n 19)")
    parser.add_argument("--regex", default="", help="the tests, as ctest -R selects them")
    parser.add_argument("--exclude", default="", help="tests left out, as ctest -E")
    parser.add_argument("--results", default="", help="the results file (JSON lines); default: BUILD/seed-sweep.jsonl")
    parser.add_argument("--timeout", type=float, default=1800.0, help="seconds a run may take")
    parser.add_argument("--resume", action="store_true", help="keep the results file's runs and add the missing")
    parser.add_argument("--report", action="store_true", help="print the results file's table and stop")
    args = parser.parse_args()
    results_path = args.results or os.path.join(args.build, "seed-sweep.jsonl")

    results = []
    if (args.resume or args.report) and os.path.exists(results_path):
        with open(results_path) as f:
            results = [json.loads(line) for line in f if line.strip()]
    if args.report:
        print(table(results))
        return 0
    if not args.resume and os.path.exists(results_path):
        os.remove(results_path)

    tests = tests_of(args.build, args.regex, args.exclude)
    if not tests:
        print("seed-sweep: no test selected", file=sys.stderr)
        return 2
    snapshot(tests, results_path + ".programs", args.build)
    done = {(r["test"], r["offset"]) for r in results}
    lock = threading.Lock()

    def record(outcome):
        with lock:
            results.append(outcome)
            with open(results_path, "a") as f:
                f.write(json.dumps(outcome) + "\n")
            mark = "ok" if outcome["status"] == 0 else "FAILED (%s)" % outcome["status"]
            worst = max((ratio(f, b) for _, f, b in outcome["statistics"]), default=float("nan"))
            print("%s offset %d: %s in %.0f s, worst %.2f of its bound" %
                  (outcome["test"].split("  #")[0], outcome["offset"], mark, outcome["seconds"], worst), flush=True)

    def sweep(pairs):
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(run_once, test, offset, args.timeout) for test, offset in pairs]
            for future in concurrent.futures.as_completed(futures):
                record(future.result())

    # One pass first, which also measures each test's time.
    first, last = args.first, args.first + args.seeds - 1
    sweep([(t, first) for t in tests if (t["name"], first) not in done])
    seconds = {}
    for r in results:
        seconds.setdefault(r["test"], r["seconds"])
    order = sorted(tests, key=lambda t: seconds.get(t["name"], 0.0))
    # The rest, cheapest test first, each through all its offsets.
    pairs = [(t, o) for t in order for o in range(first + 1, last + 1) if (t["name"], o) not in done]
    sweep(pairs)
    print(table(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
