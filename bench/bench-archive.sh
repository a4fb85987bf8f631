#!/usr/bin/env bash
# Speed and memory of a settings pack as the input: a zip of an enigma2 settings folder (a
# lamedb of 1,000,000 services with a 20,000-entry userbouquet; QUORVEL_BENCH_ARCHIVE_RECORDS
# services make a zip of another size) to api 4, against what the same work costs without
# Quorvel: reading the zip's members with `unzip -p` plus a durable copy of every file the
# conversion wrote (cat into a new file, sync it, mv it over the target, sync the folder), in
# interleaved runs so machine noise moves both sides alike. Also the same folder unpacked,
# which shows what the pack itself costs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${QUORVEL_BUILD:?release build folder}"
data="${QUORVEL_BENCH_DIR:?scratch folder}/archive"
runs="${QUORVEL_BENCH_RUNS:-5}"
records="${QUORVEL_BENCH_ARCHIVE_RECORDS:-1000000}"
entries="${QUORVEL_BENCH_ENTRIES:-20000}"
cli="$build/quorvel-cli"
scratch="$data"
source "$here/common.sh"
mkdir -p "$data"

# The folder and its zip, made once.
folder="$data/settings-$records/etc/enigma2"
pack="$data/settings-$records.zip"
[ -s "$folder/userbouquet.bench.tv" ] || { mkdir -p "$folder" &&
  "$(find_tool gen_lamedb)" "$records" "$folder/lamedb" "$entries"; }
[ -s "$pack" ] || (cd "$data/settings-$records" && zip -qr "$pack.tmp" etc && mv "$pack.tmp" "$pack")

out="$data/out"; mkdir -p "$out"
outputs=("$out/services.xml" "$out/ubouquets.xml")
# The work the conversion cannot avoid: the members read out of the zip, the outputs made durable.
unzip_and_copy=(sh -c 'unzip -p "$1" > /dev/null && shift && while [ $# -ge 2 ]; do
  cat "$1" > "$2.tmp" && sync "$2.tmp" && mv "$2.tmp" "$2" && sync "$(dirname "$2")" || exit 1; shift 2
done' unzip_and_copy)

"$cli" convert --to api4 "$pack" "$out" > "$data/first-run.txt" 2>&1 ||
  { echo "zip to api 4 failed: $(tr '\n' ' ' < "$data/first-run.txt")"; exit 0; }
pairs=()
n=0
for file in "${outputs[@]}"; do pairs+=("$file" "$data/copy-$((n++)).xml"); done

: > "$data/zip.txt"; : > "$data/folder.txt"; : > "$data/baseline.txt"
for _ in $(seq "$runs"); do
  measure "$cli" convert --to api4 "$pack" "$out" >> "$data/zip.txt"
  measure "${unzip_and_copy[@]}" "$pack" "${pairs[@]}" >> "$data/baseline.txt"
  measure "$cli" convert --to api4 "$folder" "$out" >> "$data/folder.txt"
done
for ((n = 1; n < ${#pairs[@]}; n += 2)); do rm -f "${pairs[n]}"; done

size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1e6 }'; }
unpacked=$(du -sb "$data/settings-$records" | cut -f1)
echo "zip $(size_mb "$pack") MB of $(awk -v b="$unpacked" 'BEGIN { printf "%.1f", b / 1e6 }') MB unpacked;" \
     "$runs runs each; megabytes of 10^6 bytes"
printf "%-40s %8s %8s %8s %11s\n" work time_s ratio cpu_s "peak memory"
baseline=$(cut -d' ' -f1 "$data/baseline.txt" | median)
for row in "zip.txt:the zip to api 4" "folder.txt:the folder to api 4" "baseline.txt:unzip -p + durable copy"; do
  file="$data/${row%%:*}"
  awk -v label="${row#*:}" -v t="$(cut -d' ' -f1 "$file" | median)" -v b="$baseline" \
      -v cpu="$(cut -d' ' -f3 "$file" | median)" -v peak="$(cut -d' ' -f2 "$file" | median)" 'BEGIN {
    printf "%-40s %8.3f %7.2f x %8.2f %8.0f MB\n", label, t, t / (b > 0 ? b : 0.01), cpu, peak * 1024 / 1e6 }'
done
