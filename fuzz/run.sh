#!/usr/bin/env bash
# Builds a fuzz target with clang under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of its own, and runs it.
#   fuzz/run.sh [runs] [more libFuzzer options]     runs: executions, default 1000000
# FUZZ_TARGET chooses the target: app_exception (the exception handler, the default) or
# sevenzip_container (the own 7z reading and decoding).
# FUZZ_BUILD_DIR chooses the build folder (default build-fuzz/); new interesting inputs are kept
# in its corpus/ folder, the committed seeds in fuzz/corpus/ are only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=${1:-1000000}
target=${FUZZ_TARGET:-app_exception}
case "$target" in
  app_exception) max_len=4096 ;;
  sevenzip_container) max_len=65536 ;;
  *) echo "unknown FUZZ_TARGET $target" >&2; exit 2 ;;
esac
shift $(($# > 0 ? 1 : 0))

bash "$root/scripts/install-deps.sh"

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOVA_BUILD_TESTS=OFF -DKOVA_BUILD_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j2 --target "${target}_fuzz"

corpus="$build/corpus/$target"
mkdir -p "$corpus"
# A self-extracting seed from the installed console stub (p7zip-full), made here rather than
# kept in the repository: its first 20,000 bytes, then an archive.
stub=/usr/lib/p7zip/7zCon.sfx
if [ "$target" = sevenzip_container ] && [ -f "$stub" ]; then
  { head -c 20000 "$stub"; cat "$root/fuzz/corpus/$target/solid.7z"; } >"$corpus/sfx-stub-head.exe"
fi
dict=()
if [ -f "$root/fuzz/$target.dict" ]; then dict=(-dict="$root/fuzz/$target.dict"); fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/${target}_fuzz" -runs="$runs" -max_len="$max_len" -print_final_stats=1 \
  "${dict[@]}" "$@" "$corpus" "$root/fuzz/corpus/$target"
