#!/usr/bin/env bash
# Export speed to api 4: 20,000 channels from a DVB list, against a durable copy of the
# services.xml it wrote, in interleaved runs so machine noise moves both sides alike.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${QUORVEL_BUILD:?release build folder}"
scratch="${QUORVEL_BENCH_DIR:?scratch folder}"
runs="${QUORVEL_BENCH_RUNS:-5}"
mkdir -p "$scratch"
source "$here/common.sh"
generator="$(find_tool gen_channel_list)"

records=20000
in="$scratch/api4-$records.dvb"
out="$scratch/api4-$records"
mkdir -p "$out"
export_api4=("$build/quorvel-cli" api4 --position 19.2E "$in" "$out")
"$generator" "$records" "$in"
"${export_api4[@]}" >/dev/null   # warms the caches and checks that the export works at all
: > "$scratch/api4.txt"; : > "$scratch/api4-copy.txt"
for _ in $(seq "$runs"); do
  measure "${export_api4[@]}" >> "$scratch/api4.txt"
  measure "${durable_copy[@]}" "$out/services.xml" "$scratch/api4-copy.xml" >> "$scratch/api4-copy.txt"
done
t_export=$(cut -d' ' -f1 "$scratch/api4.txt" | median)
peak=$(cut -d' ' -f2 "$scratch/api4.txt" | median)
t_copy=$(cut -d' ' -f1 "$scratch/api4-copy.txt" | median)
awk -v n="$records" -v c="$t_export" -v k="$t_copy" -v peak="$peak" -v bytes="$(stat -c %s "$out/services.xml")" 'BEGIN {
  printf "%8d channels to api 4: %.3f s, %.1f MB of XML; durable copy %.3f s; ratio %.2f x; peak memory %.0f MB\n",
         n, c, bytes / 1e6, k, c / (k > 0 ? k : 0.01), peak / 1024 }'
rm -f "$scratch/api4-copy.xml"
