#!/bin/bash
# The image-core table in one sitting: our benchmarks on one thread (GF_THREADS=1) and on
# all cores, beside the best peer (OpenCV, libvips, libjpeg-turbo) at the same thread
# counts, with ratio = ours / best peer's time (above 1 = slower). Ours and the peers take
# turns, round by round (REPS rounds, the order swapped every round), so that a load that
# comes and goes on a shared machine falls on both; each cell is the median of its rounds.
#
# usage: bench/peers/core_table.sh [BUILD_DIR]     (default: build/ of this checkout)
# env:   BEFORE    another build directory (say, of an earlier commit): its figures are
#                  printed beside ours, measured in the same sitting
#        REPS      rounds; medians are printed (default 3)
#        ROWS      a regular expression: only the rows whose name matches
#        PEERS     the peers' binaries and images (default ${TMPDIR:-/tmp}/gf-peers: bin/, img/;
#                  made by bench/peers/build.sh)
#        CV_PEERS  the folder of cv_table.py, the OpenCV peers (default: this script's folder)
#        CPUS      a taskset list (say 0-4): ours and the peers run pinned to those cores
#        THREADS   the all-cores count (default: the cores of CPUS, else nproc)
# Our benchmarks run on their own synthetic 6000 x 4000 photo (bench/BenchPhoto.h), the
# peers on theirs (img/photo_6000x4000.*); JPEG decode runs both on the peers' file.
# A missing peer or benchmark program leaves its cell as "-".
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
export CORE_TABLE_BUILD=${1:-$root/build}
export CORE_TABLE_BEFORE=${BEFORE:-}
export CORE_TABLE_REPS=${REPS:-3}
export CORE_TABLE_ROWS=${ROWS:-.}
export CORE_TABLE_PEERS=${PEERS:-${TMPDIR:-/tmp}/gf-peers}
export CORE_TABLE_CV=${CV_PEERS:-$root/bench/peers}
export CORE_TABLE_CPUS=${CPUS:-}
if [ -n "${CPUS:-}" ]; then
  export CORE_TABLE_THREADS=${THREADS:-$(taskset -c "$CPUS" nproc)}
else
  export CORE_TABLE_THREADS=${THREADS:-$(nproc)}
fi
exec /usr/bin/python3 - <<'EOF'
import json, os, re, statistics, subprocess, sys, tempfile

build = os.environ["CORE_TABLE_BUILD"]
before = os.environ["CORE_TABLE_BEFORE"]
reps = int(os.environ["CORE_TABLE_REPS"])
peers = os.environ["CORE_TABLE_PEERS"]
cvdir = os.environ["CORE_TABLE_CV"]
cores = os.environ["CORE_TABLE_THREADS"]
pin = ["taskset", "-c", os.environ["CORE_TABLE_CPUS"]] if os.environ["CORE_TABLE_CPUS"] else []
only = re.compile(os.environ["CORE_TABLE_ROWS"])
jpg = f"{peers}/img/photo_6000x4000.jpg"
vimg = f"{peers}/img/photo_6000x4000.v"

