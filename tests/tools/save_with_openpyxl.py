#!/usr/bin/python3
"""Writes a workbook as a program that is not ours does (openpyxl): a new one with a customer's
heading, or (--reopen) the given one saved again.

    save_with_openpyxl.py [--reopen] FILE
"""

import sys

import openpyxl


def main():
    reopen = sys.argv[1] == "--reopen"
    path = sys.argv[-1]
    if reopen:
        book = openpyxl.load_workbook(path)
    else:
        book = openpyxl.Workbook()
        book.active["A1"] = "客户"
    book.save(path)


if __name__ == "__main__":
    main()
