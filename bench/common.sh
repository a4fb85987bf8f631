# What the benchmark scripts share: finding the programs, timing a command, the median, and
# the copies a conversion is held against. Sourced, with build and scratch set.

find_tool() { local t="$build/bench/$1"; [ -x "$t" ] || t="$build/$1"; echo "$t"; }

# Runs a command under GNU time; prints "seconds peak_kilobytes cpu_seconds". The clock is
# read here, to the microsecond, since GNU time gives hundredths and small files take a few.
measure() {
  local report="$scratch/time.txt" start end
  start=$(date +%s%N)
  /usr/bin/time -o "$report" -f "%M %U %S" "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) '{ printf "%.6f %d %.2f\n", ns / 1e9, $1, $2 + $3 }' "$report"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Quorvel syncs every output before it replaces the old file, so each conversion is held
# against a copy of the bytes it wrote that does the same durable work: cat into a new
# file, sync it, mv it over the target, sync the folder; for a conversion that writes
# several files, each in turn (SOURCE TARGET [SOURCE TARGET ...]), as Quorvel replaces
# each. GNU time runs programs, not shell functions, so both copies are spelled out as
# commands; the plain cat shows what the sync costs.
durable_copy=(sh -c 'while [ $# -ge 2 ]; do
  cat "$1" > "$2.tmp" && sync "$2.tmp" && mv "$2.tmp" "$2" && sync "$(dirname "$2")" || exit 1; shift 2
done' durable_copy)
plain_copy=(sh -c 'cat "$1" > "$2"' plain_copy)
