"""Operators, scalar functions and aggregates."""

import base64
import math
import operator
import re
from datetime import datetime, timedelta, timezone
from fractions import Fraction

from errors import QueryError
from sql import values
from sql.datatypes import (BOOL, BYTES, DATE, DATETIME, FLOAT64, GEOGRAPHY, INT64, JSON, NUMBERS,
                           ORDERED, STRING, TIMESTAMP, array_of)
from sql.terms import Term, can_coerce, combine, no_signature, settled

COMPARISONS = {"=": operator.eq, "!=": operator.ne, "<>": operator.ne, "<": operator.lt,
               "<=": operator.le, ">": operator.gt, ">=": operator.ge}
AGGREGATES = ("COUNT", "MIN", "MAX", "SUM", "AVG")

_ARITHMETIC = {"+": operator.add, "-": operator.sub, "*": operator.mul}
_LONGEST_ARRAY = 2**20 - 1


def condition(term, purpose):
    if not can_coerce(term, BOOL):
        raise QueryError(f"{purpose} should return type BOOL, but returns {term.type}")
    return term


def logical(word, terms):
    sql = f" {word} ".join(condition(term, f"Operand of {word}").sql for term in terms)
    return combine(sql, BOOL, *terms)


def negation(term):
    return combine(f"NOT {condition(term, 'Operand of NOT').sql}", BOOL, term)


def compare(runtime, symbol, *operands):
    left, right = runtime.unify(operands, f"operator {symbol}")
    if left.type not in ORDERED:
        raise no_signature(f"operator {symbol}", operands)
    if left.type == FLOAT64:  # Stored forms would make NaN equal itself, and the zeros differ.
        return runtime.call(symbol, COMPARISONS[symbol], BOOL, left, right)
    return combine(f"{left.sql} {symbol} {right.sql}", BOOL, left, right)


def arithmetic(runtime, symbol, *operands):
    left, right = runtime.unify(operands, f"operator {symbol}")
    if left.type not in NUMBERS:
        raise no_signature(f"operator {symbol}", operands)
    result = FLOAT64 if symbol == "/" and left.type == INT64 else left.type
    function = _ARITHMETIC.get(symbol, _divide)
    return runtime.call(symbol, lambda *pair: _checked(function(*pair), pair, result), result,
                        left, right)


def choice(runtime, conditions, outcomes):
    """CASE: there is one more outcome than there are conditions."""
    *results, otherwise = runtime.unify(outcomes, "CASE")
    arms = " ".join(f"WHEN {condition(test, 'Condition').sql} THEN {result.sql}"
                    for test, result in zip(conditions, results))
    return combine(f"CASE {arms} ELSE {otherwise.sql} END", otherwise.type, *conditions, *outcomes)


def scalar(runtime, name, arguments):
    if name == "IF" and len(arguments) == 3:
        return choice(runtime, arguments[:1], arguments[1:])
    if (name == "COALESCE" and arguments) or (name == "IFNULL" and len(arguments) == 2):
        terms = runtime.unify(arguments, name)
        listed = ", ".join(term.sql for term in terms)
        return combine(f"coalesce({listed}, NULL)", terms[0].type, *terms)
    signatures = _concat_signatures(len(arguments)) if name == "CONCAT" else _SIGNATURES.get(name)
    if signatures is None:
        raise QueryError(f"Function not found: {name}")
    for types, result, function in signatures:
        if len(types) == len(arguments) and all(map(can_coerce, arguments, types)):
            return runtime.call(name, function, result, *map(runtime.cast, arguments, types))
    raise no_signature(name, arguments)


def aggregate(runtime, name, distinct, argument):
    """The argument of COUNT(*) is None."""
    if argument is None:
        return Term("count(*)", INT64, aggregated=True)
    argument = settled(argument)
    operand = f"{'DISTINCT ' if distinct else ''}{argument.sql}"
    if name == "COUNT":
        return Term(f"count({operand})", INT64, aggregated=True)
    if argument.type not in (ORDERED if name in ("MIN", "MAX") else NUMBERS):
        raise no_signature(f"aggregate function {name}", [argument])
    if name in ("MIN", "MAX"):
        return Term(f"{name}({operand})", argument.type, aggregated=True)
    gathered = Term(f"json_group_array({operand})", array_of(argument.type), aggregated=True)
    result = FLOAT64 if name == "AVG" and argument.type == INT64 else argument.type
    return runtime.call(name, lambda items: _total(name, items, result), result, gathered)


def minus(runtime, term):
    term = settled(term)
    if term.type not in NUMBERS:
        raise no_signature("operator -", [term])
    return runtime.call("-", lambda number: _checked(-number, [number], term.type), term.type, term)


