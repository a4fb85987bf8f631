#!/usr/bin/env bash
# Speed and memory of VDR's channels.conf through the channel model: (a) a channels.conf of
# 1,000,000 channels in groups of 250 (QUORVEL_BENCH_VDR_CHANNELS for another size) to api 4,
# and (b) the api 4 files of (a) back to a channels.conf. Each is held against a durable copy
# of every file it wrote (cat into a new file, sync it, mv it over the target, sync the
# folder), in interleaved runs so machine noise moves both sides alike: medians, the ratio,
# the conversion's processor time, its peak memory (GNU time's maximum resident set) and that
# memory as a multiple of the input's size.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${QUORVEL_BUILD:?release build folder}"
data="${QUORVEL_BENCH_DIR:?scratch folder}/vdr"
runs="${QUORVEL_BENCH_RUNS:-5}"
channels="${QUORVEL_BENCH_VDR_CHANNELS:-1000000}"
cli="$build/quorvel-cli"
scratch="$data"
source "$here/common.sh"
mkdir -p "$data"

# The input, made once.
conf="$data/channels-$channels.conf"
[ -s "$conf" ] || "$(find_tool gen_vdr_channels)" "$channels" "$conf"

bytes_of() { local total=0 f; for f in "$@"; do total=$((total + $(stat -c %s "$f"))); done; echo "$total"; }

# compare LABEL INPUTS OUTPUTS COMMAND...: INPUTS and OUTPUTS name arrays of files. The
# conversion runs once untimed first, which warms the caches and shows that it works at
# all; a failure is printed in the row's place and the other workloads go on.
compare() {
  local label="$1"; local -n inputs_ref="$2" outputs_ref="$3"; shift 3
  local -a pairs=()
  local file n=0
  for file in "${outputs_ref[@]}"; do pairs+=("$file" "$data/copy-$((n++))"); done
  if ! "$@" > "$data/first-run.txt" 2>&1; then
    printf "%-40s failed: %s\n" "$label" "$(tr '\n' ' ' < "$data/first-run.txt")"
    return 0
  fi
  for file in "${outputs_ref[@]}"; do
    [ -f "$file" ] || { printf "%-40s wrote no %s\n" "$label" "$file"; return 0; }
  done
  : > "$data/convert.txt"; : > "$data/copy.txt"
  for _ in $(seq "$runs"); do
    measure "$@" >> "$data/convert.txt"
    measure "${durable_copy[@]}" "${pairs[@]}" >> "$data/copy.txt"
  done
  local t cpu peak t_copy
  t=$(cut -d' ' -f1 "$data/convert.txt" | median)
  peak=$(cut -d' ' -f2 "$data/convert.txt" | median)
  cpu=$(cut -d' ' -f3 "$data/convert.txt" | median)
  t_copy=$(cut -d' ' -f1 "$data/copy.txt" | median)
  awk -v label="$label" -v t="$t" -v c="$t_copy" -v cpu="$cpu" -v peak="$peak" \
      -v in_bytes="$(bytes_of "${inputs_ref[@]}")" -v out_bytes="$(bytes_of "${outputs_ref[@]}")" 'BEGIN {
    peak_mb = peak * 1024 / 1e6
    printf "%-40s %8.1f %9.1f %8.3f %8.3f %7.2f x %7.2f %8.0f MB %7.2f x\n",
           label, in_bytes / 1e6, out_bytes / 1e6, t, c, t / (c > 0 ? c : 0.01), cpu, peak_mb, peak_mb / (in_bytes / 1e6) }'
  for ((n = 1; n < ${#pairs[@]}; n += 2)); do rm -f "${pairs[n]}"; done
}

echo "$runs runs each; megabytes of 10^6 bytes; goal: within 3 x the copy, peak memory within 2 x the input"
printf "%-40s %8s %9s %8s %8s %9s %7s %11s %9s\n" work input_MB output_MB time_s copy_s ratio cpu_s "peak memory" "of input"

out_a="$data/out-a"; mkdir -p "$out_a"
inputs=("$conf"); outputs=("$out_a/services.xml" "$out_a/ubouquets.xml")
compare "(a) $channels ch, channels.conf to api 4" inputs outputs \
  "$cli" convert --to api4 "$conf" "$out_a"

out_b="$data/out-b"; mkdir -p "$out_b"
if [ -s "$out_a/services.xml" ] && [ -s "$out_a/ubouquets.xml" ]; then
  inputs=("$out_a/services.xml" "$out_a/ubouquets.xml"); outputs=("$out_b/channels.conf")
  compare "(b) the api 4 files of (a) to VDR" inputs outputs \
    "$cli" convert --to vdr --bouquets "$out_a/ubouquets.xml" "$out_a/services.xml" "$out_b"
else
  printf "%-40s failed: (a) wrote no api 4 files\n" "(b) the api 4 files of (a) to VDR"
fi
