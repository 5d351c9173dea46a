#!/bin/bash
# Time from launch to the main window on the screen, for first starts (a fresh home)
# and later starts (the same home again), under a private Xvfb with openbox.
#
#   bench/first_start.sh [display] [runs] [program]
#   e.g. bench/first_start.sh :116 5 build/app/glowfurnace
#
# Each run makes a fresh HOME, starts the program there (the first start), lets it
# finish what it does after its window is up, closes it, and starts it again in the
# same HOME (a later start). Prints each run and min / median / max of both, with the
# load average. Set GF_FIRST_START_TRACE=1 to keep each run's strace -f -tt log of
# the first start in the run's HOME (its path is printed).
set -euo pipefail

DISPLAY_NAME=${1:-:116}
RUNS=${2:-5}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${3:-$ROOT/build/app/glowfurnace}
PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")
SETTLE=${GF_FIRST_START_SETTLE:-4}

WATCH_DIR=${GF_BUILD:-$ROOT/build}/bench
mkdir -p "$WATCH_DIR"
WATCH=$WATCH_DIR/first_window
if [[ ! -x $WATCH || $ROOT/bench/first_window.c -nt $WATCH ]]; then
    cc -O2 -std=c11 -Wall -o "$WATCH" "$ROOT/bench/first_window.c" -lX11
fi

PIDS=()
HOMES=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [[ -z ${GF_FIRST_START_TRACE:-} ]]; then
        for home in "${HOMES[@]}"; do rm -rf "$home"; done
    fi
}
trap cleanup EXIT

Xvfb "$DISPLAY_NAME" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=$DISPLAY_NAME
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done
# openbox with its own fresh home, so that it writes nothing into the user's.
OB_HOME=$(mktemp -d)
HOMES+=("$OB_HOME")
HOME=$OB_HOME openbox >/dev/null 2>&1 &
PIDS+=($!)
sleep 1

# A new user's environment: nothing but HOME says where the user's folders are.
run_once() { # home, settle, [trace file]
    local home=$1 settle=$2 trace=${3:-}
    local cmd=("$WATCH" -c -s "$settle" --)
    [[ -n $trace ]] && cmd+=(strace -f -tt -o "$trace" -e trace=execve,clone,clone3,openat,mkdir,rename,wait4)
    cmd+=("$PROGRAM")
    (cd "$home" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
        HOME="$home" "${cmd[@]}" 2>/dev/null | sed -n 's/.*main=\([-0-9.]*\) cpu=\([-0-9.]*\).*/\1 \2/p')
}

stats() { # label, values...
    local label=$1
    shift
    printf '%s\n' "$@" | sort -g | awk -v label="$label" '
        { v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
              printf "%-12s min %.3f s  median %.3f s  max %.3f s  (%d runs)\n", label, v[1], m, v[NR], NR }'
}

FIRST=()
LATER=()
FIRST_CPU=()
LATER_CPU=()
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$RUNS"); do
    home=$(mktemp -d)
    HOMES+=("$home")
    trace=
    [[ -n ${GF_FIRST_START_TRACE:-} ]] && trace=$home/first-start.strace
    read -r f fc < <(run_once "$home" "$SETTLE" "$trace")
    read -r l lc < <(run_once "$home" 1)
    printf 'run %d: first start %s s (processor %s s), later start %s s (processor %s s)%s\n' \
        "$i" "$f" "$fc" "$l" "$lc" "${trace:+ (trace $trace)}"
    FIRST+=("$f")
    LATER+=("$l")
    FIRST_CPU+=("$fc")
    LATER_CPU+=("$lc")
done
stats "first start" "${FIRST[@]}"
stats "later start" "${LATER[@]}"
# The processor time the program had used by then (all its threads): less noisy on a busy machine.
stats "first cpu" "${FIRST_CPU[@]}"
stats "later cpu" "${LATER_CPU[@]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
