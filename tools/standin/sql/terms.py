"""Translated expressions, and the rules by which one type stands in for another."""

from dataclasses import dataclass, replace

from errors import QueryError
from sql import storage, values
from sql.datatypes import (BIGNUMERIC, DATE, DATETIME, FLOAT64, INT64, NUMBERS, NUMERIC, STRING,
                           TEMPORAL, UNTYPED, Type)


@dataclass(frozen=True)
class Term:
    sql: str
    type: Type
    name: str | None = None  # What a result column made from it is called.
    text: str | None = None  # Of a constant that its use may read as another type.
    columns: frozenset = frozenset()  # Those it reads outside any aggregate.
    aggregated: bool = False


def constant(value, datatype, text=None):
    text = value if datatype == STRING else text
    return Term(storage.literal(value, datatype), datatype, text=text)


def combine(sql, datatype, *parts):
    return Term(f"({sql})", datatype, columns=frozenset().union(*(part.columns for part in parts)),
                aggregated=any(part.aggregated for part in parts))


def settled(term):
    """A NULL that nothing gave a type is an INT64."""
    return replace(term, type=INT64) if term.type == UNTYPED else term


def can_coerce(term, target):
    source = term.type
    if source in (target, UNTYPED) or _same_layout(source, target):
        return True
    if source == STRING:
        # Only a literal or a parameter, which may be NULL.
        return target in TEMPORAL and (term.text is not None or term.sql == "NULL")
    if source == FLOAT64:
        return target in (NUMERIC, BIGNUMERIC) and term.text is not None
    if source in NUMBERS and target in NUMBERS:
        return NUMBERS.index(source) < NUMBERS.index(target)
    return (source, target) == (DATE, DATETIME)


def _same_layout(source, target):
    """Member names do not matter when one STRUCT is taken for another."""
    return str(source) == str(target)


def supertype(terms, purpose):
    """The narrowest of the terms' types that all of them coerce to."""
    types = dict.fromkeys(term.type for term in terms if term.type != UNTYPED) or [INT64]
    ranked = sorted(types, key=lambda found: NUMBERS.index(found) if found in NUMBERS else 0)
    for candidate in ranked:
        if all(can_coerce(term, candidate) for term in terms):
            return candidate
    raise no_signature(purpose, terms)


def no_signature(purpose, terms):
    types = ", ".join(str(term.type) for term in terms)
    return QueryError(f"No matching signature for {purpose} for argument types: {types}")


class Runtime:
    """The Python functions that one statement's SQL calls back, and the running of that SQL."""

    def __init__(self):
        self._callbacks = []
        self._numbers = {}
        self._failure = None

    def call(self, label, function, result, *arguments, takes_null=False):
        """A term for function(*arguments). The same label and types give the same SQL."""
        number = self._register(label, function, result, arguments, takes_null)
        listed = ", ".join([str(number), *(argument.sql for argument in arguments)])
        return combine(f"callback({listed})", result, *arguments)

    def cast(self, term, target, safe=False):
        if term.type == UNTYPED or _same_layout(term.type, target):
            return replace(term, type=target, text=None)
        function = values.caster(term.type, target)
        if function is None:
            raise QueryError(f"Invalid cast from {term.type} to {target}")
        if safe:
            return self.call("SAFE_CAST", _or_null(function), target, term)
        if term.text is not None and (term.type == STRING or target in (NUMERIC, BIGNUMERIC)):
            # At once, so that a dry run sees a bad constant and a decimal keeps every digit.
            read = function if term.type == STRING else values.caster(STRING, target)
            return constant(read(term.text), target)
        return self.call("CAST", function, target, term)

    def unify(self, terms, purpose):
        common = supertype(terms, purpose)
        return [self.cast(term, common) for term in terms]

    def execute(self, database, sql):
        """Returns the rows, and the number of rows changed."""
        database.create_function("callback", -1, self._dispatch)
        try:
            cursor = database.execute(sql)
            return cursor.fetchall(), cursor.rowcount
        except database.Error as error:
            message = str(self._failure or error).removeprefix("CHECK constraint failed: ")
            raise QueryError(message) from None

    def _register(self, label, function, result, arguments, takes_null):
        types = tuple(argument.type for argument in arguments)
        number = self._numbers.setdefault((label, result, types), len(self._callbacks))
        if number == len(self._callbacks):
            self._callbacks.append((function, result, types, takes_null))
        return number

    def _dispatch(self, number, *stored):
        function, result, types, takes_null = self._callbacks[number]
        if None in stored and not takes_null:
            return None
        try:
            return storage.store(function(*map(storage.load, stored, types)), result)
        except (QueryError, ValueError, ArithmeticError) as error:
            self._failure = error  # SQLite reports only that a function failed.
            raise


def _or_null(function):
    def attempt(value):
        try:
            return function(value)
        except (QueryError, ValueError, ArithmeticError):
            return None

    return attempt
