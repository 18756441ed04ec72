#!/usr/bin/python3
"""Print the cells of a collected table (.csv or .xlsx) as JSON, read by readers that are not ours.

CSV: Python's csv module; also tells whether the file starts with a UTF-8 byte-order mark and
whether every line ends in CR LF. XLSX: openpyxl; also tells the frozen panes, the type and
number format of every cell, each cell's type row by row ("s" text, "n" number), the cells
that wrap their text (row and column, from 0) and the width of every column as stored; the
names of its sheets, and the cells of each after the first.
"""

import csv
import io
import json
import sys


def read_csv(path):
    raw = open(path, "rb").read()
    text = raw.decode("utf-8-sig")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    return {
        "bom": raw.startswith(b"\xef\xbb\xbf"),
        "crlf": raw.count(b"\n") == raw.count(b"\r\n"),
        "rows": rows,
    }


def read_xlsx(path):
    import openpyxl
    from openpyxl.utils import get_column_letter

    book = openpyxl.load_workbook(path)
    sheet = book.active
    rows, cell_types, types, formats, wrapped = [], [], set(), set(), []
    for row in sheet.iter_rows():
        rows.append(["" if cell.value is None else cell.value for cell in row])
        cell_types.append([cell.data_type for cell in row])
        for cell in row:
            if cell.value is not None:
                types.add(cell.data_type)
                formats.add(cell.number_format)
                if cell.alignment.wrap_text:
                    wrapped.append([cell.row - 1, cell.column - 1])
    return {
        "frozen": sheet.freeze_panes,
        "types": sorted(types),
        "formats": sorted(formats),
        "rows": rows,
        "cell_types": cell_types,
        "wrapped": wrapped,
        "sheets": book.sheetnames,
        "later_sheets": {
            later.title: [["" if cell.value is None else cell.value for cell in row]
                          for row in later.iter_rows()]
            for later in book.worksheets[1:]
        },
        "widths": [
            sheet.column_dimensions[get_column_letter(column)].width
            for column in range(1, sheet.max_column + 1)
        ],
    }


def main():
    path = sys.argv[1]
    table = read_xlsx(path) if path.endswith(".xlsx") else read_csv(path)
    print(json.dumps(table, ensure_ascii=False))


if __name__ == "__main__":
    main()
