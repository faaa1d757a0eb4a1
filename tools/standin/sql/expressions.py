"""Reads expressions and type names, translating as it goes."""

from dataclasses import replace

from errors import QueryError
from sql import functions, values
from sql.datatypes import (BIGNUMERIC, BOOL, BYTES, FLOAT64, INT64, JSON, NUMERIC, SQL_TYPES,
                           STRING, TEMPORAL, UNTYPED, array_of, struct_of)
from sql.scope import find, same_name
from sql.terms import combine, constant, settled

_WORD_CONSTANTS = {"NULL": constant(None, UNTYPED), "TRUE": constant(True, BOOL),
                   "FALSE": constant(False, BOOL)}
_LITERAL_TYPES = (*TEMPORAL, NUMERIC, BIGNUMERIC, JSON)


def read_type(tokens):
    if tokens.accept("ARRAY", "<"):
        element = read_type(tokens)
        tokens.expect(">")
        return _array_type(element)
    if tokens.accept("STRUCT"):
        return struct_of(tokens.enclosed(lambda: (tokens.name(), read_type(tokens)), "<", ">"))
    name = tokens.name()
    if name.upper() not in SQL_TYPES:
        raise QueryError(f"Type not found: {name}")
    return SQL_TYPES[name.upper()]


def read_alias(tokens):
    return tokens.name() if tokens.accept("AS") or tokens.peek().is_name else None


def at_query(tokens):
    """Whether a query in parentheses comes next."""
    return tokens.at("(", "SELECT") or tokens.at("(", "WITH")


def _array_type(element):
    if element.element:
        raise QueryError("Arrays of arrays are not supported")
    return array_of(element)


