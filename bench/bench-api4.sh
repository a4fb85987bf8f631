#!/usr/bin/env bash
# Export speed to api 4: 20,000 channels from a DVB list, against the time cat needs to copy
# the services.xml it wrote, both measured here so machine noise cancels.
set -euo pipefail
build="${QUORVEL_BUILD:?release build folder}"
scratch="${QUORVEL_BENCH_DIR:?scratch folder}"
runs="${QUORVEL_BENCH_RUNS:-5}"
mkdir -p "$scratch"
generator="$build/bench/gen_channel_list"
[ -x "$generator" ] || generator="$build/gen_channel_list"

now() { date +%s.%N; }

# Best (smallest) wall time in seconds of $runs runs of the given command.
best_of() {
  local best="" start end took
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@"
    end=$(now)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  echo "$best"
}

export_api4() { "$build/quorvel-cli" api4 --position 19.2E "$1" "$2" >/dev/null; }
copy() { cat "$1" > "$2"; }

records=20000
in="$scratch/api4-$records.dvb"
out="$scratch/api4-$records"
mkdir -p "$out"
"$generator" "$records" "$in"
export_api4 "$in" "$out"   # warms the caches and checks that the export works at all
t_export=$(best_of export_api4 "$in" "$out")
t_cat=$(best_of copy "$out/services.xml" "$scratch/api4-copy.xml")
awk -v n="$records" -v c="$t_export" -v k="$t_cat" -v bytes="$(stat -c %s "$out/services.xml")" 'BEGIN {
  printf "%8d channels to api 4: %.3f s, %.0f channels/s, %.1f MB of XML; cat copy %.3f s; ratio %.2f\n",
         n, c, n / c, bytes / 1e6, k, c / k }'
rm -f "$scratch/api4-copy.xml"
