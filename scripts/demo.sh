#!/usr/bin/env bash
# Lays out a demo installation in a temporary folder and runs the updater there: an empty
# executable folder with the program and a KOVA.INI, and an update database (TABEXE.FDB) whose
# catalogue holds a few modules, some packed in 7z archives, published with kova-catalogo. The
# updater fetches and unpacks them (with its window under an X server when there is one, headless otherwise), then starts
# the demo main module with its own arguments. Prints what happened and what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Ventrelo kova-catalogo kova_standin kova_demo_catalogue

tools="$build/tests/support/helpers"
demo=$(mktemp -d /tmp/kova-demo-XXXXXX)
exe="$demo/Varnholt/KOVA_8"
dados="$demo/servidor/dados"
work="$demo/pacotes"
mkdir -p "$exe" "$dados/KALDEN" "$work"
cp "$build/src/updater/Ventrelo" "$exe/"
cat > "$exe/KOVA.INI" <<INI
[KOVA]
Ano=$(date +%Y)
Servidor=
Caminho_Base_Dados=$dados/
TERMINAL_SERVICES=N
INI

# The catalogue: the main module (a stand-in that notes how it was started, without a version
# resource), two module programs packed in 7z archives by the tool, and a plain library.
# kova_demo_catalogue --pe writes a program file that carries the version given.
catalogo="$build/src/catalogo/kova-catalogo"
db="$dados/KALDEN/TABEXE.FDB"
cp "$tools/kova_standin" "$work/KOVA8.exe"
"$tools/kova_demo_catalogue" --pe 8.1.0.5 "$work/Contabil8.exe"
"$tools/kova_demo_catalogue" --pe 8.2.0.1 "$work/Compras8.exe"
# A few megabytes after the program's headers, so the unpacking shows on the progress bar.
head -c 3000000 /dev/urandom >> "$work/Contabil8.exe"
echo "biblioteca de demonstração" > "$work/kovalib.dll"
"$catalogo" criar "$db"
"$catalogo" publicar "$db" "$work/KOVA8.exe" --versao 0 --descricao "Módulo Principal"
"$catalogo" publicar "$db" "$work/Contabil8.exe" --compactar --descricao "Contabilidade Pública"
"$catalogo" publicar "$db" "$work/Compras8.exe" --compactar --descricao "Compras e Licitações"
"$catalogo" publicar "$db" "$work/kovalib.dll" --descricao "Biblioteca comum"
"$catalogo" verificar "$db"
echo "What a run in the executable folder will do (kova-catalogo plano):"
"$catalogo" plano "$exe" | sed 's/^/  /'

echo "Demo installation: $demo"
echo "  executable folder: $exe"
echo "  update database:   $dados/KALDEN/TABEXE.FDB (catalogue of 4 files)"
listing() { (cd "$exe" && find . -maxdepth 1 -type f ! -name '.kova-update.lock' -printf '%f %s bytes\n' | sort); }
before=$(listing)

run() {
  local display_env=()
  if [ -n "${DISPLAY:-}" ]; then
    echo "Running the updater with its window on $DISPLAY..."
  else
    echo "Running the updater headless..."
    display_env=(ATUALIZADOR_HEADLESS=1)
  fi
  set +e
  (cd "$exe" && env "${display_env[@]}" STANDIN_LOG="$demo/modulo.log" ./Ventrelo argumento1 "argumento 2") 2> "$demo/stderr.txt"
  status=$?
  set -e
  echo "Exit status: $status"
  if [ -s "$demo/stderr.txt" ]; then echo "Messages shown:"; sed 's/^/  /' "$demo/stderr.txt"; else echo "Messages shown: none"; fi
}

run
after=$(listing)
echo "Changes in the executable folder:"
diff <(echo "$before") <(echo "$after") | sed -n 's/^> /  added: /p; s/^< /  removed: /p' || true
sleep 0.5
echo "Modules started (from the demo module's own notes):"
if [ -s "$demo/modulo.log" ]; then sed 's/^/  /' "$demo/modulo.log"; else echo "  none"; fi

echo "Second run (nothing to update, the module is started again):"
run
# The run's record grows at every run; every other file stays as it was.
[ "$(listing | grep -v '^\.kova-update\.log')" = "$(echo "$after" | grep -v '^\.kova-update\.log')" ] &&
  echo "  the executable folder did not change (but for the run's record)"
exit 0
