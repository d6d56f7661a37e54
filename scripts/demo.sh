#!/usr/bin/env bash
# Lays out a demo installation in a temporary folder and runs the updater there:
# the program copied in, a KOVA.INI and the folders it names. Prints what happened.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Ventrelo

demo=$(mktemp -d /tmp/kova-demo-XXXXXX)
exe="$demo/Varnholt/KOVA_8"
share="$demo/servidor/Varnholt/KOVA_8"
mkdir -p "$exe" "$share/Dados" "$share/KALDEN"
cp "$build/src/updater/Ventrelo" "$exe/"
cat > "$exe/KOVA.INI" <<INI
[KOVA]
Ano=$(date +%Y)
Servidor=
SO_Servidor=LINUX
Caminho_Base_Dados=$share/Dados/
Diretorio_Servidor=$share/Dados/
TERMINAL_SERVICES=N
SHELL_MODULO=
INI

echo "Demo installation: $demo"
echo "  executable folder: $exe"
echo "  server folders:    $share"
echo "Running the updater (headless)..."
before=$(cd "$exe" && find . -type f -printf '%p %s %TY-%Tm-%Td %TH:%TM:%.2TS\n' | sort)
set +e
( cd "$exe" && ATUALIZADOR_HEADLESS=1 ./Ventrelo demo-argument ) 2> "$demo/stderr.txt"
status=$?
set -e
after=$(cd "$exe" && find . -type f -printf '%p %s %TY-%Tm-%Td %TH:%TM:%.2TS\n' | sort)
echo "Exit status: $status"
if [ -s "$demo/stderr.txt" ]; then
  echo "Messages shown:"
  sed 's/^/  /' "$demo/stderr.txt"
else
  echo "Messages shown: none"
fi
echo "Changes in the executable folder:"
diff <(echo "$before") <(echo "$after") | sed -n 's/^[<>] /  &/p' || true
[ "$before" = "$after" ] && echo "  none"
exit 0
