#!/bin/sh
# Times a 50,000-row x 10-column table written as a workbook by zkvol
# (sheet to-xlsx of the table's document) against LibreOffice converting the
# same table's CSV to a workbook, in the same run, and prints both peak
# memories.
#   bench/sheet_xlsx/xlsx_export_vs_libreoffice.sh [BUILD_DIR] [ROWS]
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-${ZK_BUILD_DIR:-build}}
ROWS=${2:-50000}
ZKVOL="$BUILD/tools/zkvol/zkvol"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
/usr/bin/python3 bench/sheet_xlsx/make_bench_csv.py "$WORK/bench.csv" "$ROWS"
QT_QPA_PLATFORM=offscreen "$ZKVOL" sheet from-csv "$WORK/bench.csv" -o "$WORK/bench.doc"
ls -l "$WORK/bench.csv" "$WORK/bench.doc"
PROFILE="-env:UserInstallation=file://$WORK/profile"
IN="--infilter=CSV:44,34,76,1"
# One conversion first so that LibreOffice's profile exists before timing.
soffice "$PROFILE" --headless "$IN" --convert-to xlsx --outdir "$WORK/warm" "$WORK/bench.csv" >/dev/null 2>&1

hyperfine --warmup 1 --runs ${RUNS:-5} --export-markdown "$WORK/times.md" \
    --prepare "rm -f $WORK/out.xlsx; rm -rf $WORK/lo" \
    -n zkvol "$ZKVOL sheet to-xlsx $WORK/bench.doc -o $WORK/out.xlsx" \
    -n libreoffice "soffice $PROFILE --headless $IN --convert-to xlsx --outdir $WORK/lo $WORK/bench.csv"
cat "$WORK/times.md"

rm -f "$WORK/out.xlsx"
/usr/bin/time -f "zkvol peak RSS: %M KiB, %e s" "$ZKVOL" sheet to-xlsx "$WORK/bench.doc" -o "$WORK/out.xlsx"
rm -rf "$WORK/lo"
/usr/bin/time -f "libreoffice peak RSS: %M KiB, %e s" soffice "$PROFILE" --headless "$IN" \
    --convert-to xlsx --outdir "$WORK/lo" "$WORK/bench.csv" >/dev/null
ls -l "$WORK/out.xlsx" "$WORK/lo/bench.xlsx"
