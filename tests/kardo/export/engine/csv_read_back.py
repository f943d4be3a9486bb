#!/usr/bin/env python3
"""Reads an exported CSV file the way a spreadsheet import does and prints it
back in a plain form: the time text, then per value its float (repr) or "-"
for the NIL text, separated by tabs. The header line is printed first.

usage: csv_read_back.py FILE tab|semicolon DECIMAL_SEPARATOR NIL_TEXT
"""
import csv
import sys


def main():
    path, delimiter, decimal, nil = sys.argv[1:5]
    delim = {"tab": "\t", "semicolon": ";"}[delimiter]
    with open(path, newline="", encoding="latin-1") as f:
        reader = csv.reader(f, delimiter=delim)
        print("\t".join(next(reader)))
        for row in reader:
            out = [row[0]]
            for value in row[1:]:
                out.append("-" if value == nil else repr(float(value.replace(decimal, "."))))
            print("\t".join(out))


if __name__ == "__main__":
    main()