class Expressions:
    """The methods run from the loosest operator to the tightest."""

    def __init__(self, queries, scope):
        self._queries = queries
        self._scope = scope
        self._tokens = queries.tokens
        self._runtime = queries.context.runtime
        self._parameters = queries.context.parameters

    def read(self):
        return self._chain("OR", lambda: self._chain("AND", self._negation))

    def condition(self, clause):
        return functions.condition(self.read(), f"{clause} clause")

    def aliased(self):
        term = self.read()
        return replace(term, name=read_alias(self._tokens) or term.name)

    def _chain(self, word, read_operand):
        terms = [read_operand()]
        while self._tokens.accept(word):
            terms.append(read_operand())
        return functions.logical(word, terms) if len(terms) > 1 else terms[0]

    def _negation(self):
        if self._tokens.accept("NOT"):
            return functions.negation(self._negation())
        return self._comparison()

    def _comparison(self):
        tokens, left = self._tokens, self._sum()
        if symbol := tokens.accept_any(*functions.COMPARISONS):
            return self._compare(symbol, left, self._sum())
        tests = {"IS": self._is, "IN": self._in, "BETWEEN": self._between, "LIKE": self._like}
        negated = tokens.peek(1).key in ("IN", "BETWEEN", "LIKE") and tokens.accept("NOT")
        word = tokens.accept_any(*tests)
        if word is None:
            return left
        negated = negated or (word == "IS" and tokens.accept("NOT"))
        return functions.negation(tests[word](left)) if negated else tests[word](left)

    def _compare(self, symbol, left, right):
        return functions.compare(self._runtime, symbol, left, right)

    def _is(self, left):
        word = self._tokens.accept_any(*_WORD_CONSTANTS)
        if word is None:
            raise self._tokens.unexpected()
        if word != "NULL":
            functions.condition(left, "Operand of IS")
        return combine(f"{left.sql} IS {_WORD_CONSTANTS[word].sql}", BOOL, left)

    def _in(self, left):
        if at_query(self._tokens):
            sql, column = self._subquery()
            left, column = self._runtime.unify([left, column], "operator IN")
            return combine(f"{left.sql} IN (SELECT {column.sql} FROM {sql})", BOOL, left)
        terms = self._runtime.unify([left, *self._tokens.enclosed(self.read)], "operator IN")
        listed = ", ".join(term.sql for term in terms[1:])
        return combine(f"{terms[0].sql} IN ({listed})", BOOL, *terms)

    def _between(self, left):
        lower = self._compare(">=", left, self._sum())
        self._tokens.expect("AND")
        return functions.logical("AND", [lower, self._compare("<=", left, self._sum())])

    def _like(self, left):
        return functions.scalar(self._runtime, "LIKE", [left, self._sum()])

    def _sum(self):
        term = self._product()
        while symbol := self._tokens.accept_any("+", "-"):
            term = functions.arithmetic(self._runtime, symbol, term, self._product())
        return term

    def _product(self):
        term = self._signed()
        while symbol := self._tokens.accept_any("*", "/", "||"):
            if symbol == "||":
                term = functions.scalar(self._runtime, "CONCAT", [term, self._signed()])
            else:
                term = functions.arithmetic(self._runtime, symbol, term, self._signed())
        return term

    def _signed(self):
        tokens = self._tokens
        if tokens.peek().key in ("+", "-") and tokens.peek(1).kind in ("integer", "float"):
            return self._number(tokens.next().key)
        if tokens.accept("-"):
            return functions.minus(self._runtime, self._signed())
        term = self._primary()
        while tokens.accept("."):
            term = self._member(term, tokens.name())
        return term

    def _primary(self):
        tokens = self._tokens
        token = tokens.peek()
        readers = {"(": self._parenthesized, "[": self._array, "CASE": self._case,
                   "CAST": self._cast, "SAFE_CAST": self._cast, "STRUCT": self._struct,
                   "EXISTS": self._exists}
        if token.key in readers:
            return readers[token.key]()
        if token.kind in ("integer", "float"):
            return self._number("")
        if SQL_TYPES.get(token.key) in _LITERAL_TYPES and tokens.peek(1).kind == "string":
            datatype = read_type(tokens)
            return constant(values.parse(tokens.take("string"), datatype), datatype)
        if (token.is_name or token.key == "IF") and tokens.peek(1).key == "(":
            return self._call()
        return self._column() if token.is_name else self._constant()

    def _constant(self):
        token = self._tokens.peek()
        if token.key in _WORD_CONSTANTS:
            term = _WORD_CONSTANTS[token.key]
        elif token.kind in ("string", "bytes"):
            term = constant(token.value, STRING if token.kind == "string" else BYTES)
        elif token.kind == "named":
            term = self._parameters.named(token.value[1:], self._tokens.place(token.start))
        elif token.kind == "position":
            term = self._parameters.positional(token.value)
        else:
            raise self._tokens.unexpected()
        self._tokens.next()
        return term

    def _number(self, sign):
        token = self._tokens.next()
        text = sign + token.value
        if token.kind == "float":
            return constant(values.parse(text, FLOAT64), FLOAT64, text)
        decimal = str(int(text, 16)) if "x" in text.lower() else text
        return constant(values.parse(decimal, INT64), INT64)

    def _column(self):
        name = self._tokens.name()
        found = self._scope.resolve(name, qualifies=self._tokens.at("."))
        if isinstance(found, list):
            self._tokens.expect(".")
            table, name = name, self._tokens.name()
            found = find(found, name)
            if found is None:
                raise QueryError(f"Name {name} not found inside {table}")
        return replace(found, name=name)

    def _member(self, term, name):
        for index, (known, datatype) in enumerate(term.type.members):
            if same_name(known, name):
                member = combine(f"json_extract({term.sql}, '$[{index}]')", datatype, term)
                return replace(member, name=name)
        raise QueryError(f"Cannot access field {name} on a value with type {term.type}")

    def _call(self):
        tokens = self._tokens
        name = tokens.next().value.upper()
        if name not in functions.AGGREGATES:
            arguments = tokens.enclosed(self.read, may_be_empty=True)
            return functions.scalar(self._runtime, name, arguments)
        tokens.expect("(")
        distinct = tokens.accept("DISTINCT")
        argument = None if name == "COUNT" and not distinct and tokens.accept("*") else self.read()
        tokens.expect(")")
        return functions.aggregate(self._runtime, name, distinct, argument)

    def _cast(self):
        safe = self._tokens.next().key == "SAFE_CAST"
        self._tokens.expect("(")
        term = self.read()
        self._tokens.expect("AS")
        target = read_type(self._tokens)
        self._tokens.expect(")")
        # Wrapped, because the result of a CAST is not a literal that could coerce further.
        return combine(self._runtime.cast(term, target, safe).sql, target, term)

    def _case(self):
        tokens = self._tokens
        tokens.expect("CASE")
        subject = None if tokens.at("WHEN") else self.read()
        conditions, outcomes = [], []
        while not conditions or tokens.at("WHEN"):
            tokens.expect("WHEN")
            conditions.append(self._compare("=", subject, self.read()) if subject else self.read())
            tokens.expect("THEN")
            outcomes.append(self.read())
        outcomes.append(self.read() if tokens.accept("ELSE") else _WORD_CONSTANTS["NULL"])
        tokens.expect("END")
        return functions.choice(self._runtime, conditions, outcomes)

    def _array(self):
        items = self._tokens.enclosed(self.read, "[", "]", may_be_empty=True)
        items = self._runtime.unify(items, "array literal")
        return self._gather(items, _array_type(items[0].type if items else INT64))

    def _struct(self):
        self._tokens.expect("STRUCT")
        items = [settled(item) for item in self._tokens.enclosed(self.aliased)]
        return self._gather(items, struct_of((item.name or f"_field_{number}", item.type)
                                             for number, item in enumerate(items, 1)))

    def _gather(self, items, datatype):
        return self._runtime.call("gather", lambda *all_: all_, datatype, *items, takes_null=True)

    def _parenthesized(self):
        if at_query(self._tokens):
            sql, column = self._subquery()
            listed = combine(f"SELECT json_group_array({column.sql}) FROM {sql}",
                             array_of(column.type))
            return self._runtime.call("only", _only_element, column.type, listed)
        self._tokens.expect("(")
        term = self.read()
        self._tokens.expect(")")
        return term

    def _exists(self):
        self._tokens.expect("EXISTS")
        return combine(f"EXISTS ({self._queries.enclosed(self._scope).sql})", BOOL)

    def _subquery(self):
        sql, columns = self._queries.as_source(self._queries.enclosed(self._scope))
        if len(columns) != 1:
            raise QueryError("A subquery used as a value must have exactly one output column")
        return sql, settled(columns[0])


def _only_element(items):
    if len(items) > 1:
        raise QueryError("Scalar subquery produced more than one element")
    return items[0] if items else None
