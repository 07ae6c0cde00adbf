#!/usr/bin/python3
"""Real workbooks, read by zkvol and by LibreOffice, compared cell by cell.

The workbooks are the example and test files that Debian packages ship
(fetched with apt-get download and unpacked with dpkg-deb -x into a
temporary folder; nothing is installed). Each is converted by zkvol
(sheet from-xlsx, then to-json) and by LibreOffice headless (CSV of every
sheet, cells as shown), and the texts of every cell are compared. Prints the
match rate per workbook and the first differing cells.

    bench/sheet_xlsx/real_workbooks.py [BUILD_DIR] [--keep DIR] [--show N]

Skips (exit 0, with a message) where apt-get, dpkg-deb or soffice are
missing or no package can be fetched.
"""

import argparse
import csv
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Packages known to ship workbooks, and where.
PACKAGES = ["r-cran-readxl", "r-cran-openxlsx", "xlsx2csv"]

# LibreOffice's CSV filter: comma, double quote, UTF-8, from line 1, cells
# as shown, every sheet into its own file (NAME-SHEET.csv).
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def skip(why):
    print(f"real_workbooks: skipped: {why}")
    sys.exit(0)


def fetch_workbooks(work):
    for tool in ("apt-get", "dpkg-deb", "soffice"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed")
    debs = os.path.join(work, "debs")
    os.makedirs(debs)
    fetched = []
    for package in PACKAGES:
        r = subprocess.run(["apt-get", "download", package], cwd=debs,
                           capture_output=True, text=True)
        if r.returncode != 0:
            print(f"real_workbooks: {package} not fetched: {r.stderr.strip()[:200]}")
            continue
        fetched.append(package)
    if not fetched:
        skip("no package with workbooks could be fetched (apt-get update first?)")
    books = []
    for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
        package = os.path.basename(deb).split("_")[0]
        root = os.path.join(work, "x", package)
        os.makedirs(root, exist_ok=True)
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        for dirpath, _, files in os.walk(root):
            for f in sorted(files):
                if f.lower().endswith((".xlsx", ".xlsm")):
                    books.append((package, os.path.join(dirpath, f)))
    return books


def zkvol_sheets(zkvol, book, work):
    """{sheet name: {(row, col): text}}, or the error text."""
    doc = os.path.join(work, "zk.doc")
    if os.path.exists(doc):
        os.remove(doc)
    try:
        r = subprocess.run([zkvol, "sheet", "from-xlsx", book, "-o", doc],
                           capture_output=True, text=True, timeout=300)
    except subprocess.TimeoutExpired:
        return None, "zkvol did not finish in 5 minutes", ""
    if r.returncode != 0:
        return None, r.stderr.strip(), r.stderr.strip()
    j = subprocess.run([zkvol, "sheet", "to-json", doc], capture_output=True, text=True,
                       timeout=120)
    if j.returncode != 0:
        return None, j.stderr.strip(), r.stderr.strip()
    form = json.loads(j.stdout)
    sheets = {}
    for sheet in form.get("sheets", []):
        cells = {}
        for c in sheet.get("cells", []):
            text = c.get("text", "")
            if text != "":
                cells[(c["row"], c["col"])] = text
        sheets[sheet.get("name", "")] = cells
    return sheets, None, r.stderr.strip()


def libreoffice_sheets(book, work, profile):
    """{sheet name: {(row, col): text}} from LibreOffice's CSV of every sheet."""
    out = os.path.join(work, "lo")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    # A copy under a plain name: the CSV files are named after it.
    src = os.path.join(work, "book" + os.path.splitext(book)[1].lower())
    shutil.copyfile(book, src)
    try:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                        "--convert-to", CSV_FILTER, "--outdir", out, src],
                       capture_output=True, timeout=900)
    except subprocess.TimeoutExpired:
        return None
    sheets = {}
    for path in sorted(glob.glob(os.path.join(out, "book-*.csv"))):
        name = os.path.basename(path)[len("book-"):-len(".csv")]
        cells = {}
        with open(path, newline="", encoding="utf-8", errors="replace") as f:
            for r, row in enumerate(csv.reader(f)):
                for c, text in enumerate(row):
                    if text != "":
                        cells[(r, c)] = text
        sheets[name] = cells
    if not sheets and os.path.exists(os.path.join(out, "book.csv")):
        sheets[""] = {}
    return sheets


def cell_name(row, col):
    letters = ""
    col += 1
    while col:
        col, rem = divmod(col - 1, 26)
        letters = chr(65 + rem) + letters
    return f"{letters}{row + 1}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.environ.get("ZK_BUILD_DIR", "build"))
    ap.add_argument("--keep", help="unpack into this folder and keep it")
    ap.add_argument("--show", type=int, default=5, help="differing cells shown per workbook")
    args = ap.parse_args()
    zkvol = os.path.abspath(os.path.join(args.build, "tools", "zkvol", "zkvol"))
    if not os.access(zkvol, os.X_OK):
        skip(f"{zkvol} is not built")

    work = args.keep or tempfile.mkdtemp(prefix="real_workbooks.")
    os.makedirs(work, exist_ok=True)
    try:
        books = fetch_workbooks(work)
        profile = os.path.join(work, "profile")
        total_same = total_cells = 0
        refused = 0
        print(f"{'workbook':58} {'cells':>6} {'same':>6} {'match':>7}")
        for package, book in books:
            label = f"{package}/{os.path.basename(book)}"
            ours, error, notes = zkvol_sheets(zkvol, book, work)
            theirs = libreoffice_sheets(book, work, profile)
            if theirs is None:
                print(f"{label:58} LibreOffice did not finish in 15 minutes; not compared")
                continue
            if ours is None:
                refused += 1
                print(f"{label:58} refused: {error}")
                continue
            same = cells = 0
            diffs = []
            for name in sorted(set(ours) | set(theirs), key=str):
                a, b = ours.get(name), theirs.get(name)
                if a is None or b is None:
                    side = "zkvol" if a is None else "LibreOffice"
                    n = len(b if a is None else a)
                    cells += n
                    diffs.append(f"    sheet {name!r}: not in {side}'s output ({n} cells)")
                    continue
                for key in sorted(set(a) | set(b)):
                    cells += 1
                    if a.get(key) == b.get(key):
                        same += 1
                    elif len(diffs) < args.show:
                        diffs.append(f"    {name}!{cell_name(*key)}: zkvol {a.get(key)!r}, "
                                     f"LibreOffice {b.get(key)!r}")
            total_same += same
            total_cells += cells
            rate = 100.0 * same / cells if cells else 100.0
            print(f"{label:58} {cells:6} {same:6} {rate:6.1f}%")
            for line in diffs[:args.show]:
                print(line)
            for line in notes.splitlines():
                print(f"    note: {line}")
        rate = 100.0 * total_same / total_cells if total_cells else 100.0
        print(f"{len(books)} workbooks, {refused} refused; {total_same} of {total_cells} cells "
              f"the same ({rate:.1f}%)")
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
