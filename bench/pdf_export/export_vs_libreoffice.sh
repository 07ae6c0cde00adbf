#!/bin/sh
# A 5,000-row × 8-column CSV table to PDF: zkvol (build the table into a
# volume, then export it with page numbers; the CSV header repeats on every
# page and the columns are fitted to their values) against LibreOffice
# converting the same CSV headless. Whole processes, alternating, median of
# RUNS each; prints both times and their ratio (target: at most 0.25).
#
#   bench/pdf_export/export_vs_libreoffice.sh [BUILD_DIR] [RUNS]
set -eu

build=${1:-build}
runs=${2:-5}
zkvol="$build/tools/zkvol/zkvol"
[ -x "$zkvol" ] || { echo "no $zkvol: build the zkvol target first" >&2; exit 2; }
if ! command -v soffice >/dev/null 2>&1; then
    echo "skipped: LibreOffice (soffice) is not installed; the peer is needed for the ratio"
    exit 0
fi

work=$(mktemp -d /tmp/zk-pdf-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/lo"
awk 'BEGIN {
    srand(7);
    split("钢筋 混凝土 模板 脚手架 水泥 砂石 工程 人工费 机械 管理费 Steel Formwork", w, " ");
    split("Φ12 Φ16 C30 42.5级 HRB400", spec, " ");
    split("吨 立方米 平方米 项", unit, " ");
    split("|按图纸|含损耗|甲供材料", note, "|");
    print "序号,项目名称,规格型号,单位,数量,单价,合价,备注";
    for (i = 1; i <= 5000; i++)
        printf "%d,%s%s,%s,%s,%.1f,%.2f,%.2f,%s\n", i, w[int(rand()*12)+1], w[int(rand()*12)+1],
               spec[int(rand()*5)+1], unit[int(rand()*4)+1], rand()*999, rand()*999,
               rand()*99999, note[int(rand()*4)+1];
}' > "$work/src/bench.csv"

now() { date +%s.%N; }
zk() {
    rm -f "$work/b.zkv4" "$work/b.pdf"
    "$zkvol" build --no-key "$work/src" -o "$work/b.zkv4" >/dev/null
    "$zkvol" export --no-key "$work/b.zkv4" 1 -o "$work/b.pdf" --page-numbers
}
lo() {
    soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf \
        --outdir "$work/lo" "$work/src/bench.csv" >/dev/null 2>&1
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

lo; zk # warm-up: LibreOffice makes its profile, both fill the file cache
: > "$work/zk.t"; : > "$work/lo.t"
i=0
while [ "$i" -lt "$runs" ]; do
    t0=$(now); zk; t1=$(now); lo; t2=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' >> "$work/zk.t"
    awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }' >> "$work/lo.t"
    i=$((i + 1))
done
zkt=$(median < "$work/zk.t")
lot=$(median < "$work/lo.t")
pages=$(pdfinfo "$work/b.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
lopages=$(pdfinfo "$work/lo/bench.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
echo "zkvol build + export: ${zkt} s (${pages} pages)"
echo "LibreOffice:          ${lot} s (${lopages} pages)"
echo "ratio: $(awk -v a="$zkt" -v b="$lot" 'BEGIN { printf "%.3f", a / b }')x (target <= 0.25x), median of $runs"
