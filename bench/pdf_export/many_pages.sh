#!/bin/sh
# Memory of printing a table of very many pages: a 300 KB volume whose one
# table has a cell on each of 60,000 rows taller than a page (a page a row)
# is exported with zkvol at 6,000 and at 60,000 pages (--max-pages lifted).
# Prints the peak memory (/usr/bin/time -v) and time of each and the ratio
# of the two peaks: memory that does not grow with the page count keeps it
# near 1. With a second zkvol (an earlier build) the same runs are made with
# it, in the same run, and the ratio of the peaks at 60,000 pages is shown.
#
#   bench/pdf_export/many_pages.sh [BUILD_DIR] [OTHER_ZKVOL]
set -eu

build=${1:-build}
other=${2:-}
zkvol="$build/tools/zkvol/zkvol"
[ -x "$zkvol" ] || { echo "no $zkvol: build the zkvol target first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d /tmp/zk-pages-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
for rows in 6000 60000; do
    mkdir -p "$work/src$rows"
    awk -v n="$rows" 'BEGIN {
        printf "{\"sheets\": [{\"name\": \"pages\", \"cols\": 1, \"rows\": %d, ", n;
        printf "\"defaultRowHeight\": 2000, \"cells\": [";
        for (i = 0; i < n; i++)
            printf "%s{\"col\": 0, \"row\": %d, \"text\": \"第%d页\"}", (i ? "," : ""), i, i % 10;
        print "]}]}";
    }' > "$work/src$rows/pages.json"
    "$zkvol" build --no-key "$work/src$rows" -o "$work/p$rows.zkv4" >/dev/null
done

# peak_kb seconds for one export
measure() {
    rm -f "$work/out.pdf"
    /usr/bin/time -v "$1" --no-key export "$2" 1 -o "$work/out.pdf" --max-pages 100000 \
        2> "$work/time.txt" >/dev/null || { cat "$work/time.txt" >&2; exit 1; }
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
    pages=$(pdfinfo "$work/out.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
    echo "$peak $wall $pages"
}

report() {
    small=$(measure "$1" "$work/p6000.zkv4")
    large=$(measure "$1" "$work/p60000.zkv4")
    set -- $small $large
    echo "  $3 pages: peak $(($1 / 1024)) MB, $2"
    echo "  $6 pages: peak $(($4 / 1024)) MB, $5"
    echo "  peak ratio 60,000 / 6,000 pages: $(awk -v a="$4" -v b="$1" 'BEGIN { printf "%.2f", a / b }')x"
    last_peak=$4
}

echo "volume: $(stat -c %s "$work/p60000.zkv4") bytes for 60,000 pages"
echo "$zkvol:"
report "$zkvol"
mine=$last_peak
if [ -n "$other" ]; then
    echo "$other:"
    report "$other"
    echo "peak at 60,000 pages, this build / the other: $(awk -v a="$mine" -v b="$last_peak" 'BEGIN { printf "%.2f", a / b }')x"
fi
