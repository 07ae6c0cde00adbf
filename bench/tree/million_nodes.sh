#!/bin/sh
# zkvol tree, the viewer's expand-all and its print dialog over 1,000,000 nodes,
# on a volume without an index and on one with zkvol build's own, as whole
# processes: wall time and peak resident memory of
# each (GNU time), and each viewer run's time as a ratio of zkvol sql reading
# the same rows once in the same round; at the end, for each, its best time
# over the rounds and that as a ratio of zkvol sql's best (on a machine whose
# speed drifts, the best is the steadiest figure). The viewer runs print their own
# figures too: the command's time, the print dialog's check all and uncheck
# all, and the peak before the dialog; one more run of the open tree, not
# timed, paints a screen of rows at places spread over it.
# The viewer's expand-all also prints the window's longest pause while the
# whole tree was read. The volumes are made once and kept.
#
#   bench/tree/million_nodes.sh [NODES]      (ROUNDS=n, default 3)
set -eu

build=${ZK_BUILD_DIR:-build}
nodes=${1:-1000000}
rounds=${ROUNDS:-3}
plain=${TMPDIR:-/tmp}/zkviewer-bench-tree-$nodes.zkv4
indexed=${TMPDIR:-/tmp}/zkviewer-bench-tree-own-$nodes.zkv4
zkvol=$build/tools/zkvol/zkvol
export ZKVIEWER_VOLUME_KEY=BENCHMARKKEY0001
unset ZKVIEWER_VOLUME_KEY_FILE
export QT_QPA_PLATFORM=offscreen

for tool in /usr/bin/time "$zkvol" "$build/bench/tree/bench_tree_make_volume" \
            "$build/bench/app/bench_expand_all_peak" "$build/bench/app/bench_print_dialog_peak"; do
    [ -x "$tool" ] || { echo "million_nodes: $tool is missing" >&2; exit 2; }
done
[ -f "$plain" ] || "$build/bench/tree/bench_tree_make_volume" "$plain" "$nodes"
[ -f "$indexed" ] || "$build/bench/tree/bench_tree_make_volume" "$indexed" "$nodes" own

times=$(mktemp)
bests=$(mktemp)
trap 'rm -f "$times" "$bests"' EXIT
# Runs a process (its output shown when show is 1), prints its line, and
# leaves its wall seconds in $wall.
run() {
    label=$1
    show=$2
    shift 2
    if [ "$show" = 1 ]; then
        /usr/bin/time -o "$times" -f "%e %M" "$@"
    else
        /usr/bin/time -o "$times" -f "%e %M" "$@" >/dev/null
    fi
    read -r wall peak < "$times"
    echo "$label: $wall s wall, $peak KB peak"
    echo "$label	$wall" >> "$bests"
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'
}
round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round"
    for kind in plain indexed; do
        if [ "$kind" = plain ]; then volume=$plain; else volume=$indexed; fi
        run "$kind: zkvol sql (all rows once)" 0 "$zkvol" sql "$volume" \
            "select ID,ParentID,TreeNodeTypeID,ImageID,NodeName,ObjectID from treenode where treeid=1"
        sql=$wall
        run "$kind: zkvol tree --tsv" 0 "$zkvol" tree --tsv "$volume"
        run "$kind: zkvol tree" 0 "$zkvol" tree "$volume"
        run "$kind: viewer (open and expand-all)" 1 "$build/bench/app/bench_expand_all_peak" "$volume"
        echo "  = $(ratio "$wall" "$sql") zkvol sql's time"
        "$build/bench/app/bench_expand_all_peak" --scroll "$volume" | sed -n 's/^a screen/  scrolling: a screen/p'
        run "$kind: viewer (open and 打印工程)" 1 "$build/bench/app/bench_print_dialog_peak" "$volume"
        echo "  = $(ratio "$wall" "$sql") zkvol sql's time"
    done
    round=$((round + 1))
done
echo "best of $rounds rounds"
awk -F '\t' '
    !($1 in best) || $2 < best[$1] { if (!($1 in best)) order[n++] = $1; best[$1] = $2 }
    END {
        for (i = 0; i < n; i++) {
            kind = substr(order[i], 1, index(order[i], ":") - 1)
            sql = best[kind ": zkvol sql (all rows once)"]
            printf "  %s: %.2f s = %.2fx zkvol sql\n", order[i], best[order[i]], best[order[i]] / sql
        }
    }' "$bests"
