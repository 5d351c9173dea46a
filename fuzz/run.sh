#!/usr/bin/env bash
# Runs the fuzzers built by `make fuzz` for a while each (default 60 s), seeded with the
# damaged files of tests/data and any extra seed folder given. New inputs go to
# build-fuzz/corpus/<fuzzer>, crashes and slow inputs to build-fuzz/findings/<fuzzer>.
#   fuzz/run.sh [seconds] [fuzzer ...]
# Environment: GF_FUZZ_SEEDS=<folder of <reader>/ subfolders> adds seeds; GF_FUZZ_RSS_MB
# (default 1024) is the memory limit per input.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build-fuzz/fuzz
seconds=${1:-60}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do names+=("$(basename "$f")"); done
fi
images="bmp png jpeg tiff gif pcx tga wbmp psd pcd"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for name in "${names[@]}"; do
  reader=${name#fuzz_}
  folders=$reader
  [ "$reader" = images ] && folders=$images
  corpus=$root/build-fuzz/corpus/$name
  findings=$root/build-fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  seeds=()
  for r in $folders; do
    for s in "$root/tests/data/$r" "${GF_FUZZ_SEEDS:-/nonexistent}/$r"; do
      [ -d "$s" ] && seeds+=("$s")
    done
  done
  echo "== $name ($seconds s)"
  "$bin/$name" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb="${GF_FUZZ_RSS_MB:-1024}" -timeout=2 \
    -malloc_limit_mb="${GF_FUZZ_RSS_MB:-1024}" -artifact_prefix="$findings/" -print_final_stats=1 2>&1 |
    grep -E "^(==|SUMMARY|artifact_prefix|Test unit written|stat::number_of_executed_units|#[0-9]+ +DONE)" | tail -6
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done
exit $status
