#!/bin/bash
# The peers our benchmarks are set beside: installs the Debian packages they use (libvips,
# OpenCV for Python, libjpeg-turbo; SKIP_APT=1 leaves that out), builds the C helpers of
# this folder into BIN and makes the synthetic test images in IMG (skipped when there).
#
# usage: bench/peers/build.sh [PEERS]     (default ${TMPDIR:-/tmp}/gf-peers: bin/ and img/)
# core_table.sh and flow_vs_vips.sh read the same folder (their PEERS).
set -e
here=$(cd "$(dirname "$0")" && pwd)
peers=${1:-${TMPDIR:-/tmp}/gf-peers}
if [ "${SKIP_APT:-0}" != 1 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libvips-tools libvips-dev python3-opencv python3-numpy \
    libjpeg62-turbo-dev time gcc pkg-config >/dev/null
fi
mkdir -p "$peers/bin" "$peers/img"
gcc -O2 -o "$peers/bin/ljt_bench" "$here/ljt_bench.c" -ljpeg
gcc -O2 -o "$peers/bin/vips_bench" "$here/vips_bench.c" $(pkg-config --cflags --libs vips)
if [ ! -f "$peers/img/photo_6000x4000.v" ]; then
  /usr/bin/python3 "$here/make_images.py" "$peers/img"
fi
echo "peers in $peers"
