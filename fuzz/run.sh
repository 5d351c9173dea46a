#!/usr/bin/env bash
# Runs the fuzzers built by `make fuzz` for a while each (default 60 s), seeded with the
# damaged files of tests/data and any extra seed folder given. New inputs go to
# build-fuzz/corpus/<fuzzer>, crashes and slow inputs to build-fuzz/findings/<fuzzer>,
# each fuzzer's whole output to build-fuzz/logs/<fuzzer>.log.
#   fuzz/run.sh [seconds] [fuzzer ...]
# Environment: GF_FUZZ_SEEDS=<folder of <reader>/ subfolders> adds seeds (default: the
# folder build-fuzz/seeds that gf_fuzz_seeds writes with the program's writers); GF_FUZZ_RSS_MB
# (default 1024) is the memory limit per input; GF_FUZZ_BIN the folder of the fuzzers
# (default build-fuzz/fuzz); GF_FUZZ_JOBS (default 1) is how many fuzzers run at once;
# GF_FUZZ_TIMEOUT (default 2) the seconds one input may take (more on a loaded machine).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${GF_FUZZ_BIN:-$root/build-fuzz/fuzz}
seconds=${1:-60}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do names+=("$(basename "$f")"); done
fi
jobs=${GF_FUZZ_JOBS:-1}
images="bmp png jpeg tiff gif pcx tga wbmp psd pcd"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$root/build-fuzz/logs"
if [ -z "${GF_FUZZ_SEEDS:-}" ] && [ -x "$bin/gf_fuzz_seeds" ]; then
  "$bin/gf_fuzz_seeds" "$root/build-fuzz/seeds" "$root/data" && export GF_FUZZ_SEEDS=$root/build-fuzz/seeds
fi

# One fuzzer; its summary (with the executions count) goes to stdout when it ends.
run_one() {
  local name=$1 reader folders corpus findings log seeds=() r s rc
  reader=${name#fuzz_}
  folders=$reader
  [ "$reader" = images ] && folders=$images
  corpus=$root/build-fuzz/corpus/$name
  findings=$root/build-fuzz/findings/$name
  log=$root/build-fuzz/logs/$name.log
  mkdir -p "$corpus" "$findings"
  for r in $folders; do
    for s in "$root/tests/data/$r" "${GF_FUZZ_SEEDS:-/nonexistent}/$r"; do
      [ -d "$s" ] && seeds+=("$s")
    done
  done
  "$bin/$name" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb="${GF_FUZZ_RSS_MB:-1024}" -timeout="${GF_FUZZ_TIMEOUT:-2}" \
    -malloc_limit_mb="${GF_FUZZ_RSS_MB:-1024}" -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1
  rc=$?
  # One write, so that the summaries of fuzzers running side by side do not interleave.
  local summary
  summary=$(grep -E "^(==|SUMMARY|artifact_prefix|Test unit written|stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)" "$log" | tail -6)
  printf '== %s (%s s, exit %s)\n%s\n' "$name" "$seconds" "$rc" "$summary"
  return $rc
}

status=0
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
