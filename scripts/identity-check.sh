#!/usr/bin/env bash
# Byte-identity check of two engine binaries: runs both on many pairs of
# files, every listing type and several option sets, and compares listings,
# standard output and exit codes byte for byte.
#
#   scripts/identity-check.sh OLD_KVEXENG NEW_KVEXENG [COMPARE_BENCH]
#
# COMPARE_BENCH (default: compare_bench next to NEW_KVEXENG) makes the
# benchmark pairs; the other pairs are generated here. KVEX_ID_DIR sets the
# work directory (default: a fresh one under TMPDIR), KVEX_ID_BIG=0 leaves
# out the 200 000-line benchmark pairs. Exit code 0 when every run agrees.
set -u
old=$(readlink -f "$1")
new=$(readlink -f "$2")
bench=${3:-$(dirname "$new")/compare_bench}
work=${KVEX_ID_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/kvex-id.XXXXXX")}
big=${KVEX_ID_BIG:-1}
mkdir -p "$work/pairs"
cd "$work" || exit 2

# ---- pairs -------------------------------------------------------------------
sizes="10000"
[ "$big" = 1 ] && sizes="10000 200000"
if [ -x "$bench" ]; then
  for n in $sizes; do
    for kind in identical edit1% edit10% moved repeat; do
      "$bench" --make "$kind" "$n" "pairs/b-$kind-$n.N" "pairs/b-$kind-$n.O" || exit 2
    done
  done
else
  echo "no compare_bench at $bench: benchmark pairs left out" >&2
fi

python3 - pairs <<'EOF'
import os, random, sys
d = sys.argv[1]
rnd = random.Random(20261222)
words = ["int", "x", "=", "y;", "return", "foo(bar);", "\t", "if", "(a", "==", "b)", "{", "}",
         "Name", "NAME", "name", "//", "/*", "*/", "#define", "'q'", "\"s\"", "REM", ";c"]
def line(maxw=12):
    return " ".join(rnd.choice(words) for _ in range(rnd.randint(0, maxw)))
def lines(n, maxw=12):
    return [line(maxw) for _ in range(n)]
def edit(ls, p):
    out = []
    for l in ls:
        r = rnd.random()
        if r < p / 3: out.append(line())
        elif r < 2 * p / 3: pass
        elif r < p: out += [l, line()]
        else: out.append(l)
    return out
def join(ls, ends):
    return "".join(l + rnd.choice(ends) for l in ls)
def put(name, a, b):
    for suf, t in ((".N", a), (".O", b)):
        with open(os.path.join(d, name + suf), "wb") as f:
            f.write(t.encode("latin-1") if isinstance(t, str) else t)
LF, CRLF, CR = ["\n"], ["\r\n"], ["\r"]
MIX = ["\n", "\r\n", "\r"]
base = lines(20000)
put("g-empty-both", "", "")
put("g-empty-new", "", join(lines(50), LF))
put("g-empty-old", join(lines(50), LF), "")
put("g-ident-lf", join(base, LF), join(base, LF))
put("g-ident-crlf-vs-lf", join(base, CRLF), join(base, LF))
put("g-ident-mixed", join(base, MIX), join(base, MIX))
put("g-ident-cr-vs-lf", join(base, CR), join(base, LF))
put("g-late-diff", join(base, LF), join(base[:17000] + ["changed"] + base[17001:], LF))
put("g-diff-8001", join(base, LF), join(base[:8000] + ["changed"] + base[8001:], LF))
put("g-diff-8000", join(base, LF), join(base[:7999] + ["changed"] + base[8000:], LF))
put("g-prefix-new", join(base[:16000], LF), join(base, LF))
put("g-prefix-old", join(base, LF), join(base[:8001], LF))
put("g-noend", join(base, LF).rstrip("\n"), join(base, LF))
put("g-exact-8000", join(base[:8000], LF), join(base[:8000], LF))
put("g-exact-16000", join(base[:16000], LF), join(base[:16000], LF[:]).rstrip("\n"))
put("g-edit-mixed", join(base, MIX), join(edit(base, 0.02), MIX))
longs = ["".join(rnd.choice("ab c\td") for _ in range(rnd.choice([10, 1023, 1024, 1025, 2048, 3000])))
         for _ in range(300)]
put("g-long", join(longs, MIX), join(edit(longs, 0.1), MIX))
put("g-long-ident", join(longs, LF), join(longs, CRLF))
# Long lines over several sections: some without blanks, some repeated,
# some differing in letter case or in blanks only.
lpool = ["".join(rnd.choice("abcXYZ" if k % 3 else "ab c\tD") for _ in range(rnd.randint(200, 1100)))
         for k in range(400)]
lseq = [rnd.choice(lpool) for _ in range(17000)]
lold = [l.lower() if rnd.random() < 0.02 else l.replace(" ", "", 1) if rnd.random() < 0.02 else l
        for l in edit(lseq, 0.02)]
put("g-long-sections", join(lseq, LF), join(lold, LF))
cut = ["x" * 1024 + e for e in ["\n", "\r\n", "\r", ""]] * 20
put("g-cut-ends", "".join(cut), "".join(cut[1:] + cut[:1]))
tabs = ["\t".join(line(3) for _ in range(rnd.randint(1, 5))) for _ in range(3000)]
put("g-tabs", join(tabs, LF), join(edit(tabs, 0.05), LF))
put("g-tabs-ident", join(tabs, LF), join([t.replace("\t", "    ") for t in tabs], LF))
eofs = join(base[:9000], LF)
put("g-eof-mid", eofs[:100000] + "\x1a" + eofs[100000:], eofs[:100000] + "\x1a" + eofs[100000:])
put("g-eof-mid-diff", eofs[:100000] + "\x1a" + eofs[100000:], eofs)
put("g-eof-last", eofs + "\x1a", eofs)
put("g-eof-last-both", eofs + "\x1a", eofs + "\x1a")
put("g-eof-many", join([l + ("\x1a" if rnd.random() < 0.01 else "") for l in base[:3000]], MIX),
    join(base[:3000], MIX))
rep = [rnd.choice(["a = 1;", "", "}", "{", "x", "  x", "X"]) for _ in range(12000)]
put("g-repeat", join(rep, LF), join(edit(rep, 0.03), LF))
put("g-blank-lines", join(["", " ", "  "] * 3000, LF), join(["", "  ", "x"] * 3000, LF))
put("g-case", join([l.upper() for l in base[:5000]], LF), join(base[:5000], LF))
put("g-reverse", join(base[:3000], LF), join(base[:3000][::-1], LF))
hb = bytes(rnd.randrange(0, 256) for _ in range(200000))
put("g-binary", hb, hb[:50000] + b"\n" + hb[50000:])
put("g-binary-ident", hb, hb)
EOF

# ---- runs --------------------------------------------------------------------
types="chng long delta ovsum revdel cntl"
optsets=("" "icas" "rovr lorl fmvl" "dcpp" "ddlc xdpl" "xtab=4" "ieof")
runs=0
fails=0
for nf in pairs/*.N; do
  of=${nf%.N}.O
  p=$(basename "${nf%.N}")
  for t in $types; do
    for o in "${optsets[@]}"; do
      for side in old new; do
        bin=$old
        [ $side = new ] && bin=$new
        rm -f "out.$side"
        # shellcheck disable=SC2086
        "$bin" "$nf" "$of" $t $o "ot=$work/out.$side" >"std.$side" 2>"err.$side"
        echo $? >"rc.$side"
        [ -e "out.$side" ] || : >"out.$side"
      done
      runs=$((runs + 1))
      if ! cmp -s out.old out.new || ! cmp -s std.old std.new || ! cmp -s rc.old rc.new ||
         ! cmp -s err.old err.new; then
        fails=$((fails + 1))
        echo "DIFFERS: $p $t $o"
      fi
    done
  done
done
echo "identity check: $runs runs, $fails differ (work directory $work)"
[ $fails = 0 ]
