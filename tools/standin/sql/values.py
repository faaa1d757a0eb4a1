"""Values as text: reading literals and parameters, writing cells, and CAST.

In Python a value is an int, float, bool, str, bytes, Fraction (both decimal types), date, time,
datetime (a TIMESTAMP is in UTC), or a list (ARRAY and STRUCT).
"""

import base64
import json
import math
import re
from datetime import date, datetime, time, timedelta
from decimal import Decimal
from fractions import Fraction

from errors import QueryError
from sql.datatypes import (BIGNUMERIC, BOOL, BYTES, DATE, DATETIME, FLOAT64, GEOGRAPHY, INT64, JSON,
                           NUMBERS, NUMERIC, STRING, TEMPORAL, TIME, TIMESTAMP)

EPOCH = datetime(1970, 1, 1)
MICROSECOND = timedelta(microseconds=1)

# Fraction digits, and the lowest and highest value counted in units of the last digit.
_EXACT = {INT64: (0, -2**63, 2**63 - 1), NUMERIC: (9, 1 - 10**38, 10**38 - 1),
          BIGNUMERIC: (38, -2**255, 2**255 - 1)}
_NUMBER = r"[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d{1,4})?"
_DATE = r"(\d{4})-(\d\d?)-(\d\d?)"
_TIME = r"(\d\d?):(\d\d?):(\d\d?)(?:\.(\d{1,6}))?"
_ZONE = r"(?: ?(?:Z|UTC|([+-])(0?\d|1[0-4])(?::?([0-5]\d))?))?"
_SHAPE = r"(?:(?:MULTI)?(?:POINT|LINESTRING|POLYGON)|GEOMETRYCOLLECTION) ?(?:\(.*\)|EMPTY)"


def parse(text, datatype):
    try:
        return _PARSERS[datatype](text)
    except (ValueError, OverflowError):
        raise QueryError(f"Invalid {datatype} value: '{text[:100]}'") from None


def fit(number, datatype):
    """Rounds half away from zero to an exact type, and checks its range."""
    scale, lowest, highest = _EXACT[datatype]
    units = (abs(number) * 10**scale * 2 + 1) // 2 * (-1 if number < 0 else 1)
    if not lowest <= units <= highest:
        raise QueryError(f"{datatype} overflow")
    return Fraction(units, 10**scale) if scale else units


def cell(value, datatype, int64_timestamps):
    """The "v" member of a result cell."""
    if datatype.element:
        if None in (value or []):
            raise QueryError("Array cannot have a null element; error in writing field")
        return [{"v": cell(item, datatype.element, int64_timestamps)} for item in value or []]
    if value is None:
        return None
    if datatype.members:
        return {"f": [{"v": cell(item, member, int64_timestamps)}
                      for item, (_, member) in zip(value, datatype.members)]}
    if datatype == TIMESTAMP:
        micros = (value - EPOCH) // MICROSECOND
        return str(micros) if int64_timestamps else _double_text(micros / 10**6)
    return _CELL_WRITERS.get(datatype, str)(value)


def caster(source, target):
    """The function that casts between two different types, or None where CAST is refused."""
    if source == STRING and target == BYTES:
        return str.encode
    if source == STRING and target in (*NUMBERS, *TEMPORAL, BOOL):
        return lambda text: parse(text.strip(), target)
    if target == STRING:
        return _STRING_CASTS.get(source)
    if source in NUMBERS and target in NUMBERS:
        return float if target == FLOAT64 else lambda number: fit(Fraction(number), target)
    return _OTHER_CASTS.get((source, target))


def _match(pattern, text):
    found = re.fullmatch(pattern, text, re.ASCII | re.IGNORECASE)
    if not found:
        raise ValueError(text)
    return found


def _parse_time(text):
    *clock, fraction = _match(_TIME, text).groups("")
    return time(*map(int, clock), int(fraction.ljust(6, "0")))


