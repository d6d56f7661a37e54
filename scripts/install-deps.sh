#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, and nothing else.
# Packages already present are left alone; apt-get update runs once, only when something is missing.
set -euo pipefail

packages=(
  # toolchain and tests
  build-essential cmake pkg-config libgtest-dev googletest
  # application, window, message boxes
  qt6-base-dev
  # update database: client, OO API headers, embedded engine, server for server-mode tests, isql-fb
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  # 7z archives (libarchive; liblzma for decoding on several threads)
  libarchive-dev liblzma-dev
  # finding and raising module windows
  libxcb1-dev libxcb-ewmh-dev
  # fixtures and peers: real archives, self-extracting stub, X server for window tests
  7zip p7zip-full xvfb xauth
  # a real Windows program with a version resource, for the version reader
  win32-loader
  # benchmark peers and tools
  rsync bc
  # fuzzing (libFuzzer runtime for clang)
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# The server package asks for a SYSDBA password; the tests set their own, so skip the question.
echo "firebird3.0-server shared/firebird/enabled boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
