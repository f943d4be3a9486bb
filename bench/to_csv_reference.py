#!/usr/bin/env python3
"""The reference of the export benchmark: pandas' to_csv writing the rows of
an exported file again with the same formatting (the date column as its
text, values with 15 significant digits, TAB, empty missing values, CR LF).
Reading the file in is not timed. Prints the best of RUNS wall-clock and CPU
times in seconds.

usage: to_csv_reference.py EXPORTED_CSV OUT RUNS
"""
import sys
import time

import pandas as pd


def main():
    source, out, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    frame = pd.read_csv(source, sep="\t", encoding="latin-1", dtype={"DateTime": str})
    wall = cpu = float("inf")
    for _ in range(runs):
        start, start_cpu = time.perf_counter(), time.process_time()
        frame.to_csv(out, sep="\t", float_format="%.15g", na_rep="", index=False,
                     lineterminator="\r\n", encoding="latin-1")
        wall = min(wall, time.perf_counter() - start)
        cpu = min(cpu, time.process_time() - start_cpu)
    print(f"{wall:.6f} {cpu:.6f}")


if __name__ == "__main__":
    main()
