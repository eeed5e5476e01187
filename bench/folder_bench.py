#!/usr/bin/env python3
"""Folder compare benchmark: the engine against diff -r and diff -rq.

Builds, in a temporary folder, three tree pairs: two commits of this
repository's own history (git archive), a generated tree of 20,000 source-like
files with 1% of them edited, and the generated tree against an identical
copy. Runs `kvexeng NEW OLD ot=...` (default options, the folder summary),
`diff -r OLD NEW` and `diff -rq OLD NEW` on each, alternating the programs in
each repetition, and prints the median wall time, the ratio to diff -r and
diff -rq, and the peak resident memory of each child.

    bench/folder_bench.py KVEXENG [--reps N] [--files N] [--tmp DIR]

A program to run by hand; it asserts nothing about time.
"""
import argparse, os, random, shutil, statistics, subprocess, sys, tempfile, time

SEED = 20261222
EDITED = 0.01          # share of generated files that differ
LINES = (20, 400)      # lines per generated file
OLDREV = 120           # the older commit of the repository pair, counted back from HEAD
WORDS = ["int", "x", "=", "y;", "return", "foo(bar);", "if", "(a", "==", "b)", "{", "}",
         "for", "(i", "<", "n;", "++i)", "// note", "/* c */", "#include", "<vector>"]


def gen_tree(root, files, rnd):
    texts = []
    for k in range(files):
        d = os.path.join(root, "d%02d" % (k % 50), "s%02d" % (k % 7))
        os.makedirs(d, exist_ok=True)
        n = rnd.randint(*LINES)
        lines = [" ".join(rnd.choice(WORDS) for _ in range(rnd.randint(0, 10))) for _ in range(n)]
        p = os.path.join(d, "f%05d.c" % k)
        with open(p, "w") as f:
            f.write("\n".join(lines) + "\n")
        texts.append((p, lines))
    return texts


def edit_copy(src, dst, texts, rnd, share):
    shutil.copytree(src, dst, symlinks=True)
    for p, lines in texts:
        if rnd.random() >= share:
            continue
        out = list(lines)
        for _ in range(rnd.randint(1, 5)):
            i = rnd.randrange(len(out))
            out[i] = out[i] + " changed"
        with open(os.path.join(dst, os.path.relpath(p, src)), "w") as f:
            f.write("\n".join(out) + "\n")


def git_trees(repo, work):
    try:
        revs = subprocess.run(["git", "-C", repo, "rev-list", "--first-parent", "HEAD"],
                              capture_output=True, text=True, check=True).stdout.split()
    except Exception:
        return None
    if len(revs) < 2:
        return None
    pair = []
    for name, rev in (("git-new", revs[0]), ("git-old", revs[min(len(revs) - 1, OLDREV)])):
        d = os.path.join(work, name)
        os.makedirs(d)
        tar = subprocess.run(["git", "-C", repo, "archive", rev], capture_output=True, check=True)
        subprocess.run(["tar", "-x", "-C", d], input=tar.stdout, check=True)
        pair.append(d)
    return pair[0], pair[1], "repository HEAD vs HEAD~%d" % min(len(revs) - 1, OLDREV)


def run(cmd, cwd):
    """Wall time of cmd and its peak resident memory in MiB, taken by GNU
    time so that the figure is the program's own, not this script's."""
    mem = os.path.join(cwd, "peak.txt")
    t0 = time.monotonic()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", mem] + cmd, cwd=cwd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t = time.monotonic() - t0
    with open(mem) as f:
        kib = int(f.read().split()[-1])
    return t, kib / 1024.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kvexeng")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--tmp", default=None)
    a = ap.parse_args()
    eng = os.path.abspath(a.kvexeng)
    work = tempfile.mkdtemp(prefix="kvex-folder-bench-", dir=a.tmp)
    try:
        rnd = random.Random(SEED)
        gnew = os.path.join(work, "gen-new")
        texts = gen_tree(gnew, a.files, rnd)
        edit_copy(gnew, os.path.join(work, "gen-old"), texts, rnd, EDITED)
        del texts
        shutil.copytree(gnew, os.path.join(work, "gen-same"), symlinks=True)
        cases = []
        g = git_trees(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), work)
        if g:
            cases.append(g)
        cases.append((gnew, os.path.join(work, "gen-old"), "%d files, 1%% edited" % a.files))
        cases.append((gnew, os.path.join(work, "gen-same"), "%d files, identical" % a.files))
        print("cores: %d, repetitions: %d" % (os.cpu_count(), a.reps))
        print("%-28s %-10s %9s %8s %8s %9s" % ("trees", "program", "median s", "/diff-r", "/diff-rq", "peak MiB"))
        for new, old, title in cases:
            progs = {
                "kvexeng": [eng, new, old, "ot=" + os.path.join(work, "out.lst")],
                "diff -r": ["diff", "-r", old, new],
                "diff -rq": ["diff", "-rq", old, new],
            }
            times = {k: [] for k in progs}
            peaks = {k: 0.0 for k in progs}
            for _ in range(a.reps):
                for k, cmd in progs.items():
                    t, m = run(cmd, work)
                    times[k].append(t)
                    peaks[k] = max(peaks[k], m)
            med = {k: statistics.median(v) for k, v in times.items()}
            for k in progs:
                print("%-28s %-10s %9.3f %8.2f %8.2f %9.1f" % (title, k, med[k], med[k] / med["diff -r"],
                                                             med[k] / med["diff -rq"], peaks[k]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
