#!/usr/bin/env python3
"""Two engine builds against each other and against cmp and diff, in one run.

    bench/ab_bench.py OLD_KVEXENG NEW_KVEXENG [--bench build/bin/compare_bench] [--tmp DIR]

Makes the identical pairs of 10^6 and 10^7 lines and the 10^6-line pair with
1% edits with compare_bench --make, then times, in every repetition and in
this order, the old engine, the new engine and cmp (identical pairs: chng,
delta, ovsum, nolst) or diff (the 1% pair: chng, delta, nolst). Prints the
medians, each engine's ratio to cmp or diff, and the load average at the start
and at the end. The listing goes to /dev/null, as do the outputs of cmp and diff.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--bench", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin",
                                                  "compare_bench"))
    ap.add_argument("--tmp", default=None)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="kvex-ab.", dir=args.tmp)
    try:
        pairs = []
        for kind, lines, reps, ref, types in (
                ("identical", 1000000, 21, "cmp", ("chng", "delta", "ovsum", "nolst")),
                ("identical", 10000000, 7, "cmp", ("chng", "delta", "ovsum", "nolst")),
                ("edit1%", 1000000, 9, "diff", ("chng", "delta", "nolst"))):
            n = os.path.join(work, f"{kind}-{lines}.N")
            o = os.path.join(work, f"{kind}-{lines}.O")
            subprocess.run([args.bench, "--make", kind, str(lines), n, o], check=True)
            pairs.append((kind, lines, reps, ref, types, n, o))
        print("load at start %.1f %.1f %.1f" % os.getloadavg(), flush=True)
        print(f"{'pair':<20} {'type':<6} {'old s':>8} {'x ref':>6} {'new s':>8} {'x ref':>6} {'ref':>5} {'ref s':>8}")
        for kind, lines, reps, ref, types, n, o in pairs:
            for typ in types:
                t = {"old": [], "new": [], "ref": []}
                for _ in range(reps):
                    t["old"].append(timed([args.old, n, o, typ, "ot=/dev/null"]))
                    t["new"].append(timed([args.new, n, o, typ, "ot=/dev/null"]))
                    t["ref"].append(timed([ref, n, o]))
                m = {k: statistics.median(v) for k, v in t.items()}
                print(f"{kind + ' ' + str(lines):<20} {typ:<6} {m['old']:8.4f} {m['old'] / m['ref']:6.2f} "
                      f"{m['new']:8.4f} {m['new'] / m['ref']:6.2f} {ref:>5} {m['ref']:8.4f}", flush=True)
        print("load at end %.1f %.1f %.1f" % os.getloadavg(), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