# (row, target, bench program, benchmark on one thread, on all cores, peers as (peer, op)).
# "{t}" in a name is 1 for the one-thread run and 0 for the all-cores run (the benchmarks
# that take the thread count as their first argument); the others follow GF_THREADS.
ROWS = [
    ("resize 50% bicubic, 3 B (_is5_ResizeImage)", 1, "ImageLibResize", "ResizeBench/rgb_bicubic_half",
     [("cv", "r50_cubic"), ("vips", "r50_lanczos")]),
    ("resize 50% Lanczos, 3 B (_is5_ResizeImage)", 1, "ImageLibResize", "ResizeBench/rgb_lanczos_half",
     [("cv", "r50_lanczos"), ("vips", "r50_lanczos")]),
    ("resize 50% area, 3 B (_is5_ResizeImage mode 15)", 1, "ImageLibResize", "ResizeBench/rgb_area_half",
     [("cv", "r50_area")]),
    ("resize 50% bilinear, 3 B (_is5_ResizeImage mode 16)", 1, "ImageLibResize", "ResizeBench/rgb_bilinear_half",
     [("cv", "r50_linear"), ("vips", "r50_linear")]),
    ("resize 50% bicubic, 4 B (C2PassScale, Scale object)", 1, "resize_objects",
     ("BM_ScaleBicubicHalf_OneThread", "BM_ScaleBicubicHalf"), [("cv", "r50_cubic_bgra"), ("vips", "r50_lanczos")]),
    ("median 5x5, 3 B", 1, "pixel_ops", "BM_Median/{t}/5/3", [("cv", "median5"), ("vips", "median5")]),
    ("median 5x5, 4 B", 1, "pixel_ops", "BM_Median/{t}/5/4", [("cv", "median5_bgra")]),
    ("3x3 sharpen, 3 B (_is5_SharpenImage)", 1, "pixel_ops", "BM_Sharpen3/{t}/3", [("cv", "sharpen3")]),
    ("3x3 sharpen, 4 B (SharpenBuffer)", 1, "blur", "BM_SharpenBuffer", [("cv", "sharpen3_bgra")]),
    ("grey, 3 B (_is5_ImageToGrayScaleSingle)", 1, "pixel_ops", "BM_GreyValues/{t}/3", [("cv", "gray")]),
    ("grey, 4 B (_is5_ImageToGrayScaleSingle)", 1, "pixel_ops", "BM_GreyValues/{t}/4", [("cv", "gray")]),
    ("hue/saturation, 3 B (HueSaturationBuffer)", 1, "pixel_ops", "BM_HueSaturation/{t}/3", [("cv", "hls_rt")]),
    ("hue/saturation, 4 B (HueSaturationBuffer)", 1, "pixel_ops", "BM_HueSaturation/{t}/4", [("cv", "hls_rt")]),
    ("unsharp mask, 4 B (UnsharpMaskBuffer)", 1, "blur", "BM_UnsharpMaskBuffer", [("cv", "usm_bgra"), ("vips", "usm")]),
    ("unsharp mask, 3 B (UnsharpMaskBuffer, target 1.2)", 1.2, "blur", "BM_UnsharpMaskBufferRGB", [("cv", "usm")]),
    ("Gaussian sigma 5, 4 B (GaussianBlurBuffer)", 1, "blur", "BM_GaussianBlurBuffer/5",
     [("cv", "blur5_bgra"), ("vips", "blur5")]),
    ("stack blur r 5, 4 B (StackBlurBGRA)", 1, "blur", "BM_StackBlurBGRA/5", [("cv", "blur5_bgra"), ("vips", "blur5")]),
    ("motion blur r 30, 4 B (_is5_MotionBlur)", 1, "filter_objects", "BM_LibraryMotionBlur/0", []),
    ("JPEG decode to RGB, peers' photo", 1, "jpeg", "BM_JpegDecodePeerPhoto", [("ljt", "decode"), ("cv", "jpeg_dec")]),
    ("Levels tables, 3 B (target 1.5)", 1.5, "tone_objects", "BM_LevelsTables/{t}/3", [("cv", "levels")]),
    ("Levels tables, 4 B", 1, "tone_objects", "BM_LevelsTables/{t}/4", [("cv", "levels_bgra")]),
    ("Brightness/Contrast object, 4 B vs LUT", 1, "tone_objects", "BM_ToneObject/{t}/15", [("cv", "levels_bgra")]),
    ("Hue/Saturation object, 4 B vs HSV (target 3)", 3, "tone_objects", "BM_ToneObject/{t}/23", [("cv", "hsv")]),
    ("Three-Way Correction, 4 B vs HSV (target 5)", 5, "tone_objects", "BM_ToneObject/{t}/110", [("cv", "hsv")]),
]
ROWS = [r for r in ROWS if only.search(r[0])]


def names(entry, threads):
    if isinstance(entry, tuple):
        return entry[0] if threads == 1 else entry[1]
    return entry.replace("{t}", "1" if threads == 1 else "0")


