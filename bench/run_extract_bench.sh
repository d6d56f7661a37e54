#!/usr/bin/env bash
# The extraction benchmark: a made-up suite folder (EXTRACT_MB, default 200 MB) is packed by
# "7zz a" into a 7z archive of about 100 MB, once per kind of archive, which is then unpacked
# in alternating rounds (ROUNDS, default 7) by the update window's InstalaCompactado (every
# file staged and checked, then all renamed into place), its progress handlers bound, and by
# "7zz x" with its default threads. Kinds (BENCH_KINDS, default "chunked nonsolid single"):
#   chunked   7zz a -m0=LZMA2:d=8m:c=16m -mmt=2   several LZMA2 blocks     target 0.90
#   nonsolid  7zz a -ms=off                       a folder per file        target 0.90
#   single    7zz a -mmt=1                        one LZMA2 block          target 1.05
#   default   7zz a (its own defaults)                                     target 1.05
# Prints every round with its peak memory, the medians and the time ratio. Exit status 1 when
# a way fails, the unpacked trees differ or a ratio is above its target. Extra arguments go to
# the benchmark program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target extract_bench >/dev/null

status=0
for kind in ${BENCH_KINDS:-chunked nonsolid single}; do
  case "$kind" in
    chunked) pack="-m0=LZMA2:d=8m:c=16m -mmt=2" target=0.90 ;;
    nonsolid) pack="-ms=off" target=0.90 ;;
    single) pack="-mmt=1" target=1.05 ;;
    default) pack="" target=1.05 ;;
    *) echo "unknown kind $kind" >&2; exit 2 ;;
  esac
  echo "== $kind"
  # No window on screen: the offscreen platform still paints the window the handlers update.
  ATUALIZADOR_HEADLESS=1 "$build/bench/archive/extract_bench" \
    --megabytes "${EXTRACT_MB:-200}" --rounds "${ROUNDS:-7}" --work "${TMPDIR:-/tmp}" \
    --pack "$pack" --target "$target" "$@" || status=1
done
exit $status
