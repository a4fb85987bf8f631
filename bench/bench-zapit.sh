#!/usr/bin/env bash
# Speed and memory of the conversions through the channel-list model: (a) 1,000,000
# channels from a DVB list to api 4, (b) 60,000 channels with 20,000 bouquet entries from
# an old-layout services.xml and bouquets.xml to api 4, (c) the api 4 files of (b) to the
# new layout. Each is held against a durable copy of every file it wrote (cat into a new
# file, sync it, mv it over the target, sync the folder), in interleaved runs so machine
# noise moves both sides alike: medians, the ratio, the conversion's processor time, its
# peak memory (GNU time's maximum resident set) and that memory as a multiple of the
# input's size. With convert, also (d) the DVB list of (a) to enigma2 (lamedb and lamedb5)
# and (e) a lamedb of as many services to api 4, (f) with a userbouquet of as many entries as (b).
#
# Usage: bench-zapit.sh [convert|api4]. The subcommand measured: convert (convert --to
# api4, convert --to new) or api4, the export's own name, which has no (c). Without one,
# convert where the program has it, else api4.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${QUORVEL_BUILD:?release build folder}"
data="${QUORVEL_BENCH_DIR:?scratch folder}/zapit"
runs="${QUORVEL_BENCH_RUNS:-5}"
records="${QUORVEL_BENCH_RECORDS:-1000000}"
channels="${QUORVEL_BENCH_CHANNELS:-60000}"
entries="${QUORVEL_BENCH_ENTRIES:-20000}"
cli="$build/quorvel-cli"
scratch="$data"
source "$here/common.sh"
mkdir -p "$data"

subcommand="${1:-${QUORVEL_ZAPIT_COMMAND:-}}"
if [ -z "$subcommand" ]; then
  # The list of subcommands in the help, since an unknown one's --help still succeeds.
  if "$cli" --help | grep -q '^ *convert '; then subcommand=convert; else subcommand=api4; fi
fi
case "$subcommand" in
  convert) to_api4=(convert --to api4) ;;
  api4) to_api4=(api4) ;;
  *) echo "usage: bench-zapit.sh [convert|api4]" >&2; exit 2 ;;
esac

# The inputs, made once.
list="$data/channels-$records.dvb"
[ -s "$list" ] || "$(find_tool gen_channel_list)" "$records" "$list"
lamedb_dir="$data/lamedb-$records"
[ -s "$lamedb_dir/lamedb" ] || { mkdir -p "$lamedb_dir" && "$(find_tool gen_lamedb)" "$records" "$lamedb_dir/lamedb"; }
bouquets_dir="$data/lamedb-$records-$entries"
[ -s "$bouquets_dir/userbouquet.bench.tv" ] || { mkdir -p "$bouquets_dir" &&
  "$(find_tool gen_lamedb)" "$records" "$bouquets_dir/lamedb" "$entries"; }
old="$data/old-$channels-$entries"
[ -s "$old/bouquets_old.xml" ] || { mkdir -p "$old" && "$(find_tool gen_zapit_files)" "$old" "$channels" "$entries"; }

bytes_of() { local total=0 f; for f in "$@"; do total=$((total + $(stat -c %s "$f"))); done; echo "$total"; }