def ours(threads, build):
    """{(program, name): median ms} for one thread count."""
    out = {}
    env = dict(os.environ)
    env.pop("GF_THREADS", None)
    env["GF_THREADS"] = "1" if threads == 1 else cores
    env.setdefault("GF_BENCH_JPEG", jpg)  # the JPEG row decodes the peers' file
    progs = {}
    for r in ROWS:
        progs.setdefault(r[2], []).append(names(r[3], threads))
    for prog, wanted in progs.items():
        exe = f"{build}/bench/bench_{prog}"
        if not os.access(exe, os.X_OK):
            print(f"# {exe} missing", file=sys.stderr)
            continue
        filt = "^(" + "|".join(re.escape(n) for n in wanted) + ")(/real_time|/min_time.*)?$"
        with tempfile.NamedTemporaryFile(suffix=".json") as f:
            subprocess.run(pin + [exe, f"--benchmark_filter={filt}", "--benchmark_repetitions=1",
                            "--benchmark_report_aggregates_only=true", f"--benchmark_out={f.name}",
                            "--benchmark_out_format=json"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                data = json.load(open(f.name))
            except (OSError, ValueError):
                continue
        for b in data.get("benchmarks", []):
            if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
                continue
            name = re.sub(r"(/real_time|/min_time:[0-9.]+)+$", "", b["run_name"])
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
            out[(prog, name)] = b["real_time"] * scale
    return out


def peer_times(threads):
    """{(peer, op): median ms} for one thread count."""
    n = "1" if threads == 1 else cores
    want = {p for r in ROWS for p in r[4]}
    out = {}
    cv_ops = sorted({op for peer, op in want if peer == "cv"})
    if cv_ops and os.path.exists(f"{cvdir}/cv_table.py") and os.path.exists(jpg):
        env = dict(os.environ, CV_THREADS=n)
        res = subprocess.run(pin + ["/usr/bin/python3", f"{cvdir}/cv_table.py", jpg, "3"] + cv_ops,
                             env=env, capture_output=True, text=True)
        for line in res.stdout.splitlines():
            f = line.split("\t")
            if len(f) == 4 and f[0] == "cv":
                out[("cv", f[1])] = float(f[3])
    vips = f"{peers}/bin/vips_bench"
    for op in sorted({op for peer, op in want if peer == "vips"}):
        if not (os.access(vips, os.X_OK) and os.path.exists(vimg)):
            break
        env = dict(os.environ, VIPS_CONCURRENCY=n)
        res = subprocess.run(pin + [vips, op, vimg, "-", "3"], env=env, capture_output=True, text=True)
        m = re.search(r"compute median ([0-9.]+) ms", res.stdout)
        if m:
            out[("vips", op)] = float(m.group(1))
    ljt = f"{peers}/bin/ljt_bench"
    if ("ljt", "decode") in want and os.access(ljt, os.X_OK) and os.path.exists(jpg):
        res = subprocess.run(pin + [ljt, jpg, "-", "3"], capture_output=True, text=True)
        m = re.search(r"decode median ([0-9.]+) ms", res.stdout)
        if m:
            out[("ljt", "decode")] = float(m.group(1))  # libjpeg decodes on one thread
    return out


def fmt(v):
    return "-" if v is None else (f"{v:.1f}" if v < 100 else f"{v:.0f}")


def medians(rounds):
    """{key: median over the rounds that measured it}."""
    keys = {k for r in rounds for k in r}
    return {k: statistics.median(r[k] for r in rounds if k in r) for k in keys}


load = open("/proc/loadavg").read().split()[0]
res = {}
for threads in (1, 0):  # ours and the peers at the same thread count, round by round
    mine, theirs, earlier = [], [], []
    for rnd in range(reps):
        turns = [lambda: mine.append(ours(threads, build)), lambda: theirs.append(peer_times(threads))]
        if before:
            turns.append(lambda: earlier.append(ours(threads, before)))
        for turn in (turns if rnd % 2 == 0 else turns[::-1]):
            turn()
    res[threads] = (medians(mine), medians(theirs), medians(earlier))
where = f", pinned to cores {os.environ['CORE_TABLE_CPUS']}" if pin else ""
print(f"# image-core table, ms (median of {reps} interleaved rounds), 1 thread and {cores} threads{where}; "
      f"load average {load} at the start, {open('/proc/loadavg').read().split()[0]} at the end")
if before:
    print(f"# before: {before}")
b1, ball = ("before 1 | ", "before all | ") if before else ("", "")
print(f"| operation | {b1}ours 1 | best peer 1 | ratio 1 | {ball}ours all | best peer all | ratio all | target |")
print("|---|" + "---|" * (8 if before else 6) + "---|")
for label, target, prog, entry, plist in ROWS:
    cells = []
    for threads in (1, 0):
        mine, theirs, earlier = res[threads]
        o = mine.get((prog, names(entry, threads)))
        got = [(theirs[p], f"{p[0]} {p[1]}") for p in plist if p in theirs]
        best = min(got) if got else None
        ratio = f"{o / best[0]:.2f}" if o is not None and best else "-"
        if before:
            cells.append(fmt(earlier.get((prog, names(entry, threads)))))
        cells += [fmt(o), f"{fmt(best[0])} ({best[1]})" if best else "-", ratio]
    print(f"| {label} | " + " | ".join(cells) + f" | {target} |")
EOF
