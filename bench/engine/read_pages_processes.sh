#!/bin/sh
# Reading every page of a 256 MiB volume of 1 MiB documents at 1 KiB pages, as
# whole processes: `zkvol sql` on the enciphered volume, `zkvol --no-key sql`
# on the same pages in the clear, and Debian's sqlite3 on the same pages with
# the stock header. The statement compares every document with a constant, so
# every overflow page is read. The three commands alternate, round by round,
# in one run; the OS file cache is warm.
#
#   bench/engine/read_pages_processes.sh [DIR]     (ROUNDS=n, default 5)
set -eu

build=${ZK_BUILD_DIR:-build}
dir=${1:-${TMPDIR:-/tmp}/zkviewer-bench-read}
rounds=${ROUNDS:-5}
key=BENCHMARKKEY0001
zkvol=$build/tools/zkvol/zkvol
sql="SELECT count(*) FROM Object WHERE Data <> x''"

for tool in hyperfine sqlite3 python3 "$zkvol" "$build/bench/engine/bench_engine_make_read_volumes"; do
    command -v "$tool" >/dev/null || { echo "read_pages_processes: $tool is missing" >&2; exit 2; }
done
if [ ! -f "$dir/stock.db" ]; then
    "$build/bench/engine/bench_engine_make_read_volumes" "$dir" "$key"
fi

export ZKVIEWER_VOLUME_KEY=$key
unset ZKVIEWER_VOLUME_KEY_FILE
# All three must read the same documents before they are timed.
for n in "$("$zkvol" sql "$dir/keyed.zkv4" "$sql" | tail -n 1)" \
         "$("$zkvol" --no-key sql "$dir/plain.zkv4" "$sql" | tail -n 1)" \
         "$(sqlite3 -readonly "$dir/stock.db" "$sql")"; do
    [ "$n" = 256 ] || { echo "read_pages_processes: a reader saw $n documents, not 256" >&2; exit 1; }
done

i=1
while [ "$i" -le "$rounds" ]; do
    hyperfine --style basic -N --warmup 1 --runs 5 --export-json "$dir/round$i.json" \
        -n enciphered "$zkvol sql '$dir/keyed.zkv4' \"$sql\"" \
        -n plain "$zkvol --no-key sql '$dir/plain.zkv4' \"$sql\"" \
        -n stock "sqlite3 -readonly '$dir/stock.db' \"$sql\"" >/dev/null
    i=$((i + 1))
done

python3 - "$dir" "$rounds" <<'EOF'
import json, statistics, sys
d, rounds = sys.argv[1], int(sys.argv[2])
times, cpu = {}, {}
for r in range(1, rounds + 1):
    for res in json.load(open(f"{d}/round{r}.json"))["results"]:
        times.setdefault(res["command"], []).extend(res["times"])
        cpu.setdefault(res["command"], []).append(res["user"] + res["system"])
# Wall time is what a user waits; CPU time (user + system) is steadier on a busy machine.
med = {k: statistics.median(v) for k, v in times.items()}
cpum = {k: statistics.median(v) for k, v in cpu.items()}
for k, v in times.items():
    print(f"{k:11s} wall median {med[k]*1000:7.1f} ms  min {min(v)*1000:7.1f} ms"
          f"  cpu {cpum[k]*1000:7.1f} ms  ({len(v)} runs)")
for a, b, what in (("enciphered", "stock", "enciphered / stock sqlite3"),
                   ("enciphered", "plain", "enciphered / plain"),
                   ("plain", "stock", "plain / stock sqlite3")):
    print(f"{what:27s} wall {med[a] / med[b]:.3f}x  min {min(times[a]) / min(times[b]):.3f}x"
          f"  cpu {cpum[a] / cpum[b]:.3f}x")
EOF
