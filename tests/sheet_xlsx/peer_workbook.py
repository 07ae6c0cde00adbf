#!/usr/bin/python3
# Writes the peer-check workbook: one cell per line of CASES.tsv
# (number format, tab, kind n|s|b, tab, value) down column A, the format
# code beside it in column B. A third argument 1904 sets that date system.
#   peer_workbook.py CASES.tsv OUT.xlsx [1904]
import sys

from openpyxl import Workbook
from openpyxl.utils.datetime import CALENDAR_MAC_1904

cases, out = sys.argv[1], sys.argv[2]
wb = Workbook()
if len(sys.argv) > 3 and sys.argv[3] == "1904":
    wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.title = "peer"
with open(cases, encoding="utf-8") as f:
    for row, line in enumerate(f, 1):
        code, kind, value = line.rstrip("\n").split("\t")
        v = float(value) if kind == "n" else (value == "1") if kind == "b" else value
        cell = ws.cell(row=row, column=1, value=v)
        cell.number_format = code
        ws.cell(row=row, column=2, value=code)
wb.save(out)
