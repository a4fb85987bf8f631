#!/usr/bin/env bash
# Channel-list conversion speed: the conversion's time against the time a durable copy of
# the XML it wrote takes (cat into a new file, sync it, mv it over the target, sync the
# folder), both
# measured here in interleaved runs so machine noise moves both sides alike; and the peak
# memory of the conversion against the size of its input. Then where the record list's
# share of the time goes.
set -euo pipefail
build="${QUORVEL_BUILD:?release build folder}"
scratch="${QUORVEL_BENCH_DIR:?scratch folder}"
runs="${QUORVEL_BENCH_RUNS:-5}"
sizes="${QUORVEL_BENCH_RECORDS:-100000 1000000 4000000}"
mkdir -p "$scratch"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
generator="$(find_tool gen_channel_list)"
phases="$(find_tool bench_record_list)"

convert=("$build/quorvel-cli" dvb2xml)

# On a shared machine the processor time (user and system) shows the work apart from the
# waiting for a turn; the ratio is taken from the elapsed times.
printf "%9s %9s %9s %9s %8s %11s %7s  %s\n" records input_MB output_MB convert_s cat_s ratio cpu_s "peak memory"
for records in $sizes; do
  in="$scratch/channels-$records.dvb"
  out="$scratch/channels-$records.xml"
  [ -s "$in" ] || "$generator" "$records" "$in"
  "${convert[@]}" "$in" "$out" >/dev/null   # warms the caches and checks that the conversion works at all
  : > "$scratch/convert.txt"; : > "$scratch/cat.txt"
  for _ in $(seq "$runs"); do
    measure "${convert[@]}" "$in" "$out" >> "$scratch/convert.txt"
    measure "${durable_copy[@]}" "$out" "$scratch/copy.xml" >> "$scratch/cat.txt"
  done
  t_convert=$(cut -d' ' -f1 "$scratch/convert.txt" | median)
  peak_kb=$(cut -d' ' -f2 "$scratch/convert.txt" | median)
  cpu=$(cut -d' ' -f3 "$scratch/convert.txt" | median)
  t_cat=$(cut -d' ' -f1 "$scratch/cat.txt" | median)
  awk -v n="$records" -v c="$t_convert" -v k="$t_cat" -v peak="$peak_kb" -v cpu="$cpu" \
      -v in_bytes="$(stat -c %s "$in")" -v out_bytes="$(stat -c %s "$out")" 'BEGIN {
    printf "%9d %9.1f %9.1f %9.2f %8.2f %9.2f x %7.2f  %.0f MB (%.2f x input)\n",
           n, in_bytes / 1e6, out_bytes / 1e6, c, k, c / (k > 0 ? k : 0.01), cpu, peak / 1024, peak * 1024 / in_bytes }'
  rm -f "$scratch/copy.xml"
done
if [ -x "$phases" ]; then
  echo "record list alone (fill from the file, sort, read back by position):"
  for records in $sizes; do "$phases" "$scratch/channels-$records.dvb"; done
fi
