"""Results whose pages are built and gzipped ahead, so that serving them costs next to nothing."""

import functools
import gzip
import json
from concurrent.futures import ThreadPoolExecutor
from itertools import accumulate
from pathlib import Path

from errors import ApiError
from wire import JSON_TYPE, Reply


class Prebuilt:
    """`row_files` each hold the "rows" member of one page. Page N is also kept as N.gz."""

    def __init__(self, row_files, directory, envelope):
        """`envelope(start, end, total)` gives the other members of the page with those rows."""
        load = functools.cache(_load)
        pages = [load(name) for name in row_files]
        starts = [0, *accumulate(count for count, _ in pages)]
        directory.mkdir()

        def build(number):
            count, rows = pages[number]
            head = json.dumps(envelope(starts[number], starts[number + 1], starts[-1])).encode()
            body = gzip.compress(b'%b, "rows": %b}' % (head[:-1], rows), compresslevel=6, mtime=0)
            (directory / f"{number}.gz").write_bytes(body)
            return starts[number], (count, body)

        with ThreadPoolExecutor() as pool:
            self._pages = dict(pool.map(build, range(len(pages))))

    def page(self, start, asked, int64):
        count, body = self._pages.get(start, (0, None))
        if body is None or int64 or count > int(asked.get("maxResults", count)):
            raise ApiError(400, "No page was built ahead for this request.")
        return Reply(200, body, {"Content-Type": JSON_TYPE}, gzipped=True)


def _load(name):
    rows = Path(name).read_bytes()
    return len(json.loads(rows)), rows
