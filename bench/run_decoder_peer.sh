#!/usr/bin/env bash
# Decoder against decoder, nothing else: the LZMA2 stream of a 7z archive with one folder and
# no filter, decoded by liblzma on one thread (through xz, raw, output thrown away) and by
# "7zz t -mmt=1" on the archive itself (which also checks the CRCs), in alternating rounds
# (ROUNDS, default 5). Prints each round and the medians. This is the floor under the window's
# time on a one-block archive: its decoding thread does exactly what xz does here.
#   bench/run_decoder_peer.sh ARCHIVE.7z
# An archive to try: extract_bench --pack -mmt=1 --save-archive single.7z (run_extract_bench.sh
# passes further arguments on).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
archive=${1:?usage: run_decoder_peer.sh ARCHIVE.7z}
rounds=${ROUNDS:-5}
bash "$root/scripts/install-deps.sh"

listing=$(7zz l -slt "$archive")
blocks=$(sed -n 's/^Blocks = //p' <<<"$listing")
methods=$(sed -n 's/^Method = \(.\+\)$/\1/p' <<<"$listing" | sort -u)
if [ "$blocks" != 1 ] || [ "$(wc -l <<<"$methods")" != 1 ] || [[ "$methods" != LZMA2:* ]]; then
  echo "needs one folder packed with LZMA2 alone; this one has $blocks, methods: $methods" >&2
  exit 2
fi
# "LZMA2:25" gives the dictionary as a power of two, "LZMA2:1536m" in megabytes.
dict=${methods#LZMA2:}
case "$dict" in
  *m) dict=${dict%m}MiB ;;
  *k) dict=${dict%k}KiB ;;
  *) dict=$((1 << dict)) ;;
esac
# The folder's packed stream starts right after the 32-byte start header.
packed=$(sed -n 's/^Packed Size = \([0-9]\+\)$/\1/p' <<<"$listing" | sort -n | tail -1)
stream=$(mktemp "${TMPDIR:-/tmp}/decoder-peer.XXXXXX")
trap 'rm -f "$stream"' EXIT
dd if="$archive" of="$stream" bs=1M iflag=skip_bytes,count_bytes skip=32 count="$packed" status=none

seconds() {  # wall seconds of a command, its output thrown away
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

xz_times=() sz_times=()
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then order="xz 7zz"; else order="7zz xz"; fi
  for way in $order; do
    if [ "$way" = xz ]; then
      t=$(seconds xz -dc --format=raw --lzma2=dict="$dict" "$stream")
      xz_times+=("$t")
    else
      t=$(seconds 7zz t -mmt=1 "$archive")
      sz_times+=("$t")
    fi
    printf 'round %d  %-26s %7.3f s\n' "$r" "$([ "$way" = xz ] && echo "liblzma (xz, raw)" || echo "7zz t -mmt=1")" "$t"
  done
done
xz_median=$(printf '%s\n' "${xz_times[@]}" | median)
sz_median=$(printf '%s\n' "${sz_times[@]}" | median)
awk -v a="$xz_median" -v b="$sz_median" \
  'BEGIN {printf "median: liblzma %.3f s, 7zz %.3f s, liblzma / 7zz %.3f\n", a, b, a / b}'
