"""Reads one statement and plans it. Nothing changes until the plan is run."""

import itertools
from dataclasses import dataclass
from typing import Callable, NamedTuple

from errors import ApiError, QueryError
from sql import storage, values
from sql.datatypes import from_field, to_field
from sql.expressions import Expressions, at_query, read_alias, read_type
from sql.queries import Queries, read_path, table_columns
from sql.scope import Scope, find
from sql.terms import can_coerce, settled


@dataclass
class Result:
    fields: list | None = None
    rows: list | None = None  # In stored form.
    affected: int | None = None

    def __post_init__(self):
        self._types = [from_field(field) for field in self.fields or []]

    def row(self, index, int64_timestamps):
        return {"f": [{"v": values.cell(storage.load(stored, datatype), datatype, int64_timestamps)}
                      for stored, datatype in zip(self.rows[index], self._types)]}


class Plan(NamedTuple):
    fields: list | None  # The reply's schema.
    run: Callable[[], Result]


class Statements:
    def __init__(self, tokens, context):
        self._tokens = tokens
        self._context = context
        self._catalog = context.catalog
        self._queries = Queries(tokens, context)

    def read(self):
        readers = {"INSERT": self._insert, "UPDATE": self._update, "DELETE": self._delete,
                   "CREATE": self._create, "DROP": self._drop, "ALTER": self._alter}
        plan = readers.get(self._tokens.accept_any(*readers), self._query)()
        self._tokens.accept(";")
        if self._tokens.peek().kind != "end":
            raise self._tokens.unexpected("end of input")
        return plan

    def _query(self):
        relation = self._queries.read()
        fields = _result_fields(relation.columns)
        return Plan(fields, lambda: Result(fields, rows=self._execute(relation.sql)[0]))

    def _execute(self, sql):
        return self._context.runtime.execute(self._catalog.database, sql)

    def _path(self):
        return self._context.qualify(read_path(self._tokens))

    def _target(self):
        """The table that is to change, its SQLite name and its columns."""
        table = self._catalog.table(*self._path())
        if table.kind != "TABLE" or not table.fields:
            raise QueryError(f"{table.id} is not a table with a schema, and cannot be changed")
        name = self._catalog.storage(table)
        return table, name, table_columns(name, table)

    def _change(self, table, sql):
        return Plan(table.fields, lambda: Result(table.fields, affected=self._execute(sql)[1]))

    def _insert(self):
        tokens = self._tokens
        tokens.accept("INTO")
        table, name, columns = self._target()
        targets = columns
        if tokens.at("(") and not at_query(tokens):
            targets = tokens.enclosed(lambda: self._target_column(table, columns))
        if tokens.accept("VALUES"):
            source = "VALUES " + ", ".join(tokens.separated(lambda: self._row(targets)))
        else:
            relation = self._queries.read()
            _check_assignable(relation.columns, targets)
            source = self._queries.converted(relation, [target.type for target in targets]).sql
        return self._change(table, f"INSERT INTO {name} ({_column_list(targets)}) {source}")

    def _target_column(self, table, columns):
        name = self._tokens.name()
        column = find(columns, name)
        if column is None:
            raise QueryError(f"Column {name} is not present in table {table.id}")
        return column

    def _row(self, targets):
        return self._assigned(self._tokens.enclosed(Expressions(self._queries, Scope()).read),
                              targets)

    def _assigned(self, terms, targets):
        _check_assignable(terms, targets)
        cast = self._context.runtime.cast
        return f"({', '.join(cast(term, target.type).sql for term, target in zip(terms, targets))})"

    def _update(self):
        table, name, columns = self._target()
        scope = self._row_scope(table, columns)
        self._tokens.expect("SET")
        targets, terms = zip(*self._tokens.separated(lambda: self._assignment(scope)))
        changes = f"({_column_list(targets)}) = {self._assigned(terms, targets)}"
        return self._change(table, f"UPDATE {name} SET {changes} {self._where(scope, 'UPDATE')}")

    def _assignment(self, scope):
        tokens = self._tokens
        if tokens.peek(1).key == "." and scope.source(str(tokens.peek().value)):
            tokens.name()
            tokens.expect(".")
        target = scope.resolve(tokens.name(), qualifies=False)
        tokens.expect("=")
        return target, Expressions(self._queries, scope).read()

    def _delete(self):
        self._tokens.accept("FROM")
        table, name, columns = self._target()
        where = self._where(self._row_scope(table, columns), "DELETE")
        return self._change(table, f"DELETE FROM {name} {where}")

    def _row_scope(self, table, columns):
        scope = Scope()
        scope.add(read_alias(self._tokens) or table.name, columns)
        return scope

    def _where(self, scope, statement):
        if not self._tokens.accept("WHERE"):
            raise QueryError(f"{statement} must have a WHERE clause")
        return f"WHERE {self._queries.row_condition(scope, 'WHERE')}"

    def _create(self):
        tokens = self._tokens
        replacing = tokens.accept("OR", "REPLACE")
        kind = "VIEW" if tokens.accept("VIEW") else "TABLE"
        if kind == "TABLE":
            tokens.expect("TABLE")
        optional = not replacing and tokens.accept("IF", "NOT", "EXISTS")
        *place, name = self._path()
        dataset = self._catalog.dataset(*place)
        fields, query = self._view() if kind == "VIEW" else (tokens.enclosed(self._field), None)
        _check_distinct(fields)
        existing = dataset.tables.get(name)
        if existing and not (replacing or optional):
            raise ApiError(409, f"Already Exists: Table {existing.id}")

        def run():
            if existing and replacing:
                self._catalog.drop(existing)
            if name not in dataset.tables:
                dataset.add(name, fields, kind, query)
            return Result(fields)

        return Plan(fields, run)

    def _view(self):
        self._tokens.expect("AS")
        start = self._tokens.peek().start
        fields = _result_fields(self._queries.read().columns)
        return fields, self._tokens.text[start:self._tokens.peek().start]

    def _field(self):
        tokens = self._tokens
        field = to_field(tokens.name(), read_type(tokens))
        if field["mode"] == "NULLABLE" and tokens.accept("NOT", "NULL"):
            field["mode"] = "REQUIRED"
        if tokens.accept("OPTIONS"):
            tokens.expect("(", "DESCRIPTION", "=")
            field["description"] = tokens.take("string")
            tokens.expect(")")
        return field

    def _drop(self):
        kind = self._tokens.accept_any("TABLE", "VIEW")
        if kind is None:
            raise self._tokens.unexpected()
        optional = self._tokens.accept("IF", "EXISTS")
        *place, name = self._path()
        if optional and name not in self._catalog.dataset(*place).tables:
            return Plan(None, Result)
        table = self._catalog.table(*place, name)
        if table.kind != kind:
            raise QueryError(f"Cannot drop {table.id}, which has type {table.kind}, as a {kind}")

        def run():
            self._catalog.drop(table)
            return Result()

        return Plan(None, run)

    def _alter(self):
        self._tokens.expect("TABLE")
        table, _, _ = self._target()
        fields = self._tokens.separated(self._added_field)
        _check_distinct(table.fields + fields)

        def run():
            for field in fields:
                self._catalog.add_column(table, field)
            return Result()

        return Plan(None, run)

    def _added_field(self):
        self._tokens.expect("ADD", "COLUMN")
        field = self._field()
        if field["mode"] == "REQUIRED":
            raise QueryError("Cannot add required fields to an existing schema.")
        return field


def _result_fields(columns):
    """Unnamed columns become f0_, f1_...; a repeated name gets _1, _2..."""
    unnamed, taken, fields = itertools.count(), set(), []
    for column in columns:
        name = base = column.name or f"f{next(unnamed)}_"
        suffixes = itertools.count(1)
        while name.lower() in taken:
            name = f"{base}_{next(suffixes)}"
        taken.add(name.lower())
        fields.append(to_field(name, settled(column).type))
    return fields


def _column_list(targets):
    names = [target.sql.partition(".")[2] for target in targets]
    if len(set(names)) != len(names):
        raise QueryError("A column is assigned more than once")
    return ", ".join(names)


def _check_assignable(terms, targets):
    if len(terms) != len(targets):
        raise QueryError("Inserted row has wrong column count; "
                         f"Has {len(terms)}, expected {len(targets)}")
    for term, target in zip(terms, targets):
        if not can_coerce(term, target.type):
            raise QueryError(f"Value has type {term.type} which cannot be assigned to column "
                             f"{target.name}, which has type {target.type}")


def _check_distinct(fields):
    names = [field["name"].lower() for field in fields]
    for name in names:
        if names.count(name) > 1:
            raise QueryError(f"Duplicate column name {name}")
