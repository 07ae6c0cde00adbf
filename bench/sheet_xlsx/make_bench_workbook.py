#!/usr/bin/python3
# Writes a ROWS x 10 benchmark workbook (default 50,000 rows): a bold header
# row, then per row an index, a shared text, a date, a time, an amount with
# thousands separators, a percent, a scientific number, a boolean, a
# General fraction and an inline-looking unique text.
#   make_bench_workbook.py OUT.xlsx [ROWS]
import datetime
import sys

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
wb = Workbook(write_only=True)
ws = wb.create_sheet("数据")
bold = Font(bold=True)
header = []
for name in ("序号", "名称", "日期", "时间", "金额", "比例", "科学计数", "合格", "系数", "备注"):
    c = WriteOnlyCell(ws, value=name)
    c.font = bold
    header.append(c)
ws.append(header)
formats = [None, None, "yyyy-mm-dd", "hh:mm:ss", "#,##0.00", "0.0%", "0.00E+00", None, None, None]
names = ["钢筋", "混凝土", "水泥", "砂石", "模板"]
base = datetime.datetime(2024, 1, 1)
for i in range(1, rows + 1):
    values = [i, names[i % 5], base + datetime.timedelta(days=i % 3650),
              datetime.time(i % 24, i % 60, (i * 7) % 60), i * 1234.567, (i % 1000) / 1000.0,
              i * 1.0e7 / 3, i % 3 == 0, i / 7.0, "记录 %d" % i]
    row = []
    for v, f in zip(values, formats):
        c = WriteOnlyCell(ws, value=v)
        if f:
            c.number_format = f
        row.append(c)
    ws.append(row)
wb.save(out)
