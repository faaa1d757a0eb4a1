"""The benchmark's data: as the service sends it, and as the client must receive it."""

import base64
import random
import struct
from datetime import datetime, timedelta
from decimal import Decimal
from typing import NamedTuple

PAGE_ROWS = 1000
VALUE_BYTES = 64 << 20

_EPOCH = datetime(1970, 1, 1)
_WORDS = "order parcel invoice north late paid return gift express pallet Zürich 東京 😀".split()


class Cell(NamedTuple):
    sent: str
    bound: bytes  # In the C type that client.cpp binds the column to.
    shown: str


def _integer(number):
    return Cell(str(number), struct.pack("q", number), str(number))


def _float(number):
    # "%.*G" with the fewest digits that read back as the same double, as the driver writes it.
    shown = next(text for digits in range(1, 18) if float(text := f"{number:.{digits}G}") == number)
    return Cell(repr(number), struct.pack("d", number), shown)


def _bool(bit):
    return Cell("true" if bit else "false", bytes([bit]), str(bit))


def _text(text):
    return Cell(text, text.encode(), text)


def _date(moment):
    return Cell(str(moment.date()), struct.pack("3H", *moment.timetuple()[:3]), str(moment.date()))


def _datetime(moment):
    fields = struct.pack("6HI", *moment.timetuple()[:6], moment.microsecond * 1000)
    return Cell(moment.isoformat(), fields, str(moment))


def _timestamp(moment):
    seconds = f"{Decimal(str((moment - _EPOCH).total_seconds())):E}".replace("+", "")
    return _datetime(moment.replace(microsecond=0))._replace(sent=seconds)


def _moment(dice):
    return datetime(2015, 1, 1) + timedelta(microseconds=dice.randrange(10 * 365 * 86400 * 10**6))


# Name, type, share of NULLs, and how to make a cell.
_COLUMNS = [
    ("id", "INT64", 0, lambda dice: _integer(dice.getrandbits(48))),
    ("quantity", "INT64", 0.1, lambda dice: _integer(dice.randrange(-100, 1000))),
    ("weight", "FLOAT64", 0.1, lambda dice: _float(dice.uniform(1, 10_000))),
    ("paid", "BOOL", 0, lambda dice: _bool(dice.getrandbits(1))),
    ("code", "STRING", 0, lambda dice: _text(f"SKU-{dice.getrandbits(32):08X}")),
    ("note", "STRING", 0.2, lambda dice: _text(" ".join(dice.choices(_WORDS, k=5)))),
    ("total", "NUMERIC", 0.1, lambda dice: _text(str(Decimal(dice.randrange(10**7)) / 100))),
    ("due", "DATE", 0.1, lambda dice: _date(_moment(dice))),
    ("placed", "TIMESTAMP", 0, lambda dice: _timestamp(_moment(dice))),
    ("shipped", "DATETIME", 0.1, lambda dice: _datetime(_moment(dice))),
]
FIELDS = [{"name": name, "type": type_name} for name, type_name, *_ in _COLUMNS]


def mixed_page(seed):
    dice = random.Random(seed)
    return [[None if dice.random() < nulls else make(dice) for *_, nulls, make in _COLUMNS]
            for _ in range(PAGE_ROWS)]


def as_sent(rows):
    return [{"f": [{"v": cell and cell.sent} for cell in row]} for row in rows]


def as_received(rows, wide):
    """The bytes of which client.cpp takes its CRC."""
    def packed(cell):
        data = cell.shown.encode("utf-16-le") if wide else cell.bound
        return bytes([len(data)]) + data

    return b"".join(packed(cell) if cell else b"\xff" for row in rows for cell in row)


def long_text():
    block = " ".join(random.Random(0).choices(_WORDS, k=10_000)).encode()
    return _text((block * (VALUE_BYTES // len(block))).ljust(VALUE_BYTES).decode())


def long_bytes():
    data = random.Random(0).randbytes(VALUE_BYTES)
    return Cell(base64.b64encode(data).decode(), data, "")
