#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts what the tests need
# (an X server for the window tests), runs every test with ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# A private X server for the window tests, unless one was given.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # The server writes its display number to -displayfd once it accepts connections; its
    # socket appears earlier, and a test that starts in between cannot connect. Without
    # -noreset the server resets whenever its last client leaves, and refuses the tests that
    # connect during the reset.
    ready=$(mktemp)
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset -displayfd 3 3>"$ready" \
      >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
    rm -f "$ready"
    export DISPLAY=":$n"
    break
  done
fi

# Extra services the tests need are started by scripts/test-services.d/*.sh, each
# sourced here so it can add to pids and export settings for the tests.
if [ -d "$root/scripts/test-services.d" ]; then
  for s in "$root"/scripts/test-services.d/*.sh; do
    [ -e "$s" ] && source "$s"
  done
fi

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
