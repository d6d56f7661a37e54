#!/usr/bin/env bash
# The blob benchmark: one catalogue row storing a large file (200 MB unless BLOB_MB says
# otherwise) is saved to a file by the data layer (blob_bench save) and by a bare C client
# reading 64 KB segments (blob_peer), in alternating rounds, both through the same embedded
# engine root; `cp` (and a flush) of the same bytes gives the scale. Prints the median wall
# time and the peak memory of each and the layer/peer time ratio (target: at most 1.15).
# Exit status 1 when the outputs differ or the ratio is above the target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
size_mb=${BLOB_MB:-200}
rounds=${ROUNDS:-5}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target blob_bench blob_peer >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kova-blob-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
bench="$build/bench/blob_bench"
peer="$build/bench/blob_peer"

"$bench" create "$work/BENCH.FDB" "$size_mb"
# The peer runs in the engine configuration the layer gives itself.
FIREBIRD=$("$bench" root)
export FIREBIRD

now() { echo "${EPOCHREALTIME/,/.}"; }
declare -a t_layer t_peer t_cp
m_layer=0 m_peer=0

run() {  # run <seconds array> <peak variable> <command...>; prints nothing
  local -n times=$1
  local -n peak=$2
  shift 2
  local start end out kb
  start=$(now)
  out=$("$@")
  end=$(now)
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
  kb=$(sed -n 's/^peak_kb=//p' <<<"$out")
  [ -n "$kb" ] && [ "$kb" -gt "$peak" ] && peak=$kb
  return 0
}

cat "$work/BENCH.FDB" >/dev/null  # both sides start from a warm page cache
for r in $(seq "$rounds"); do
  rm -f "$work"/*.bin
  if [ $((r % 2)) -eq 1 ]; then
    run t_peer m_peer "$peer" "$work/BENCH.FDB" "$work/peer.bin"
    run t_layer m_layer "$bench" save "$work/BENCH.FDB" "$work/layer.bin"
  else
    run t_layer m_layer "$bench" save "$work/BENCH.FDB" "$work/layer.bin"
    run t_peer m_peer "$peer" "$work/BENCH.FDB" "$work/peer.bin"
  fi
  cmp -s "$work/peer.bin" "$work/layer.bin" || { echo "outputs differ" >&2; exit 1; }
  none=0
  run t_cp none sh -c 'cp "$1" "$2" && sync "$2"' sh "$work/peer.bin" "$work/cp.bin"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ml=$(median "${t_layer[@]}")
mp=$(median "${t_peer[@]}")
mc=$(median "${t_cp[@]}")
ratio=$(awk -v a="$ml" -v b="$mp" 'BEGIN { printf "%.3f", a / b }')
bytes=$(stat -c %s "$work/peer.bin")

printf 'blob: %d bytes, %d rounds, engine root %s\n' "$bytes" "$rounds" "$FIREBIRD"
printf '%-28s %10s %14s\n' "" "median s" "peak memory"
printf '%-28s %10.3f %11d KB\n' "data layer (blob_bench)" "$ml" "$m_layer"
printf '%-28s %10.3f %11d KB\n' "C client (blob_peer)" "$mp" "$m_peer"
printf '%-28s %10.3f %14s\n' "cp + sync" "$mc" "-"
printf 'layer / peer time: %.3f (target <= 1.15)\n' "$ratio"
echo "all rounds: layer ${t_layer[*]} | peer ${t_peer[*]} | cp ${t_cp[*]}"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.15) }'
