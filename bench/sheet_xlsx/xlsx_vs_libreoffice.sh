#!/bin/sh
# Times a 50,000-row x 10-column workbook turned into a sheet document by
# zkvol against LibreOffice converting the same workbook to CSV, in the same
# run, and prints both peak memories.
#   bench/sheet_xlsx/xlsx_vs_libreoffice.sh [BUILD_DIR] [ROWS]
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-${ZK_BUILD_DIR:-build}}
ROWS=${2:-50000}
ZKVOL="$BUILD/tools/zkvol/zkvol"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
/usr/bin/python3 bench/sheet_xlsx/make_bench_workbook.py "$WORK/bench.xlsx" "$ROWS"
ls -l "$WORK/bench.xlsx"
PROFILE="-env:UserInstallation=file://$WORK/profile"
# One conversion first so that LibreOffice's profile exists before timing.
soffice "$PROFILE" --headless --convert-to csv --outdir "$WORK/warm" "$WORK/bench.xlsx" >/dev/null 2>&1

hyperfine --warmup 1 --runs 5 --export-markdown "$WORK/times.md" \
    --prepare "rm -f $WORK/out.doc; rm -rf $WORK/csv" \
    -n zkvol "$ZKVOL sheet from-xlsx $WORK/bench.xlsx -o $WORK/out.doc" \
    -n libreoffice "soffice $PROFILE --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir $WORK/csv $WORK/bench.xlsx"
cat "$WORK/times.md"

rm -f "$WORK/out.doc"
/usr/bin/time -f "zkvol peak RSS: %M KiB, %e s" "$ZKVOL" sheet from-xlsx "$WORK/bench.xlsx" -o "$WORK/out.doc"
rm -rf "$WORK/csv"
/usr/bin/time -f "libreoffice peak RSS: %M KiB, %e s" soffice "$PROFILE" --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' \
    --outdir "$WORK/csv" "$WORK/bench.xlsx" >/dev/null
if [ -x "$BUILD/bench/sheet_xlsx/xlsx_import_peak" ]; then
    "$BUILD/bench/sheet_xlsx/xlsx_import_peak" "$WORK/bench.xlsx"
fi