def _parse_datetime(text):
    *day, clock = _match(rf"{_DATE}(?:[T ](.*))?", text).groups("0:0:0")
    return datetime.combine(date(*map(int, day)), _parse_time(clock))


def _parse_timestamp(text):
    found = _match(rf"([\d-]{{8,10}}(?:[T ][\d:.]+)?){_ZONE}", text)
    local, sign, hours, minutes = found.groups("0")
    offset = timedelta(hours=int(hours), minutes=int(minutes))
    return _parse_datetime(local) - (-offset if sign == "-" else offset)


def _parse_json(text):
    return json.dumps(json.loads(text), ensure_ascii=False, allow_nan=False, separators=(",", ":"))


def _double_text(number):
    """The shortest digits, with an exponent outside 0.001 to 10^7: 2.5, 1.0E20."""
    if not math.isfinite(number):
        return {"nan": "NaN", "inf": "Infinity", "-inf": "-Infinity"}[repr(number)]
    if number == 0 or 1e-3 <= abs(number) < 1e7:
        return repr(number)
    mantissa, exponent = f"{Decimal(repr(number)).normalize():E}".split("E")
    return f"{mantissa}{'' if '.' in mantissa else '.0'}E{int(exponent)}"


def _decimal_text(number):
    whole, fraction = divmod(int(abs(number) * 10**38), 10**38)
    return f"{'-' if number < 0 else ''}{whole}.{fraction:038}".rstrip("0").rstrip(".")


def _clock_text(value):
    return re.sub(r"(\.\d{3})000$", r"\1", str(value))


def _bool_text(value):
    return "true" if value else "false"


def _midnight(day):
    return datetime.combine(day, time())


_PARSERS = {
    INT64: lambda text: fit(int(_match(r"[+-]?\d+", text)[0]), INT64),
    FLOAT64: lambda text: float(_match(rf"{_NUMBER}|[+-]?(?:inf|infinity|nan)", text)[0]),
    NUMERIC: lambda text: fit(Fraction(_match(_NUMBER, text)[0]), NUMERIC),
    BIGNUMERIC: lambda text: fit(Fraction(_match(_NUMBER, text)[0]), BIGNUMERIC),
    BOOL: lambda text: _match("true|false", text)[0].lower() == "true",
    STRING: str,
    BYTES: lambda text: base64.b64decode(text, validate=True),
    DATE: lambda text: date(*map(int, _match(_DATE, text).groups())),
    TIME: _parse_time,
    DATETIME: _parse_datetime,
    TIMESTAMP: _parse_timestamp,
    JSON: _parse_json,
    GEOGRAPHY: lambda text: _match(_SHAPE, text)[0],
}

_CELL_WRITERS = {
    FLOAT64: _double_text,
    NUMERIC: _decimal_text,
    BIGNUMERIC: _decimal_text,
    BOOL: _bool_text,
    BYTES: lambda data: base64.b64encode(data).decode(),
    DATETIME: datetime.isoformat,
}

_STRING_CASTS = {
    INT64: str,
    FLOAT64: lambda number: repr(number).removesuffix(".0"),
    NUMERIC: _decimal_text,
    BIGNUMERIC: _decimal_text,
    BOOL: _bool_text,
    BYTES: bytes.decode,
    DATE: str,
    TIME: _clock_text,
    DATETIME: _clock_text,
    TIMESTAMP: lambda instant: _clock_text(instant) + "+00",
}

_OTHER_CASTS = {
    (INT64, BOOL): bool,
    (BOOL, INT64): int,
    (DATE, DATETIME): _midnight,
    (DATE, TIMESTAMP): _midnight,
    (DATETIME, DATE): datetime.date,
    (DATETIME, TIME): datetime.time,
    (DATETIME, TIMESTAMP): lambda value: value,
    (TIMESTAMP, DATE): datetime.date,
    (TIMESTAMP, TIME): datetime.time,
    (TIMESTAMP, DATETIME): lambda value: value,
}
