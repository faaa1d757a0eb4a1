"""Which columns a name can mean at one place in a statement."""

from errors import QueryError


class Scope:
    def __init__(self, outer=None):
        self.outer = outer
        self.sources = []  # (alias or None, column terms) for each item of FROM.

    def add(self, alias, columns):
        if alias and self.source(alias) is not None:
            raise QueryError(f"Duplicate table alias {alias} in the same FROM clause")
        self.sources.append((alias, columns))

    def all_columns(self):
        return [column for _, columns in self.sources for column in columns]

    def source(self, name):
        matches = (columns for alias, columns in self.sources if same_name(alias, name))
        return next(matches, None)

    def resolve(self, name, qualifies):
        """A column; or, for a name followed by a dot, perhaps the columns of a table."""
        if qualifies and (columns := self.source(name)):
            return columns
        if column := find(self.all_columns(), name):
            return column
        if self.outer is None:
            raise QueryError(f"Unrecognized name: {name}")
        return self.outer.resolve(name, qualifies)


def same_name(known, name):
    return known is not None and known.lower() == name.lower()


def find(columns, name):
    matches = [column for column in columns if same_name(column.name, name)]
    if len({column.sql for column in matches}) > 1:
        raise QueryError(f"Column name {name} is ambiguous")
    return matches[0] if matches else None
