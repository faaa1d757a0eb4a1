"""Values as SQLite holds them: an integer or plain ASCII text that sorts as the value does.

So SQLite compares and groups them rightly, and cannot lose a NaN, a digit or a U+0000.
"""

import json
import math
import struct
from datetime import date, datetime, time
from fractions import Fraction

from sql.datatypes import (BIGNUMERIC, BOOL, BYTES, DATE, DATETIME, FLOAT64, GEOGRAPHY, INT64, JSON,
                           NUMERIC, STRING, TIME, TIMESTAMP)

_MAGNITUDE = 2**63 - 1
_DECIMAL_UNIT = 10**38
_DECIMAL_BIAS = 2**255


def store(value, datatype):
    if value is None:
        return None
    if datatype in _CODECS:
        return _CODECS[datatype][0](value)
    return json.dumps([store(*item) for item in _typed_items(value, datatype)])


def load(stored, datatype):
    if stored is None:
        return None
    if datatype in _CODECS:
        return _CODECS[datatype][1](stored)
    return [load(*item) for item in _typed_items(json.loads(stored), datatype)]


def literal(value, datatype):
    """The stored form as SQLite source text. It never holds a single quote."""
    stored = store(value, datatype)
    if stored is None:
        return "NULL"
    # The sum keeps ORDER BY and GROUP BY from taking the number for a column's position.
    return f"({stored} + 0)" if isinstance(stored, int) else f"'{stored}'"


def _typed_items(items, datatype):
    if datatype.element:
        return ((item, datatype.element) for item in items)
    return zip(items, (member for _, member in datatype.members))


def _store_double(number):
    # With its sign set NaN sorts first, as it does in the service.
    signed = math.copysign(number, -1) if math.isnan(number) else number
    bits, = struct.unpack("q", struct.pack("d", signed))
    return bits ^ _MAGNITUDE if bits < 0 else bits


def _load_double(key):
    return struct.unpack("d", struct.pack("q", key ^ _MAGNITUDE if key < 0 else key))[0]


_TEXT = (lambda text: text.encode().hex(), lambda digits: bytes.fromhex(digits).decode())
_DECIMAL = (lambda number: f"{int(number * _DECIMAL_UNIT) + _DECIMAL_BIAS:064x}",
            lambda digits: Fraction(int(digits, 16) - _DECIMAL_BIAS, _DECIMAL_UNIT))
_CODECS = {
    INT64: (int, int),
    BOOL: (int, bool),
    FLOAT64: (_store_double, _load_double),
    NUMERIC: _DECIMAL,
    BIGNUMERIC: _DECIMAL,
    STRING: _TEXT,
    JSON: _TEXT,
    GEOGRAPHY: _TEXT,
    BYTES: (bytes.hex, bytes.fromhex),
    DATE: (date.isoformat, date.fromisoformat),
    TIME: (time.isoformat, time.fromisoformat),
    DATETIME: (datetime.isoformat, datetime.fromisoformat),
    TIMESTAMP: (datetime.isoformat, datetime.fromisoformat),
}
