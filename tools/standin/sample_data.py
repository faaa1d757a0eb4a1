"""The projects, datasets and rows that the stand-in starts with."""

from catalog import Catalog
from sql import engine

PROJECT = "demo-project"
DATASET = "shop"

_BIG_ORDERS = f"SELECT id, total FROM `{PROJECT}.{DATASET}.orders` WHERE total > 100"

_STATEMENTS = [
    """CREATE TABLE customers (
        id INT64 NOT NULL OPTIONS (description = 'Customer number'),
        name STRING, city STRING, joined DATE)""",
    """INSERT customers VALUES
        (1, 'Ada Lovelace', 'London', '2021-03-14'),
        (2, 'Zoë Müller', 'Zürich', '2022-07-01'),
        (3, '山田 太郎', '東京', '2023-11-23')""",
    "CREATE TABLE orders (id INT64 NOT NULL, customer_id INT64, total NUMERIC, placed TIMESTAMP)",
    """INSERT orders VALUES
        (10, 1, 19.99, '2024-01-05 10:00:00'),
        (11, 2, 250, '2024-02-10 12:30:45.123456'),
        (12, 1, 5.5, '2024-03-15 18:45:00')""",
    f"CREATE VIEW big_orders AS {_BIG_ORDERS}",
    """CREATE TABLE every_type (
        id INT64 NOT NULL, s STRING, b BYTES, i INT64, f FLOAT64, ok BOOL, n NUMERIC,
        bn BIGNUMERIC, d DATE, t TIME, dt DATETIME, ts TIMESTAMP, g GEOGRAPHY, j JSON,
        r STRUCT<x INT64, y STRING>, a ARRAY<INT64>)""",
    r"""INSERT every_type VALUES (
        1, 'héllo 😀', b'\x01\xAB\xFF', 42, 2.5, TRUE, 12.75,
        BIGNUMERIC '123456789012345678901234567890.123456789012345678901234567891',
        '2021-06-12', '08:05:09.25', '2021-06-12T08:30:00.123', '2021-06-12 00:13:09.5',
        ST_GEOGFROMTEXT('POINT(1 2)'), JSON '{"k":1}', STRUCT(7 AS x, 'z' AS y), [1, 2])""",
    "INSERT every_type (id) VALUES (2)",
    "CREATE TABLE staging.imports (id INT64)",
    "CREATE TABLE `other-project.archive.orders` (id INT64)",
    "CREATE TABLE `hidden-project.extra.notes` (id INT64)",
]


def load():
    catalog = Catalog()
    for dataset in (DATASET, "spare", "staging"):
        catalog.add_dataset(PROJECT, dataset)
    catalog.add_project("empty-project")
    catalog.add_dataset("other-project", "archive")
    catalog.add_project("hidden-project", listed=False)
    catalog.add_dataset("hidden-project", "extra")
    catalog.add_project("locked-project", listed=False, locked=True)
    settings = {"useLegacySql": False, "defaultDataset": {"datasetId": DATASET}}
    for statement in _STATEMENTS:
        engine.plan(catalog, PROJECT, settings | {"query": statement}).run()
    return catalog
