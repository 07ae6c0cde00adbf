#!/usr/bin/python3
# Writes a ROWS x 10 benchmark table as CSV (default 50,000 rows): a header
# row, then per row an index, a shared text, a date, a time, an amount with
# two decimals, an amount with thousands separators, a percent, a code with
# leading zeros, a General fraction and a unique text.
#   make_bench_csv.py OUT.csv [ROWS]
import csv
import datetime
import sys

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
names = ["钢筋", "混凝土", "水泥", "砂石", "模板"]
base = datetime.date(2024, 1, 1)
with open(out, "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, lineterminator="\n")
    w.writerow(["序号", "名称", "日期", "时间", "单价", "金额", "比例", "编码", "系数", "备注"])
    for i in range(1, rows + 1):
        w.writerow([
            i,
            names[i % 5],
            (base + datetime.timedelta(days=i % 3650)).isoformat(),
            "%02d:%02d:%02d" % (i % 24, i % 60, (i * 7) % 60),
            "%.2f" % (i * 1.25),
            "{:,.2f}".format(i * 1234.567),
            "%.1f%%" % ((i % 1000) / 10.0),
            "%06d" % (i * 37 % 1000000),
            repr(i / 7.0)[:10],
            "第%d行 row %d" % (i, i),
        ])
