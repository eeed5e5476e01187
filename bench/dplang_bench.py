#!/usr/bin/env python3
"""Cost of the language filters: for each language a seeded file of 10^6
source-like lines with comments and strings, against a copy with 1% of its
lines edited, compared by `kvexeng NEW OLD chng` without a filter and with
the language's filter (and with dauto), each run in alternation; prints the
median wall time and the ratio to the run without a filter.

    bench/dplang_bench.py KVEXENG [--lines N] [--reps N] [--tmp DIR]

A program to run by hand; it asserts nothing about time.
"""
import argparse, os, random, shutil, statistics, subprocess, tempfile, time

SEED = 20261222
EDITED = 0.01

# A few line shapes per language: code, comments, strings holding markers.
SHAPES = {
    "py": ("dpyt", ["x{n} = compute({n}, 'a # b')  # note {n}", "    return \"{n}\"", "# comment {n}",
                    "def f{n}(a, b):", "s = '''doc {n}", "# inside {n}", "'''"]),
    "sh": ("dshl", ["echo \"$# {n}\" '# q'  # note", "for i in $(seq {n}); do", "  # step {n}",
                    "done", "x=${{#y}}; z={n}"]),
    "sql": ("dsql", ["SELECT a{n}, 'it''s -- {n}' FROM t -- c", "/* block {n}", "   more */",
                     "WHERE b = {n};"]),
    "lua": ("dlua", ["local x{n} = \"--{n}\" -- c", "--[[ block {n}", "]]", "s = [[ -- {n} ]]"]),
    "xml": ("dxml", ["<a href=\"x<!--{n}-->\">t{n}</a> <!-- c -->", "<!-- block {n}", "-->",
                     "<![CDATA[ <!-- {n} ]]>"]),
    "cpp": ("dcfm", ["int x{n} = f(\"// {n}\"); // c", "/* block {n}", " */ int y{n};",
                     "char c = '\"'; auto r = R\"d(/* {n} )d\";"]),
    "tex": ("dtex", ["Line {n} costs 5\\% % note", "% comment {n}", "\\section{{S{n}}}"]),
}


def make(path, ext, lines, rnd):
    _, shapes = SHAPES[ext]
    out = [rnd.choice(shapes).format(n=k) for k in range(lines)]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    return out


def edit(path, lines, rnd):
    out = list(lines)
    for i in range(len(out)):
        if rnd.random() < EDITED:
            out[i] = out[i] + " changed"
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def timed(cmd):
    t0 = time.monotonic()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.monotonic() - t0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kvexeng")
    ap.add_argument("--lines", type=int, default=1000000)
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--tmp", default=None)
    a = ap.parse_args()
    eng = os.path.abspath(a.kvexeng)
    work = tempfile.mkdtemp(prefix="kvex-dplang-bench-", dir=a.tmp)
    try:
        rnd = random.Random(SEED)
        print("%d lines a file, 1%% edited, %d repetitions, listing type chng" % (a.lines, a.reps))
        print("%-5s %-6s %10s %10s %10s %8s %8s" % ("lang", "option", "none s", "option s",
                                                     "dauto s", "ratio", "dauto"))
        for ext, (kw, _) in SHAPES.items():
            n = os.path.join(work, "new." + ext)
            o = os.path.join(work, "old." + ext)
            lines = make(n, ext, a.lines, rnd)
            edit(o, lines, rnd)
            lst = "ot=" + os.path.join(work, "out.lst")
            runs = {"none": [eng, n, o, "chng", lst], "opt": [eng, n, o, "chng", lst, kw],
                    "auto": [eng, n, o, "chng", lst, "dauto"]}
            t = {k: [] for k in runs}
            for _ in range(a.reps):
                for k, cmd in runs.items():
                    t[k].append(timed(cmd))
            m = {k: statistics.median(v) for k, v in t.items()}
            print("%-5s %-6s %10.3f %10.3f %10.3f %8.2f %8.2f" % (ext, kw, m["none"], m["opt"], m["auto"],
                                                              m["opt"] / m["none"], m["auto"] / m["none"]))
            os.remove(n)
            os.remove(o)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
