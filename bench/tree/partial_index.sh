#!/bin/sh
# zkvol tree over a wide tree of 1,000,000 nodes (1,000 folders of 1,000) whose
# per-parent queries a partial index serves, against the same tree under
# zkvol build's own index, and zkvol sql reading the rows once, in the same
# round: wall time and peak resident memory of each process (GNU time), and
# the ratios to zkvol sql. The volumes are made once and kept.
#
#   bench/tree/partial_index.sh [NODES]      (ROUNDS=n, default 3)
set -eu

build=${ZK_BUILD_DIR:-build}
nodes=${1:-1000000}
rounds=${ROUNDS:-3}
zkvol=$build/tools/zkvol/zkvol
make=$build/bench/tree/bench_tree_make_volume
export ZKVIEWER_VOLUME_KEY=BENCHMARKKEY0001
unset ZKVIEWER_VOLUME_KEY_FILE

for tool in /usr/bin/time "$zkvol" "$make"; do
    [ -x "$tool" ] || { echo "partial_index: $tool is missing" >&2; exit 2; }
done
partial=${TMPDIR:-/tmp}/zkviewer-bench-wide-partial-$nodes.zkv4
own=${TMPDIR:-/tmp}/zkviewer-bench-wide-own-$nodes.zkv4
[ -f "$partial" ] || "$make" "$partial" "$nodes" partial 1000
[ -f "$own" ] || "$make" "$own" "$nodes" own 1000

times=$(mktemp)
trap 'rm -f "$times"' EXIT
run() {
    label=$1
    shift
    /usr/bin/time -o "$times" -a -f "$label	%e	%M" "$@" >/dev/null
}
round=1
while [ "$round" -le "$rounds" ]; do
    : >"$times"
    run "zkvol sql (rows once)" "$zkvol" sql "$partial" \
        "select ID,ParentID,TreeNodeTypeID,ImageID,NodeName,ObjectID from treenode where treeid=1"
    run "zkvol tree, partial index" "$zkvol" tree --tsv "$partial"
    run "zkvol tree, own index" "$zkvol" tree --tsv "$own"
    echo "round $round"
    awk -F '\t' 'NR == 1 { t = $2; m = $3 }
        { printf "  %-28s %7.2f s %8d KB   %5.2fx time %5.2fx memory of zkvol sql\n",
                 $1, $2, $3, (t > 0 ? $2 / t : 0), (m > 0 ? $3 / m : 0) }' "$times"
    round=$((round + 1))
done
