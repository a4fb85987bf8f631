#!/usr/bin/env bash
# The revision conversions and the tsid update against cat and GNU sed, timed in the same run.
# Quorvel syncs each output to the disk before it replaces the old file, so "cat" here does
# the same durable work (cat into a new file, sync it, move it over, sync the folder); the
# plain cat beside it shows what the sync costs. sed writes without any sync, as sed does.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${QUORVEL_BUILD:?release build folder}"
data="${QUORVEL_BENCH_DIR:?scratch folder}/revision"
cli="$build/quorvel-cli"
reps="${QUORVEL_BENCH_REPS:-20}"
mkdir -p "$data/big" "$data/literal"

"$build/bench/gen_zapit_files" "$data/big" 20000 20000
# About 22,000 services lines (channels, transponders and their closing tags) for the scan.
"$build/bench/gen_zapit_files" "$data/literal" 18330 2000

now() { date +%s%N; }
# Seconds per run of a command, over $reps runs.
time_runs() {
    local start end
    start=$(now)
    for ((i = 0; i < reps; i++)); do "$@" >/dev/null; done
    end=$(now)
    awk -v ns=$((end - start)) -v n="$reps" 'BEGIN { printf "%.6f", ns / n / 1e9 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

copy() { cat "$1" >"$2.new" && sync "$2.new" && mv "$2.new" "$2" && sync "$(dirname "$2")"; }
plain_copy() { cat "$1" >"$2"; }
run_sed() { sed -f "$1" "$2" >"$3"; }

printf '%-22s %8s %8s %8s %8s %10s %10s %s\n' conversion "cli s" "cat s" "plain s" "sed s" "cli/cat" "sed/cli" "sed output"
for job in "services old_to_new new services_old" "services new_to_old old services_new" \
           "bouquets old_to_new new bouquets_old" "bouquets new_to_old old bouquets_new"; do
    read -r kind rules target input <<<"$job"
    in="$data/big/$input.xml"
    out="$data/big/out_${kind}_$rules.xml"
    t_cli=$(time_runs "$cli" "$kind" --to "$target" "$in" "$out")
    t_cat=$(time_runs copy "$in" "$data/big/cat.xml")
    t_plain=$(time_runs plain_copy "$in" "$data/big/cat.xml")
    t_sed=$(time_runs run_sed "$here/${kind}_$rules.sed" "$in" "$data/big/sed.xml")
    same=$(cmp -s "$out" "$data/big/sed.xml" && echo same || echo differs)
    printf '%-22s %8s %8s %8s %8s %10s %10s %s\n' "${kind}_$rules" "$t_cli" "$t_cat" "$t_plain" "$t_sed" \
        "$(ratio "$t_cli" "$t_cat")" "$(ratio "$t_sed" "$t_cli")" "$same"
done

# The tsid update fills in place, so every run gets its own fresh copy, made before the clock starts.
tsid_runs() {
    local folder="$1" start end
    for ((i = 0; i < reps; i++)); do cp "$folder/bouquets_placeholders.xml" "$folder/work_$i.xml"; done
    sync
    start=$(now)
    for ((i = 0; i < reps; i++)); do
        "$cli" tsid --services "$folder/services_new.xml" "$folder/work_$i.xml" >/dev/null
    done
    end=$(now)
    mv "$folder/work_0.xml" "$folder/work.xml"
    rm -f "$folder"/work_*.xml
    awk -v ns=$((end - start)) -v n="$reps" 'BEGIN { printf "%.6f", ns / n / 1e9 }'
}
cat_both() {
    cat "$data/big/services_new.xml" "$data/big/bouquets_placeholders.xml" >"$data/big/cat.xml.new" &&
        sync "$data/big/cat.xml.new" && mv "$data/big/cat.xml.new" "$data/big/cat.xml" && sync "$data/big"
}

t_tsid=$(tsid_runs "$data/big")
t_cat=$(time_runs cat_both)
open=$(grep -c 'tsid="????"' "$data/big/work.xml" || true)
echo
echo "tsid update, 20000 bouquets channels against 20000 services channels: ${t_tsid} s," \
     "cat of both files ${t_cat} s, ratio $(ratio "$t_tsid" "$t_cat"); ${open} lines left open"

t_indexed=$(tsid_runs "$data/literal")
cp "$data/literal/work.xml" "$data/literal/indexed.xml"
cp "$data/literal/bouquets_placeholders.xml" "$data/literal/scanned.xml"
start=$(now)
"$build/bench/bench_tsid_literal" "$data/literal/services_new.xml" "$data/literal/scanned.xml" >/dev/null
end=$(now)
t_scan=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }')
same=$(cmp -s "$data/literal/indexed.xml" "$data/literal/scanned.xml" && echo "same bytes" || echo "DIFFERENT bytes")
echo "tsid update, 2000 bouquets channels against $(wc -l <"$data/literal/services_new.xml") services lines:" \
     "indexed ${t_indexed} s, file-order scan ${t_scan} s, speed-up $(ratio "$t_scan" "$t_indexed"); results: $same"
