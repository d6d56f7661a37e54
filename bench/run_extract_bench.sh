#!/usr/bin/env bash
# The extraction benchmark: a made-up suite folder (EXTRACT_MB, default 200 MB) is packed by
# "7zz a" with its default settings into a 7z archive of about 100 MB, which is then unpacked
# in alternating rounds (ROUNDS, default 7) by the update window's InstalaCompactado (every
# file staged and checked, then all renamed into place), its progress handlers bound, and by
# "7zz x". Prints every round, the medians and the time ratio (target: at most 1.05). Exit status 1 when a way fails, the unpacked trees differ or the
# ratio is above the target. Extra arguments go to the benchmark program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target extract_bench >/dev/null

# No window on screen: the offscreen platform still paints the window the handlers update.
ATUALIZADOR_HEADLESS=1 "$build/bench/archive/extract_bench" \
  --megabytes "${EXTRACT_MB:-200}" --rounds "${ROUNDS:-7}" --work "${TMPDIR:-/tmp}" "$@"