# compare LABEL INPUTS OUTPUTS COMMAND...: INPUTS and OUTPUTS name arrays of files. The
# conversion runs once untimed first, which warms the caches and shows that it works at
# all; a failure is printed in the row's place and the other workloads go on.
compare() {
  local label="$1"; local -n inputs_ref="$2" outputs_ref="$3"; shift 3
  local -a pairs=()
  local file n=0
  for file in "${outputs_ref[@]}"; do pairs+=("$file" "$data/copy-$((n++)).xml"); done
  if ! "$@" > "$data/first-run.txt" 2>&1; then
    printf "%-44s failed: %s\n" "$label" "$(tr '\n' ' ' < "$data/first-run.txt")"
    return 0
  fi
  for file in "${outputs_ref[@]}"; do
    [ -f "$file" ] || { printf "%-44s wrote no %s\n" "$label" "$file"; return 0; }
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
    printf "%-44s %8.1f %9.1f %8.3f %8.3f %7.2f x %7.2f %8.0f MB %7.2f x\n",
           label, in_bytes / 1e6, out_bytes / 1e6, t, c, t / (c > 0 ? c : 0.01), cpu, peak_mb, peak_mb / (in_bytes / 1e6) }'
  for ((n = 1; n < ${#pairs[@]}; n += 2)); do rm -f "${pairs[n]}"; done
}

# What the program holds before it reads anything (its libraries), part of every peak.
idle_peak=$(measure "$cli" --version | cut -d' ' -f2)
echo "subcommand: $subcommand; $runs runs each; megabytes of 10^6 bytes;" \
     "the program's own peak, converting nothing: $(awk -v k="$idle_peak" 'BEGIN { printf "%.0f", k * 1024 / 1e6 }') MB"
printf "%-44s %8s %9s %8s %8s %9s %7s %11s %9s\n" work input_MB output_MB time_s copy_s ratio cpu_s "peak memory" "of input"

out_a="$data/out-a"; mkdir -p "$out_a"
inputs=("$list"); outputs=("$out_a/services.xml")
compare "(a) $records ch, DVB list to api 4" inputs outputs \
  "$cli" "${to_api4[@]}" --position 19.2E "$list" "$out_a"

out_b="$data/out-b"; mkdir -p "$out_b"
inputs=("$old/services_old.xml" "$old/bouquets_old.xml"); outputs=("$out_b/services.xml" "$out_b/ubouquets.xml")
compare "(b) $channels ch + $entries bq, old to api 4" inputs outputs \
  "$cli" "${to_api4[@]}" --position 19.2E --bouquets "$old/bouquets_old.xml" "$old/services_old.xml" "$out_b"

if [ "$subcommand" = convert ]; then
  out_c="$data/out-c"; mkdir -p "$out_c"
  if [ -s "$out_b/services.xml" ] && [ -s "$out_b/ubouquets.xml" ]; then
    inputs=("$out_b/services.xml" "$out_b/ubouquets.xml"); outputs=("$out_c/services.xml" "$out_c/bouquets.xml")
    compare "(c) the api 4 files of (b) to new" inputs outputs \
      "$cli" convert --to new --bouquets "$out_b/ubouquets.xml" "$out_b/services.xml" "$out_c"
  else
    printf "%-44s failed: (b) wrote no api 4 files\n" "(c) the api 4 files of (b) to new"
  fi
else
  echo "(c) api 4 to the new layout: only with convert"
fi

if [ "$subcommand" = convert ]; then
  out_d="$data/out-d"; mkdir -p "$out_d"
  inputs=("$list"); outputs=("$out_d/lamedb" "$out_d/lamedb5")
  compare "(d) $records ch, DVB list to enigma2" inputs outputs \
    "$cli" convert --to enigma2 --position 19.2E "$list" "$out_d"

  out_e="$data/out-e"; mkdir -p "$out_e"
  inputs=("$lamedb_dir/lamedb"); outputs=("$out_e/services.xml")
  compare "(e) $records services, lamedb to api 4" inputs outputs \
    "$cli" convert --to api4 "$lamedb_dir/lamedb" "$out_e"

  out_f="$data/out-f"; mkdir -p "$out_f"
  inputs=("$bouquets_dir/lamedb" "$bouquets_dir/bouquets.tv" "$bouquets_dir/userbouquet.bench.tv")
  outputs=("$out_f/services.xml" "$out_f/ubouquets.xml")
  compare "(f) (e) with a $entries-entry userbouquet" inputs outputs \
    "$cli" convert --to api4 "$bouquets_dir" "$out_f"
fi
