"""Projects, datasets and tables, and the SQLite database that holds their rows."""

import itertools
import sqlite3
from dataclasses import dataclass, field

from errors import ApiError

# The kinds that the service's table listing gives as a table's "type".
TABLE_KINDS = ("TABLE", "VIEW", "MATERIALIZED_VIEW", "EXTERNAL", "SNAPSHOT")


@dataclass
class Project:
    name: str
    locked: bool = False
    datasets: dict = field(default_factory=dict)


class Dataset:
    def __init__(self, project, name):
        self.project = project
        self.name = name
        self.id = f"{project}:{name}"
        self.tables = {}
        self.listing = []  # The same tables, so that a page of them costs only its own length.

    def add(self, name, fields, kind="TABLE", view_query=None):
        if name in self.tables:
            raise ApiError(409, f"Already Exists: Table {self.id}.{name}")
        self.tables[name] = Table(self, name, fields, kind, view_query)
        self.listing.append(self.tables[name])


@dataclass(eq=False)
class Table:
    dataset: Dataset
    name: str
    fields: list  # As the REST schema has them.
    kind: str
    view_query: str | None
    storage: str | None = None

    @property
    def id(self):
        return f"{self.dataset.id}.{self.name}"


class Catalog:
    def __init__(self):
        self.database = sqlite3.connect(":memory:", isolation_level=None, check_same_thread=False,
                                        cached_statements=0)
        self.listed_projects = []
        self._projects = {}
        self._serials = itertools.count()

    def add_project(self, name, listed=True, locked=False):
        if name not in self._projects:
            self._projects[name] = Project(name, locked)
            if listed:
                self.listed_projects.append(name)
        return self._projects[name]

    def add_dataset(self, project, name):
        return self.add_project(project).datasets.setdefault(name, Dataset(project, name))

    def project(self, name):
        if name not in self._projects:
            raise ApiError(404, f"Not found: Project {name}")
        if self._projects[name].locked:
            raise ApiError(403, f"Access Denied: Project {name}: User does not have permission.")
        return self._projects[name]

    def dataset(self, project, name):
        datasets = self.project(project).datasets
        if name not in datasets:
            raise ApiError(404, f"Not found: Dataset {project}:{name}")
        return datasets[name]

    def table(self, project, dataset, name):
        tables = self.dataset(project, dataset).tables
        if name not in tables:
            raise ApiError(404, f"Not found: Table {project}:{dataset}.{name}")
        return tables[name]

    def storage(self, table):
        """The SQLite table, with columns c0, c1...; made on first use, as most are only listed."""
        if table.storage is None:
            name = f"s{next(self._serials)}"
            columns = [_column(index, column) for index, column in enumerate(table.fields)]
            self.database.execute(f"CREATE TABLE {name} ({', '.join(columns)})")
            table.storage = name
        return table.storage

    def add_column(self, table, column):
        definition = _column(len(table.fields), column)
        self.database.execute(f"ALTER TABLE {self.storage(table)} ADD COLUMN {definition}")
        table.fields = [*table.fields, column]

    def drop(self, table):
        del table.dataset.tables[table.name]
        table.dataset.listing.remove(table)
        if table.storage:
            self.database.execute(f"DROP TABLE {table.storage}")


def _column(index, column):
    if column.get("mode") != "REQUIRED":
        return f"c{index}"
    # SQLite reports a failed constraint by its name, so the name is the service's message.
    message = f"Required field {column['name']} cannot be null".replace('"', '""')
    return f'c{index} CONSTRAINT "{message}" CHECK (c{index} IS NOT NULL)'