def _total(name, items, result):
    numbers = [item for item in items if item is not None]
    if not numbers:
        return None
    total = sum(numbers)
    return _checked(_divide(total, len(numbers)) if name == "AVG" else total, numbers, result)


def _checked(number, operands, datatype):
    if datatype != FLOAT64:
        return values.fit(number, datatype)
    if math.isinf(number) and all(map(math.isfinite, operands)):
        raise QueryError("Floating point overflow")
    return float(number)


def _divide(dividend, divisor):
    if divisor == 0:
        raise QueryError(f"division by zero: {dividend} / {divisor}")
    return dividend / divisor if isinstance(dividend, float) else Fraction(dividend) / divisor


def _quotient(dividend, divisor):
    return values.fit(math.trunc(_divide(dividend, divisor)), INT64)


def _like(text, pattern):
    wildcards = {"%": ".*", "_": "."}
    pieces = re.findall(r"\\.|.", pattern, re.DOTALL)
    if "\\" in pieces:
        raise QueryError("LIKE pattern ends with a backslash")
    expression = "".join(wildcards.get(piece) or re.escape(piece[-1]) for piece in pieces)
    return bool(re.fullmatch(expression, text, re.DOTALL))


def _substring(text, position, length=None):
    if length is not None and length < 0:
        raise QueryError("Third argument in SUBSTR() cannot be negative")
    return text[position - 1 if position > 0 else position:][:length]


def _repeat(text, count):
    if not 0 <= count * len(text) <= 100_000_000:
        raise QueryError("Output of REPEAT exceeds the allowed size")
    return text * count


def _generate_array(first, last, step=1):
    numbers = range(first, last + (1 if step > 0 else -1), step)
    if len(numbers) > _LONGEST_ARRAY:
        raise QueryError("GENERATE_ARRAY produced too many elements")
    return numbers


def _now():
    return datetime.now(timezone.utc).replace(tzinfo=None)


def _concat_signatures(count):
    count = max(count, 1)
    return [((STRING,) * count, STRING, lambda *parts: "".join(parts)),
            ((BYTES,) * count, BYTES, lambda *parts: b"".join(parts))]


# For each name: argument types, result type and the function. A NULL argument gives NULL.
_SIGNATURES = {
    "LIKE": [((STRING, STRING), BOOL, _like)],
    "LENGTH": [((text,), INT64, len) for text in (STRING, BYTES)],
    "BYTE_LENGTH": [((STRING,), INT64, lambda text: len(text.encode())), ((BYTES,), INT64, len)],
    "UPPER": [((STRING,), STRING, str.upper)],
    "LOWER": [((STRING,), STRING, str.lower)],
    "TRIM": [((STRING,), STRING, str.strip)],
    "CHR": [((INT64,), STRING, chr)],
    "REPEAT": [((text, INT64), text, _repeat) for text in (STRING, BYTES)],
    "SUBSTR": [((text, *[INT64] * count), text, _substring)
               for text in (STRING, BYTES) for count in (1, 2)],
    "TO_HEX": [((BYTES,), STRING, bytes.hex)],
    "FROM_HEX": [((STRING,), BYTES, bytes.fromhex)],
    "TO_BASE64": [((BYTES,), STRING, lambda data: base64.b64encode(data).decode())],
    "FROM_BASE64": [((STRING,), BYTES, lambda text: values.parse(text, BYTES))],
    "ABS": [((number,), number, abs) for number in NUMBERS],
    "DIV": [((INT64, INT64), INT64, _quotient)],
    "MOD": [((INT64, INT64), INT64, lambda a, b: a - b * _quotient(a, b))],
    "IS_NAN": [((FLOAT64,), BOOL, math.isnan)],
    "GENERATE_ARRAY": [((INT64,) * count, array_of(INT64), _generate_array) for count in (2, 3)],
    "CURRENT_DATE": [((), DATE, lambda: _now().date())],
    "CURRENT_DATETIME": [((), DATETIME, _now)],
    "CURRENT_TIMESTAMP": [((), TIMESTAMP, _now)],
    "TIMESTAMP_MICROS": [((INT64,), TIMESTAMP, lambda n: values.EPOCH + timedelta(microseconds=n))],
    "UNIX_MICROS": [((TIMESTAMP,), INT64, lambda at: (at - values.EPOCH) // values.MICROSECOND)],
    "PARSE_JSON": [((STRING,), JSON, lambda text: values.parse(text, JSON))],
    "ST_GEOGFROMTEXT": [((STRING,), GEOGRAPHY, lambda text: values.parse(text, GEOGRAPHY))],
}
