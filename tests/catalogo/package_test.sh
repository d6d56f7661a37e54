#!/usr/bin/env bash
# The Debian package as CPack makes it from an already built tree (nothing is rebuilt):
# unpacked with dpkg -x into a scratch root, its kova-catalogo makes a catalogue and its
# updater, started headless from the root, fetches from it and starts the module.
# Usage: package_test.sh BUILD_DIR STANDIN_PROGRAM
set -euo pipefail
build=$1
standin=$2
scratch=$(mktemp -d /tmp/kova-package-test-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
deb=$(ls "$scratch"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $(basename "$deb")"
echo "depends: $depends"
for p in libqt6core6 libfbclient2 libarchive13 firebird3.0-server-core; do
  case "$depends" in *"$p"*) ;; *) echo "the package does not depend on $p" >&2; exit 1 ;; esac
done
dpkg -x "$deb" "$scratch/root"
tool=$scratch/root/usr/bin/kova-catalogo
updater_dir=$scratch/root/usr/lib/kova
[ -x "$tool" ] && [ -x "$updater_dir/Ventrelo" ] || { echo "programs missing from the package" >&2; exit 1; }
[ "$(find "$scratch/root" -type f | wc -l)" -eq 2 ] || { find "$scratch/root" -type f >&2; exit 1; }

"$tool" --help | grep -q '^uso: kova-catalogo criar BASE'

mkdir -p "$scratch/dados/KALDEN"
cp "$standin" "$scratch/KOVA8.exe"
"$tool" criar "$scratch/dados/KALDEN/TABEXE.FDB"
"$tool" publicar "$scratch/dados/KALDEN/TABEXE.FDB" "$scratch/KOVA8.exe" --versao 0
printf '[KOVA]\nCaminho_Base_Dados=%s/dados/\n' "$scratch" >"$updater_dir/KOVA.INI"

status=0
(cd "$updater_dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ATUALIZADOR_HEADLESS=1 \
  STANDIN_LOG="$scratch/standin.log" ./Ventrelo primeiro) 2>"$scratch/stderr.txt" || status=$?
if [ "$status" -ne 0 ] || [ -s "$scratch/stderr.txt" ]; then
  echo "the packaged updater exited $status:" >&2
  cat "$scratch/stderr.txt" >&2
  exit 1
fi
cmp "$standin" "$updater_dir/KOVA8.exe"
grep -q '"argv":\["KOVA8.exe","primeiro"\]\|KOVA8.exe.*primeiro' "$scratch/standin.log" || {
  echo "the module was not started:" >&2
  cat "$scratch/standin.log" >&2
  exit 1
}
echo "ok: packaged kova-catalogo and Ventrelo ran from $scratch/root"
