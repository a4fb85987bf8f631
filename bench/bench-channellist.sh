#!/usr/bin/env bash
# Channel-list conversion speed: records per second, and the conversion's time against the
# time cat needs to copy the XML it wrote, both measured here so machine noise cancels. The
# conversion puts its output on the disk before it replaces the old one, so the copy it is
# held against does the same: cat into a new file, sync it, move it over the target, sync
# the folder. The plain cat is shown beside it: the difference is what the sync costs.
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

convert() { "$build/quorvel-cli" dvb2xml "$1" "$2" >/dev/null; }
copy() { cat "$1" > "$2"; }
durable_copy() { cat "$1" > "$2.new" && sync "$2.new" && mv "$2.new" "$2" && sync "$(dirname "$2")"; }

for records in 32767 1000000; do
  in="$scratch/channels-$records.dvb"
  out="$scratch/channels-$records.xml"
  "$generator" "$records" "$in"
  convert "$in" "$out"   # warms the caches and checks that the conversion works at all
  t_convert=$(best_of convert "$in" "$out")
  t_cat=$(best_of copy "$out" "$scratch/copy.xml")
  t_durable=$(best_of durable_copy "$out" "$scratch/copy.xml")
  awk -v n="$records" -v c="$t_convert" -v k="$t_cat" -v d="$t_durable" -v bytes="$(stat -c %s "$out")" 'BEGIN {
    printf "%8d records: %.3f s, %.0f records/s, %.1f MB of XML; cat+sync+mv %.3f s, ratio %.2f; plain cat %.3f s, ratio %.2f\n",
           n, c, n / c, bytes / 1e6, d, c / d, k, c / k }'
  rm -f "$scratch/copy.xml"
done
