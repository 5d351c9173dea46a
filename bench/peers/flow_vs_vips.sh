#!/bin/bash
# The whole-flow benchmarks beside libvips in one sitting, interleaved run by run, at one
# thread, pinned to two cores (taskset -c 0,1) and on all cores, each quiet and again while
# BUSY other processes keep a core busy each (unpinned; they run through the whole mode,
# for ours and libvips alike); medians of REPS runs.
#
#   export   bench_export_pipeline IN.jpg OUT.jpg against `vips_bench pipeline IN OUT.jpg[Q=90]`,
#            each a whole process: wall time and peak resident memory (/usr/bin/time); the
#            pixel checksum comes from one more, untimed run per build and mode (--checksum)
#   preview  BM_PreviewRerun of bench_preview_rerun (10-object flow, 1200 x 800, one
#            parameter changed per run) against `vips_bench pipeline IN1200 - N` (the
#            4-operation pipeline computed in memory on the same size)
#
# usage: bench/peers/flow_vs_vips.sh [BUILD_DIR]     (default: build/ of this checkout)
# env:   REPS    runs per cell (default 5)
#        PEERS   the peers' binaries and images (default ${TMPDIR:-/tmp}/gf-peers: bin/, img/;
#                made by bench/peers/build.sh; img/photo_1200x800.jpg is made here with
#                `vips resize` when missing)
#        BEFORE  another build directory (say, of an earlier commit): its figures are printed
#                beside ours, and the checksums of both builds' outputs compared
#        BUSY    busy loops beside the modes' second turn (default 3; 0 leaves those out)
#        MODES   a regular expression: only the modes whose name matches (say 'busy')
#        PREVIEW 0 leaves the preview re-run out (the export pipeline only)
# Prints the load average first: on a busy machine read the ratios, not the times.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
export FVV_BUILD=${1:-$root/build}
export FVV_BEFORE=${BEFORE:-}
export FVV_REPS=${REPS:-5}
export FVV_PEERS=${PEERS:-${TMPDIR:-/tmp}/gf-peers}
export FVV_BUSY=${BUSY:-3}
export FVV_MODES=${MODES:-.}
export FVV_PREVIEW=${PREVIEW:-1}
img=$FVV_PEERS/img
if [ ! -f "$img/photo_1200x800.jpg" ] && command -v vips >/dev/null; then
  vips resize "$img/photo_6000x4000.jpg" "$img/photo_1200x800.jpg" 0.2
fi
exec /usr/bin/python3 - <<'PY'
import json, os, re, statistics, subprocess, tempfile

build, before = os.environ["FVV_BUILD"], os.environ["FVV_BEFORE"]
reps, peers = int(os.environ["FVV_REPS"]), os.environ["FVV_PEERS"]
big, small = f"{peers}/img/photo_6000x4000.jpg", f"{peers}/img/photo_1200x800.jpg"
vips = f"{peers}/bin/vips_bench"
have_vips = os.path.exists(vips)
tmp = tempfile.mkdtemp(prefix="fvv-")
ncpu = len(os.sched_getaffinity(0))
busy = int(os.environ["FVV_BUSY"])
with_preview = os.environ["FVV_PREVIEW"] != "0"
MODES = [("1 thread", [], {"GF_THREADS": "1", "VIPS_CONCURRENCY": "1"}, 0),
         ("2 cores (taskset -c 0,1)", ["taskset", "-c", "0,1"], {}, 0),
         (f"all {ncpu} cores", [], {}, 0)]
if busy > 0:
    MODES += [(f"{label} beside {busy} busy loops", pre, extra, busy) for label, pre, extra, _ in MODES]
MODES = [m for m in MODES if re.search(os.environ["FVV_MODES"], m[0])]

def start_busy(n):
    """n processes that each keep one core busy until killed."""
    return [subprocess.Popen(["/bin/sh", "-c", "while :; do :; done"]) for _ in range(n)]

def stop_busy(procs):
    for p in procs:
        p.kill()
        p.wait()

def env_with(extra):
    e = dict(os.environ)
    for k in ("GF_THREADS", "VIPS_CONCURRENCY"):
        e.pop(k, None)
    e.update(extra)
    return e

def whole(cmd, extra):
    """Wall seconds and peak KB of one whole process, plus its stderr."""
    r = subprocess.run(["/usr/bin/time", "-f", "@@ %e %M"] + cmd, env=env_with(extra),
                       capture_output=True, text=True)
    m = re.search(r"@@ ([0-9.]+) ([0-9]+)", r.stderr)
    if r.returncode != 0 or not m:
        return None, None, r.stderr
    return float(m.group(1)) * 1000, int(m.group(2)) / 1024, r.stderr

def preview(bdir, pre, extra):
    out = os.path.join(tmp, "p.json")
    cmd = pre + [f"{bdir}/bench/bench_preview_rerun", "--benchmark_filter=BM_PreviewRerun",
                 f"--benchmark_out={out}", "--benchmark_out_format=json"]
    r = subprocess.run(cmd, env=env_with(extra), capture_output=True, text=True)
    if r.returncode != 0:
        return None, ""
    b = json.load(open(out))["benchmarks"][0]
    sums = "".join("%04x" % int(b[f"sum{g}_{p}"]) for g in (0, 1) for p in (3, 2, 1, 0))
    return b["real_time"], sums

