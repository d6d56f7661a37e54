#!/usr/bin/env bash
# Builds the exception-handler fuzz target with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own, and runs it.
#   fuzz/run.sh [runs] [more libFuzzer options]     runs: executions, default 1000000
# FUZZ_BUILD_DIR chooses the build folder (default build-fuzz/); new interesting inputs are kept
# in its corpus/ folder, the committed seeds in fuzz/corpus/ are only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=${1:-1000000}
shift $(($# > 0 ? 1 : 0))

bash "$root/scripts/install-deps.sh"

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOVA_BUILD_TESTS=OFF -DKOVA_BUILD_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j2 --target app_exception_fuzz

corpus="$build/corpus/app_exception"
mkdir -p "$corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/app_exception_fuzz" -runs="$runs" -max_len=4096 -print_final_stats=1 \
  -dict="$root/fuzz/app_exception.dict" "$@" "$corpus" "$root/fuzz/corpus/app_exception"
