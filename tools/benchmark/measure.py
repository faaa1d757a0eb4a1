"""Has the stand-in build the pages, runs the client over them, and prints the ratios.

Usage: measure.py DRIVER CLIENT
"""

import json
import subprocess
import sys
import zlib
from typing import NamedTuple

import workload
from launcher import DSN, launch

PAGES = 200
REPETITIONS = 5
PIECE = 4096


class Case(NamedTuple):
    arguments: list
    count: int
    crc: int


def run(client, case):
    output = subprocess.run([client, *case.arguments], stdout=subprocess.PIPE, check=True).stdout
    figures = json.loads(output)
    if (figures["count"], figures["crc"]) != (case.count, case.crc):
        sys.exit(f"Wrong data from {case.arguments[:4]}: {figures}, "
                 f"expected count {case.count} and crc {case.crc}")
    return figures


def best(client, cases, repetitions=REPETITIONS):
    """Each case's lowest figures. The cases take turns, so that a busy spell hits all alike."""
    rounds = [[run(client, case) for case in cases] for _ in range(repetitions)]
    return [{name: min(figures[name] for figures in runs) for name in runs[0]}
            for runs in zip(*rounds)]


def write_rows(standin, name, rows):
    path = standin.directory / f"{name}.json"
    path.write_bytes(json.dumps(workload.as_sent(rows), ensure_ascii=False).encode())
    return str(path)


def prebuild(standin, table, fields, row_files):
    """Returns the query that gives these pages."""
    query = f"SELECT * FROM {table}"
    standin.command("prebuild", project=standin.facts["project"], query=query, fields=fields,
                    row_files=row_files, dir=str(standin.directory / table))
    return query


def crc_of(parts):
    crc = 0
    for part in parts:
        crc = zlib.crc32(part, crc)
    return crc


def report(what, figure, base, unit, goal=None):
    ratio = figure / base
    verdict = f"goal {goal:.2f}  {'met' if ratio <= goal else 'MISSED'}" if goal else ""
    print(f"  {what:<38}{figure:7.3f} /{base:7.3f} {unit:<2} = {ratio:5.2f}  {verdict}".rstrip(),
          flush=True)


def measure_rows(standin, client):
    row_files, bound, wide = [], [], []
    for number in range(PAGES):
        page = workload.mixed_page(number)
        row_files.append(write_rows(standin, f"rows{number}", page))
        bound.append(workload.as_received(page, wide=False))
        wide.append(workload.as_received(page, wide=True))
    rows = PAGES * workload.PAGE_ROWS
    query = prebuild(standin, "mixed", workload.FIELDS, row_files)
    tenfold = prebuild(standin, "tenfold", workload.FIELDS, row_files * 10)

    floor, by_rowset, by_cell = best(client, [
        Case(["floor", *(standin.directory / "mixed").iterdir()], rows, 0),
        Case(["bound", DSN, query], rows, crc_of(bound)),
        Case(["wide", DSN, query], rows, crc_of(wide))])
    print(f"{rows:,} rows of {len(workload.FIELDS)} columns / inflating and parsing their pages")
    report("bound columns, rowsets of 1000", by_rowset["seconds"], floor["seconds"], "s", 1.25)
    report("SQLGetData as wide text", by_cell["seconds"], floor["seconds"], "s", 1.75)

    longer = run(client, Case(["bound", DSN, tenfold], rows * 10, crc_of(bound * 10)))
    print(f"{rows * 10:,} rows / {rows:,} rows")
    report("peak resident memory", longer["peak_kb"] / 1024, by_rowset["peak_kb"] / 1024, "MB", 1.1)


def measure_long_values(standin, client):
    def query_for(type_name, cell):
        return prebuild(standin, f"long_{type_name}", [{"name": "value", "type": type_name}],
                        [write_rows(standin, type_name, [[cell]])])

    text, data = workload.long_text(), workload.long_bytes()
    text_query, data_query = query_for("STRING", text), query_for("BYTES", data)
    print(f"A value of {workload.VALUE_BYTES >> 20} MB in pieces of {PIECE >> 10} KB / whole")
    for what, mode, query, expected in [
            ("STRING as SQL_C_CHAR", "char", text_query, text.bound),
            ("STRING as SQL_C_WCHAR", "wchar", text_query, text.shown.encode("utf-16-le")),
            ("BYTES as SQL_C_BINARY", "binary", data_query, data.bound)]:
        cases = [Case([mode, DSN, query, str(size)], len(expected), zlib.crc32(expected))
                 for size in (PIECE, 0)]
        pieces, whole = best(client, cases, repetitions=3)
        report(what, pieces["seconds"], whole["seconds"], "s", 2)
        report("  its SQLGetData calls alone", pieces["get_data_seconds"],
               whole["get_data_seconds"], "s")


def main(driver, client):
    print("CPU time of the client process from SQLExecDirect to closing the cursor, through\n"
          "unixODBC, TLS and gzip; the best of several runs, each checked by count and CRC.\n")
    with launch(driver) as standin:
        measure_rows(standin, client)
        measure_long_values(standin, client)


if __name__ == "__main__":
    main(*sys.argv[1:])
