"""Reads queries, translating as it goes."""

import itertools
from dataclasses import dataclass, field, replace
from typing import NamedTuple

from errors import ApiError, QueryError
from sql.datatypes import INT64, ORDERED, from_field
from sql.expressions import Expressions, at_query, read_alias
from sql.lexer import Tokens
from sql.scope import Scope
from sql.terms import Runtime, Term, settled, supertype

_AFTER_SELECT_LIST = ("FROM", "UNION", ";")


class Context:
    """What all parts of one statement share."""

    def __init__(self, catalog, project, default_dataset, parameters):
        self.catalog = catalog
        self.parameters = parameters
        self.runtime = Runtime()
        self.aliases = (f"t{number}" for number in itertools.count())
        self._project = default_dataset.get("projectId") or project
        self._dataset = default_dataset.get("datasetId")

    def qualify(self, path):
        """Completes a table's path to project, dataset and table."""
        if len(path) > 3:
            raise QueryError(f"Invalid table name: {'.'.join(path)}")
        if len(path) == 1 and not self._dataset:
            raise ApiError(400, f'Table "{path[0]}" must be qualified with a dataset '
                                "(e.g. dataset.table).")
        return [self._project, self._dataset][:3 - len(path)] + path


class Relation(NamedTuple):
    sql: str  # A SELECT whose columns are called c0, c1...
    columns: list  # Terms, of which the name and type count.


@dataclass
class _Select:
    scope: Scope
    items: list = field(default_factory=list)
    clauses: str = ""  # FROM and what follows it.
    distinct: bool = False
    groups: list = field(default_factory=list)

    def relation(self):
        listed = ", ".join(f"{item.sql} AS c{index}" for index, item in enumerate(self.items))
        return Relation(f"SELECT {'DISTINCT ' * self.distinct}{listed}{self.clauses}", self.items)

    def with_aliases(self):
        """The scope of GROUP BY, HAVING and ORDER BY, where the list's names come first."""
        scope = Scope(self.scope)
        scope.add(None, self.items)
        return scope

    def check_grouping(self, others=()):
        terms = [*self.items, *others]
        if not self.groups and not any(term.aggregated for term in terms):
            return
        grouped = {group.sql for group in self.groups}
        loose = {column.sql for column in self.scope.all_columns()} - grouped
        for term in terms:
            if term.sql not in grouped and term.columns & loose:
                raise QueryError(f"Expression references {term.name or 'a column'} which is "
                                 "neither grouped nor aggregated")


def column_terms(alias, named_types):
    return [_column_term(f"{alias}.c{index}", datatype, name)
            for index, (name, datatype) in enumerate(named_types)]


def table_columns(alias, table):
    return column_terms(alias, ((column["name"], from_field(column)) for column in table.fields))


def _column_term(sql, datatype, name):
    return Term(sql, datatype, name, columns=frozenset([sql]))


def read_path(tokens):
    """A table's path; back quotes may hold several parts, and a project name may have dashes."""
    text = tokens.name()
    while separator := tokens.accept_any(".", "-"):
        text += separator + (tokens.take("word") if tokens.peek().kind == "word" else tokens.name())
    return text.split(".")


