#!/usr/bin/env bash
# A run that finds nothing to update: a catalogue of 500 rows, and a module list of 500 lines,
# against peers in the same run: the catalogue query alone through isql-fb, and
# rsync -a --dry-run over the same files. Prints a table; see docs/PERFORMANCE.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
rows=${ROWS:-500}
rounds=${ROUNDS:-5}
command -v rsync >/dev/null || bash "$root/scripts/install-deps.sh"
cmake --build "$build" -j"$(nproc)" --target Ventrelo kova_standin kova_demo_catalogue >/dev/null
tools="$build/tests/support/helpers"
b=$(mktemp -d /tmp/kova-bench-XXXXXX)
trap 'rm -rf "$b"' EXIT

# Catalogue installation: 500 small files, every one already up to date after a first run.
cat_exe="$b/cat/KOVA_8"; cat_db="$b/cat/dados"
mkdir -p "$cat_exe" "$cat_db/KALDEN" "$b/files"
args=()
for i in $(seq 1 "$rows"); do
  printf 'modulo %d\n' "$i" > "$b/files/Mod$i.dll"
  args+=("$i|Mod$i.dll|Modulo $i|Mod$i|.dll|0|$b/files/Mod$i.dll")
done
cp "$tools/kova_standin" "$b/files/KOVA8.exe"
args+=("0|KOVA8.exe|Principal|KOVA8|.exe|0|$b/files/KOVA8.exe")
"$tools/kova_demo_catalogue" "$cat_db/KALDEN/TABEXE.FDB" "${args[@]}"
cp "$build/src/updater/Ventrelo" "$cat_exe/"
printf '[KOVA]\nCaminho_Base_Dados=%s/\n' "$cat_db" > "$cat_exe/KOVA.INI"

# Mirror installation: 500 lines, 500 archives in the share, all already copied.
mir_exe="$b/mir/KOVA_8"; share="$b/mir/dados"
mkdir -p "$mir_exe" "$share/KALDEN"
: > "$share/KALDEN/MODULOS.DAT"
for i in $(seq 1 "$rows"); do
  printf '%-21s%s\r\n' "Lib$i.dll" "Biblioteca $i" >> "$share/KALDEN/MODULOS.DAT"
  printf 'biblioteca %d\n' "$i" > "$share/LIB$i.DLL"
done
cp "$tools/kova_standin" "$mir_exe/KOVA8.exe"
cp "$build/src/updater/Ventrelo" "$mir_exe/"
printf '[KOVA]\nCaminho_Base_Dados=%s/\n' "$share" > "$mir_exe/KOVA.INI"

export ATUALIZADOR_HEADLESS=1 STANDIN_LOG=/dev/null
(cd "$cat_exe" && ./Ventrelo) 2>/dev/null
(cd "$mir_exe" && ./Ventrelo) 2>/dev/null
[ "$(ls "$cat_exe" | wc -l)" -ge "$rows" ] || { echo "catalogue first run did not fetch" >&2; exit 1; }
[ "$(ls "$mir_exe" | wc -l)" -ge "$rows" ] || { echo "mirror first run did not copy" >&2; exit 1; }

query="SELECT CODIGO, ARQUIVO, DESCRICAO, NOMEARQSALVO, EXTARQSALVO, COALESCE(VERSAO, '0') AS VERSAO FROM ATUALIZACAO WHERE (TRIM(LOWER(COALESCE(ARQUIVO, ''))) NOT LIKE 'beta%') ORDER BY ARQUIVO;"
seconds() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo "scale=4; ($e - $s) / 1000000000" | bc; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# The updater waits 2 s on its start timer before the run: that fixed wait is subtracted.
declare -a t_cat t_isql t_mir t_rsync
for _ in $(seq 1 "$rounds"); do
  t_cat+=("$(echo "$(seconds bash -c "cd '$cat_exe' && ./Ventrelo") - 2" | bc)")
  t_isql+=("$(seconds bash -c "echo \"$query\" | isql-fb -q -user DBUKOVA8 '$cat_db/KALDEN/TABEXE.FDB'")")
  t_mir+=("$(echo "$(seconds bash -c "cd '$mir_exe' && ./Ventrelo") - 2" | bc)")
  t_rsync+=("$(seconds rsync -a --dry-run "$share/" "$mir_exe/")")
done
m_cat=$(printf '%s\n' "${t_cat[@]}" | median); m_isql=$(printf '%s\n' "${t_isql[@]}" | median)
m_mir=$(printf '%s\n' "${t_mir[@]}" | median); m_rsync=$(printf '%s\n' "${t_rsync[@]}" | median)
echo "rows: $rows, rounds: $rounds (median seconds; the updater's fixed 2 s start wait subtracted)"
printf '%-44s %8s\n' "catalogue run, nothing to fetch (Ventrelo)" "$m_cat"
printf '%-44s %8s\n' "peer: the catalogue query alone (isql-fb)" "$m_isql"
printf '%-44s %8s\n' "mirror run, nothing to copy (Ventrelo)" "$m_mir"
printf '%-44s %8s\n' "peer: rsync -a --dry-run" "$m_rsync"