def vips_compute(pre, extra):
    r = subprocess.run(pre + [vips, "pipeline", small, "-", "5"], env=env_with(extra), capture_output=True, text=True)
    m = re.search(r"median ([0-9.]+) ms", r.stdout + r.stderr)
    return float(m.group(1)) if r.returncode == 0 and m else None

def med(v):
    v = [x for x in v if x is not None]
    return statistics.median(v) if v else None

def fmt(x, unit=""):
    return "-" if x is None else f"{x:.1f}{unit}"

print("load average:", open("/proc/loadavg").read().split()[:3], f"reps {reps}")
builds = [("ours", build)] + ([("before", before)] if before else [])
checks = {}
for label, pre, extra, nbusy in MODES:
    loops = start_busy(nbusy)
    ex = {b: ([], []) for b, _ in builds}; vx = ([], [])
    pv = {b: [] for b, _ in builds}; vp = []
    for rep in range(reps):
        # The builds take turns at going first: a process that follows one which has
        # just freed a few hundred MiB waits longer for its fresh pages (on this virtual
        # machine, several times longer), so a fixed order favours the second build.
        for b, d in (builds if rep % 2 == 0 else builds[::-1]):
            t, kb, err = whole(pre + [f"{d}/bench/bench_export_pipeline", big, f"{tmp}/{b}.jpg"], extra)
            ex[b][0].append(t); ex[b][1].append(kb)
            m = re.search(r"output ([0-9a-f]{16})", err)  # builds that sum on every run
            if m:
                checks.setdefault(("export pixels", b), set()).add(m.group(1))
            if os.path.exists(f"{tmp}/{b}.jpg"):
                checks.setdefault(("export file", b), set()).add(
                    subprocess.run(["md5sum", f"{tmp}/{b}.jpg"], capture_output=True, text=True).stdout.split()[0])
        if have_vips:
            t, kb, _ = whole(pre + [vips, "pipeline", big, f"{tmp}/v.jpg[Q=90]"], extra)
            vx[0].append(t); vx[1].append(kb)
        for b, d in builds if with_preview else []:
            t, sums = preview(d, pre, extra)
            pv[b].append(t)
            if sums:
                checks.setdefault(("preview pixels", b), set()).add(sums)
        if have_vips and with_preview:
            vp.append(vips_compute(pre, extra))
    for b, d in builds:
        # The checksum is a serial pass of its own: run once more, outside the timings.
        # (Older builds, which sum on every run, refuse the flag.)
        t, _, err = whole(pre + [f"{d}/bench/bench_export_pipeline", big, f"{tmp}/{b}-sum.jpg", "--checksum"], extra)
        m = re.search(r"output ([0-9a-f]{16})", err)
        if t is not None:
            checks.setdefault(("export pixels", b), set()).add(m.group(1) if m else "none")
    stop_busy(loops)
    print(f"\n== {label}  (load average {open('/proc/loadavg').read().split()[0]} at its end)")
    vt, vm = med(vx[0]), med(vx[1])
    for b, _ in builds:
        t, kb = med(ex[b][0]), med(ex[b][1])
        ratio = f"{t / vt:.2f}x" if t and vt else "-"
        # The ratio of each pair of runs side by side, and their spread: a fair reading
        # when the machine's speed drifts during the mode.
        pairs = sorted(a / v for a, v in zip(ex[b][0], vx[0]) if a and v)
        spread = f"  pairs {pairs[0]:.2f}-{pairs[-1]:.2f}x, ours {min(x for x in ex[b][0] if x):.0f}-" \
                 f"{max(x for x in ex[b][0] if x):.0f} ms, vips {min(x for x in vx[0] if x):.0f}-" \
                 f"{max(x for x in vx[0] if x):.0f} ms" if pairs else ""
        print(f"export pipeline, whole process  {b:6s} {fmt(t, ' ms'):>10s}  peak {fmt(kb, ' MiB'):>10s}   "
              f"vips {fmt(vt, ' ms'):>10s}  peak {fmt(vm, ' MiB'):>10s}   ratio {ratio}{spread}")
    if not with_preview:
        continue
    vpt = med(vp)
    for b, _ in builds:
        t = med(pv[b])
        ratio = f"{t / vpt:.2f}x" if t and vpt else "-"
        print(f"preview re-run, 10 objects       {b:6s} {fmt(t, ' ms'):>10s}                    "
              f"vips pipeline (4 ops, compute) {fmt(vpt, ' ms'):>9s}   ratio {ratio}")
print("\nchecksums (one value per build means every run gave the same bytes):")
for (what, b), v in sorted(checks.items()):
    print(f"  {what:15s} {b:6s} {' '.join(sorted(v))}")
if before:
    for what in ("export pixels", "export file", "preview pixels"):
        a, c = checks.get((what, "ours")), checks.get((what, "before"))
        if a and c:
            print(f"  {what}: {'identical' if a == c else 'DIFFERENT'} before and after")
print("load average:", open("/proc/loadavg").read().split()[:3])
PY
