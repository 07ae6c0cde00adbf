#!/bin/sh
# zkvol tree and the viewer's expand-all over 1,000,000 nodes without an index,
# as whole processes: wall time and peak resident memory of each (GNU time).
# For scale, zkvol sql reading the same rows once, with no grouping or walk,
# runs in the same round. The volume is made once and kept.
#
#   bench/tree/million_nodes.sh [NODES]      (ROUNDS=n, default 3)
set -eu

build=${ZK_BUILD_DIR:-build}
nodes=${1:-1000000}
rounds=${ROUNDS:-3}
volume=${TMPDIR:-/tmp}/zkviewer-bench-tree-$nodes.zkv4
zkvol=$build/tools/zkvol/zkvol
export ZKVIEWER_VOLUME_KEY=BENCHMARKKEY0001
unset ZKVIEWER_VOLUME_KEY_FILE
export QT_QPA_PLATFORM=offscreen

for tool in /usr/bin/time "$zkvol" "$build/bench/tree/bench_tree_make_volume" \
            "$build/bench/app/bench_expand_all_peak"; do
    [ -x "$tool" ] || { echo "million_nodes: $tool is missing" >&2; exit 2; }
done
[ -f "$volume" ] || "$build/bench/tree/bench_tree_make_volume" "$volume" "$nodes"

run() {
    label=$1
    shift
    /usr/bin/time -f "$label: %e s wall, %M KB peak" "$@" >/dev/null
}
round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round"
    run "zkvol sql (all rows once)" "$zkvol" sql "$volume" \
        "select ID,ParentID,TreeNodeTypeID,ImageID,NodeName,ObjectID from treenode where treeid=1"
    run "zkvol tree --tsv" "$zkvol" tree --tsv "$volume"
    run "zkvol tree" "$zkvol" tree "$volume"
    /usr/bin/time -f "viewer (open and expand-all): %e s wall, %M KB peak" \
        "$build/bench/app/bench_expand_all_peak" "$volume"
    round=$((round + 1))
done
