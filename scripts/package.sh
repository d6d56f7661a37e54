#!/usr/bin/env bash
# Builds the Debian package of the updater and kova-catalogo: configures and builds the two
# programs (in BUILD_DIR when given, as it is configured; otherwise in build-package/, without
# the tests), then packs them with CPack into OUT (default dist/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/dist}
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ -z "${BUILD_DIR:-}" ]; then options+=(-DKOVA_BUILD_TESTS=OFF); fi
build=${BUILD_DIR:-$root/build-package}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target Ventrelo kova-catalogo
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
ls -l "$out"/*.deb