class Queries:
    def __init__(self, tokens, context):
        self.tokens = tokens
        self.context = context
        self._named = {}  # The WITH queries in force.

    def read(self, outer=None):
        named = self._named
        if self.tokens.accept("WITH"):
            self.tokens.separated(self._name_query)
        select = self._union(outer)
        ordering = self._order_by(select) + self._limit()
        self._named = named
        relation = select.relation()
        return relation._replace(sql=relation.sql + ordering)

    def enclosed(self, outer=None):
        self.tokens.expect("(")
        relation = self.read(outer)
        self.tokens.expect(")")
        return relation

    def as_source(self, relation):
        """The relation as an item of FROM, and the terms that read its columns there."""
        alias = next(self.context.aliases)
        named_types = ((column.name, column.type) for column in relation.columns)
        return f"({relation.sql}) AS {alias}", column_terms(alias, named_types)

    def converted(self, relation, types):
        sql, columns = self.as_source(relation)
        items = list(map(self.context.runtime.cast, columns, types))
        items = [replace(item, name=column.name) for item, column in zip(items, columns)]
        return _Select(Scope(), items, f" FROM {sql}").relation()

    def _name_query(self):
        name = self.tokens.name()
        self.tokens.expect("AS")
        self._named = self._named | {name.lower(): self.enclosed()}

    def _union(self, outer):
        selects, kinds = [self._operand(outer)], set()
        while self.tokens.accept("UNION"):
            kind = self.tokens.accept_any("ALL", "DISTINCT")
            if kind is None or kinds - {kind}:
                raise self.tokens.unexpected("one of ALL and DISTINCT throughout")
            kinds.add(kind)
            selects.append(self._operand(outer))
        if not kinds:
            return selects[0]
        if len({len(select.items) for select in selects}) > 1:
            raise QueryError("Queries in UNION have mismatched column count")
        types = [supertype(column, "UNION") for column in zip(*(one.items for one in selects))]
        parts = [self.converted(select.relation(), types) for select in selects]
        sql = (" UNION ALL " if "ALL" in kinds else " UNION ").join(part.sql for part in parts)
        return self._select_all(Relation(sql, parts[0].columns), outer)

    def _operand(self, outer):
        if self.tokens.at("("):
            return self._select_all(self.enclosed(outer), outer)
        return self._select(outer)

    def _select_all(self, relation, outer):
        sql, columns = self.as_source(relation)
        return _Select(Scope(outer), columns, f" FROM {sql}")

    def _select(self, outer):
        """FROM is read before the list that precedes it, since it gives the names their meaning."""
        tokens = self.tokens
        tokens.expect("SELECT")
        select = _Select(Scope(outer), distinct=tokens.accept_any("ALL", "DISTINCT") == "DISTINCT")
        list_start = tokens.index
        if self._skip_to_from():
            select.clauses = f" FROM {self._from(select.scope)}"
        from_end, tokens.index = tokens.index, list_start
        select.items = list(itertools.chain(*tokens.separated(lambda: self._items(select.scope))))
        if select.clauses:
            tokens.expect("FROM")
            tokens.index = from_end
            self._filter_and_group(select)
        select.check_grouping()
        return select

    def _skip_to_from(self):
        depth = 0
        while (token := self.tokens.next()).kind != "end" and depth >= 0:
            if depth == 0 and token.key in _AFTER_SELECT_LIST:
                return token.key == "FROM"
            depth += {"(": 1, ")": -1}.get(token.key, 0)
        return False

    def _items(self, scope):
        tokens = self.tokens
        if tokens.accept("*"):
            if not scope.sources:
                raise QueryError("SELECT * must have a FROM clause")
            return scope.all_columns()
        if (tokens.peek(1).key, tokens.peek(2).key) == (".", "*"):
            name = tokens.name()
            tokens.expect(".", "*")
            if scope.source(name) is None:
                raise QueryError(f"Unrecognized name: {name}")
            return scope.source(name)
        return [Expressions(self, scope).aliased()]

    def _filter_and_group(self, select):
        tokens = self.tokens
        if tokens.accept("WHERE"):
            select.clauses += f" WHERE {self.row_condition(select.scope, 'WHERE')}"
        if tokens.accept("GROUP", "BY"):
            select.groups = tokens.separated(lambda: self._key(select, "GROUP BY"))
            select.clauses += f" GROUP BY {', '.join(group.sql for group in select.groups)}"
        if tokens.accept("HAVING"):
            condition = Expressions(self, select.with_aliases()).condition("HAVING")
            select.check_grouping([condition])
            select.clauses += f" HAVING {condition.sql}"

    def row_condition(self, scope, clause):
        condition = Expressions(self, scope).condition(clause)
        if condition.aggregated:
            raise QueryError(f"Aggregate function not allowed in {clause} clause")
        return condition.sql

    def _key(self, select, clause):
        """An item of GROUP BY or ORDER BY: an expression, or a position in the list."""
        first, start = self.tokens.peek(), self.tokens.index
        term = Expressions(self, select.with_aliases()).read()
        if first.kind == "integer" and self.tokens.index == start + 1:
            if not first.value.isdigit() or not 1 <= int(first.value) <= len(select.items):
                raise QueryError(f"{clause} column number {first.value} is out of range")
            term = select.items[int(first.value) - 1]
        if settled(term).type not in ORDERED:
            raise QueryError(f"{clause} does not support expressions of type {term.type}")
        return term

    def _order_by(self, select):
        def item():
            term = self._key(select, "ORDER BY")
            select.check_grouping([term])
            return f"{term.sql} {self.tokens.accept_any('ASC', 'DESC') or ''}"

        if not self.tokens.accept("ORDER", "BY"):
            return ""
        return f" ORDER BY {', '.join(self.tokens.separated(item))}"

    def _limit(self):
        sql = ""
        for word in ("LIMIT", "OFFSET"):
            if not self.tokens.accept(word):
                break
            if self.tokens.peek().kind not in ("integer", "named", "position"):
                raise self.tokens.unexpected("integer literal or parameter")
            count = Expressions(self, Scope()).read()
            if count.type != INT64 or count.sql == "NULL" or count.sql.startswith("(-"):
                raise QueryError(f"{word} expects a non-negative integer literal or parameter")
            sql += f" {word} {count.sql}"
        return sql

    def _from(self, scope):
        tokens, sql = self.tokens, self._source(scope)
        while True:
            if tokens.accept(",") or tokens.accept("CROSS", "JOIN"):
                sql += f" CROSS JOIN {self._source(scope)}"
                continue
            side = tokens.accept_any("INNER", "LEFT", "RIGHT", "FULL")
            if side is None and not tokens.at("JOIN"):
                return sql
            if side != "INNER":
                tokens.accept("OUTER")
            tokens.expect("JOIN")
            sql += f" {side or ''} JOIN {self._source(scope)}"
            tokens.expect("ON")
            sql += f" ON {self.row_condition(scope, 'ON')}"

    def _source(self, scope):
        if self.tokens.accept("UNNEST"):
            return self._unnest(scope)
        path = [None] if at_query(self.tokens) else read_path(self.tokens)
        sql, columns = self.as_source(self._table(path) if path[0] else self.enclosed(scope.outer))
        scope.add(read_alias(self.tokens) or path[-1], [settled(column) for column in columns])
        return sql

    def _table(self, path):
        if len(path) == 1 and path[0].lower() in self._named:
            return self._named[path[0].lower()]
        catalog = self.context.catalog
        table = catalog.table(*self.context.qualify(path))
        if table.view_query:
            return Queries(Tokens(table.view_query), self.context).read()
        if not table.fields:
            raise QueryError(f"Table {table.id} does not have a schema.")
        storage = catalog.storage(table)
        return Relation(f"SELECT * FROM {storage}", table_columns(storage, table))

    def _unnest(self, scope):
        self.tokens.expect("(")
        array = Expressions(self, scope).read()
        self.tokens.expect(")")
        if not array.type.element:
            raise QueryError(f"Values referenced in UNNEST must be arrays, not {array.type}")
        alias = next(self.context.aliases)
        name = read_alias(self.tokens)
        scope.add(None, [_column_term(f"{alias}.value", array.type.element, name)])
        return f"json_each({array.sql}) AS {alias}"
