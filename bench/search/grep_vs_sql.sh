#!/bin/sh
# zkvol grep against zkvol sql reading every document whole, as whole
# processes, in the same rounds: a volume of TABLES tables of 200 × 10 CSV
# cells (1,000 tables: about 2 million cells, 47 MB; 21,000: about 1 GB) is
# made once and kept. Each round times sql (select length(Data||x'') from
# Object), grep --jobs 1 and grep --jobs 2 of a plain word found in one cell
# of each table; the end gives each one's best time over the rounds, and
# grep's as a ratio of sql's and of --jobs 1's (best times: the steadiest
# figure on a machine whose speed drifts).
#
# Then the viewer's search pane over the same volume (search_pane_bench): the
# first hit listed after 开始, and the event loop's longest wait meanwhile.
#
#   bench/search/grep_vs_sql.sh [TABLES]      (ROUNDS=n, default 5)
set -eu

build=${ZK_BUILD_DIR:-build}
tables=${1:-1000}
rounds=${ROUNDS:-5}
volume=${TMPDIR:-/tmp}/zkviewer-bench-search-$tables.zkv4
zkvol=$build/tools/zkvol/zkvol
export ZKVIEWER_VOLUME_KEY=BENCHMARKKEY0001
unset ZKVIEWER_VOLUME_KEY_FILE

[ -x "$zkvol" ] || { echo "grep_vs_sql: $zkvol is missing" >&2; exit 2; }
if [ ! -f "$volume" ]; then
    src=$(mktemp -d)
    trap 'rm -rf "$src"' EXIT
    awk -v n="$tables" -v dir="$src" 'BEGIN {
        for (t = 0; t < n; t++) {
            folder = sprintf("%s/卷%03d", dir, int(t / 100));
            if (t % 100 == 0)
                system("mkdir -p \"" folder "\"");
            file = sprintf("%s/检验批%05d.csv", folder, t);
            for (r = 0; r < 200; r++) {
                line = "";
                for (c = 0; c < 10; c++) {
                    if (r == 150 && c == 7)
                        cell = "钢筋HRB400不合格";
                    else
                        cell = sprintf("桩号K%d+%03d记录%d", t, r, c);
                    line = line (c ? "," : "") cell;
                }
                print line > file;
            }
            close(file);
        }
    }'
    "$zkvol" build "$src" -o "$volume" >/dev/null
fi
echo "volume: $tables tables, $(stat -c %s "$volume") bytes"

now() { date +%s.%N; }
# Runs the command quietly and prints its wall seconds.
timed() {
    start=$(now)
    "$@" >/dev/null 2>&1 || [ $? -eq 1 ]
    end=$(now)
    echo "$end - $start" | bc
}
best() { sort -n | head -1; }

sql=""; one=""; two=""
for round in $(seq "$rounds"); do
    s=$(timed "$zkvol" sql "$volume" "select length(Data||x'') from Object")
    a=$(timed "$zkvol" grep "$volume" 不合格 --jobs 1)
    b=$(timed "$zkvol" grep "$volume" 不合格 --jobs 2)
    echo "round $round: sql $s s, grep --jobs 1 $a s, grep --jobs 2 $b s"
    sql="$sql $s"; one="$one $a"; two="$two $b"
done
bs=$(echo $sql | tr ' ' '\n' | best)
b1=$(echo $one | tr ' ' '\n' | best)
b2=$(echo $two | tr ' ' '\n' | best)
echo "best: sql $bs s, grep --jobs 1 $b1 s, grep --jobs 2 $b2 s"
echo "grep --jobs 1 / sql: $(echo "scale=2; $b1 / $bs" | bc)x (at most 2)"
echo "grep --jobs 2 / grep --jobs 1: $(echo "scale=2; $b2 / $b1" | bc)x (at most 0.6)"
hits=$("$zkvol" grep "$volume" 不合格 --jobs 2 | wc -l)
echo "hits: $hits (one a table)"
pane=$build/bench/search/search_pane_bench
if [ -x "$pane" ]; then
    echo "viewer:"
    QT_QPA_PLATFORM=offscreen "$pane" "$volume" 不合格
fi
