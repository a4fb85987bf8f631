#!/usr/bin/env bash
# Revision conversion speed: services.xml old to new at three sizes, the other three
# conversions at the middle size, and the tsid update of 20,000 bouquets channels against
# 20,000 services channels, with plain names and with names that hold the words of the
# lookup key. Quorvel syncs each output before it replaces the old file, so each is held
# against a copy of the bytes it wrote that does the same durable work (cat into a new
# file, sync it, mv it over the target, sync the folder), in interleaved runs so machine
# noise moves both sides alike: medians, the ratio, the conversion's peak memory, and the
# plain cat beside it for what the sync costs. Then the tsid update against the
# file-order scan it replaces, on a smaller pair, for the time and for the bytes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${QUORVEL_BUILD:?release build folder}"
data="${QUORVEL_BENCH_DIR:?scratch folder}/revision"
runs="${QUORVEL_BENCH_RUNS:-5}"
# Services channels for about 2, 19 and 190 MB of old-layout services.xml.
sizes="${QUORVEL_BENCH_SERVICES:-20000 190000 1900000}"
cli="$build/quorvel-cli"
scratch="$data"
source "$here/common.sh"
generator="$(find_tool gen_zapit_files)"
literal="$(find_tool bench_tsid_literal)"
mkdir -p "$data"

# Files for a number of services channels (and 20,000 bouquets channels), made once.
files_for() {
  local folder="$data/$1${2:+-hostile}"
  [ -s "$folder/services_old.xml" ] || { mkdir -p "$folder" && "$generator" "$folder" "$1" 20000 ${2:+--hostile-names}; }
  echo "$folder"
}

# Interleaved runs of a conversion (its arguments) and of the durable copy of what it wrote;
# before each conversion run, prepare (if given) sets its input up afresh, untimed.
# Prints the row: label, input MB, output MB, seconds, durable copy seconds, ratio, peak
# memory, plain cat seconds.
compare() {
  local label="$1" input="$2" output="$3" prepare="$4"; shift 4
  : > "$data/convert.txt"; : > "$data/copy.txt"; : > "$data/plain.txt"
  for _ in $(seq "$runs"); do
    [ -z "$prepare" ] || $prepare
    measure "$@" >> "$data/convert.txt"
    measure "${durable_copy[@]}" "$output" "$data/copy.xml" >> "$data/copy.txt"
    measure "${plain_copy[@]}" "$output" "$data/copy.xml" >> "$data/plain.txt"
    # The plain copy leaves its bytes for the system to write out later; untimed, they go
    # now, or the next run's sync would wait behind them.
    sync "$data/copy.xml"
  done
  local t peak t_copy t_plain
  t=$(cut -d' ' -f1 "$data/convert.txt" | median)
  peak=$(cut -d' ' -f2 "$data/convert.txt" | median)
  t_copy=$(cut -d' ' -f1 "$data/copy.txt" | median)
  t_plain=$(cut -d' ' -f1 "$data/plain.txt" | median)
  awk -v label="$label" -v t="$t" -v c="$t_copy" -v p="$t_plain" -v peak="$peak" \
      -v in_bytes="$(stat -c %s "$input")" -v out_bytes="$(stat -c %s "$output")" 'BEGIN {
    printf "%-34s %8.1f %8.1f %8.3f %8.3f %7.2f x %8.0f MB %8.3f\n",
           label, in_bytes / 1e6, out_bytes / 1e6, t, c, t / (c > 0 ? c : 0.01), peak / 1024, p }'
  rm -f "$data/copy.xml"
}

printf "%-34s %8s %8s %8s %8s %9s %11s %8s\n" work input_MB output_MB time_s copy_s ratio "peak memory" cat_s
for channels in $sizes; do
  folder="$(files_for "$channels")"
  compare "services old to new, $channels ch" "$folder/services_old.xml" "$folder/out.xml" "" \
    "$cli" services --to new "$folder/services_old.xml" "$folder/out.xml"
done

# The other conversions at the middle size, each checked once against its sed script.
middle="$(files_for "$(echo "$sizes" | awk '{ print $2 }')")"
for job in "services new_to_old old services_new" "bouquets old_to_new new bouquets_old" \
           "bouquets new_to_old old bouquets_new"; do
  read -r kind rules target input <<<"$job"
  compare "$kind ${rules//_/ }" "$middle/$input.xml" "$middle/out.xml" "" \
    "$cli" "$kind" --to "$target" "$middle/$input.xml" "$middle/out.xml"
  sed -f "$here/${kind}_$rules.sed" "$middle/$input.xml" > "$data/sed.xml"
  cmp -s "$middle/out.xml" "$data/sed.xml" || echo "  ^ output differs from bench/${kind}_$rules.sed"
done

# The update fills its file in place, so every run starts from a fresh copy; the copy
# baseline is a durable copy of the bouquets file.
for hostile in "" yes; do
  folder="$(files_for 20000 "$hostile")"
  fresh_copy() { cp "$folder/bouquets_placeholders.xml" "$folder/work.xml"; }
  compare "tsid update 20000 x 20000${hostile:+, hostile}" "$folder/bouquets_placeholders.xml" \
    "$folder/work.xml" fresh_copy "$cli" tsid --services "$folder/services_new.xml" "$folder/work.xml"
done

# Against the file-order scan: 2,000 bouquets channels, half of them hostile, against
# about 22,000 services lines; both must leave the same bytes.
folder="$data/literal"
[ -s "$folder/services_new.xml" ] || { mkdir -p "$folder" && "$generator" "$folder" 18330 2000 --hostile-names; }
cp "$folder/bouquets_placeholders.xml" "$folder/indexed.xml"
cp "$folder/bouquets_placeholders.xml" "$folder/scanned.xml"
t_indexed=$(measure "$cli" tsid --services "$folder/services_new.xml" "$folder/indexed.xml" | cut -d' ' -f1)
t_scan=$(measure "$literal" "$folder/services_new.xml" "$folder/scanned.xml" | cut -d' ' -f1)
same=$(cmp -s "$folder/indexed.xml" "$folder/scanned.xml" && echo "same bytes" || echo "DIFFERENT bytes")
echo "tsid update, 2000 x 18330 with hostile names: indexed ${t_indexed} s, file-order scan ${t_scan} s; $same"
