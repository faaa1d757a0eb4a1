import decimal
import locale
import os
import subprocess
from datetime import date, datetime, time
from decimal import Decimal

import pyodbc

from client_case import MISSING_TABLE, ClientCase
from launcher import DSN

# Each column's values, a row at a time.
COLUMNS = {
    "i INT64": [-2**63, 2**63 - 1, 7],
    "f FLOAT64": [0.1 + 0.2, -1.7976931348623157e308, 5e-324],
    "n NUMERIC": [Decimal("-1234567890123456789.123456789"), Decimal("0.000000001"), Decimal(100)],
    "ok BOOL": [True, False, True],
    "b BYTES": [bytes(range(256)), b"", b"\0"],
    "d DATE": [date.min, date.max, date(2024, 2, 29)],
    "t TIME": [time.min, time(23, 59, 59), time(8, 5, 9)],
    "dt DATETIME": [datetime.min, datetime.max, datetime(2024, 2, 29, 12, 30, 45, 120)],
    "ts TIMESTAMP": [datetime(1969, 12, 31, 23, 59, 59), datetime(2038, 6, 1), datetime.min],
    "`mood😀` STRING": ["Zoë 東京 😀", "", "it's a \\ and a ?"],
}
# NULLs come first, before pyodbc has seen a value, and again after it has.
_NULLS = (None,) * len(COLUMNS)
ROWS = [(number, *row) for number, row in enumerate([_NULLS, *zip(*COLUMNS.values()), _NULLS])]

MEGABYTE_TEXT = "a😀é€" * (2**20 // 10 + 1)


class Pyodbc(ClientCase):
    def setUp(self):
        super().setUp()
        connection = pyodbc.connect(f"DSN={DSN}")
        self.addCleanup(connection.close)
        self.cursor = connection.cursor()

    def create(self, *columns):
        """Returns the statement that inserts a row, whose first value is its number."""
        self.cursor.execute(f"CREATE TABLE notes (id INT64, {', '.join(columns)})")
        return f"INSERT INTO notes VALUES (?{', ?' * len(columns)})"

    def assert_holds(self, rows):
        self.cursor.commit()
        found = self.cursor.execute("SELECT * FROM notes ORDER BY id").fetchall()
        self.assertEqual(len(found), len(rows))
        for found_row, row in zip(found, rows):
            for found_value, value in zip(found_row, row, strict=True):
                self.assertEqual((type(found_value), found_value), (type(value), value))

    def test_execute(self):
        insert = self.create(*COLUMNS)
        for row in ROWS:
            self.assertEqual(self.cursor.execute(insert, row).rowcount, 1)
        self.assert_holds(ROWS)
        self.assertEqual(self.cursor.description[-1][0], "mood😀")

    def test_executemany(self):
        self.cursor.executemany(self.create(*COLUMNS), ROWS)
        self.assert_holds(ROWS)

    def test_fast_executemany(self):
        self.cursor.fast_executemany = True
        self.cursor.executemany(self.create(*COLUMNS), ROWS)
        self.assert_holds(ROWS)

    def test_long_string(self):
        self.cursor.execute(self.create("s STRING"), 1, MEGABYTE_TEXT)
        self.assert_holds([(1, MEGABYTE_TEXT)])

    def test_long_values_with_declared_sizes(self):
        """Left to itself pyodbc binds long bytes as SQL_LONGVARBINARY, which is refused, and gives
        fast_executemany buffers of the described length."""
        insert = self.create("s STRING", "b BYTES")
        rows = [(number, MEGABYTE_TEXT, bytes(range(256)) * 4096) for number in range(2)]
        self.cursor.setinputsizes(
            [None, (pyodbc.SQL_WVARCHAR, 2**20, 0), (pyodbc.SQL_VARBINARY, 2**20, 0)])
        self.cursor.execute(insert, rows[0])
        self.cursor.fast_executemany = True
        self.cursor.executemany(insert, rows[1:])
        self.assert_holds(rows)

    def test_decimals_of_full_precision(self):
        insert = self.create("n NUMERIC")
        rows = [(0, Decimal(f"{'9' * 29}.{'9' * 9}")), (1, Decimal(f"-{'8' * 29}.{'7' * 9}"))]
        self.cursor.execute(insert, rows[0])
        self.cursor.fast_executemany = True
        with decimal.localcontext(prec=38):  # Here pyodbc rounds to the context's 28 digits.
            self.cursor.executemany(insert, rows[1:])
        self.assert_holds(rows)

    def test_catalog(self):
        self.create("`mood😀` STRING")
        tables = self.cursor.tables(catalog="demo-project", schema="shop")
        self.assertEqual([row.table_name for row in tables],
                         ["customers", "every_type", "notes", "orders", "big_orders"])
        self.assertEqual([(row.column_name, row.data_type) for row in self.cursor.columns("notes")],
                         [("id", pyodbc.SQL_BIGINT), ("mood😀", pyodbc.SQL_WVARCHAR)])

    def test_an_error_is_raised_and_the_cursor_goes_on(self):
        with self.assertRaisesRegex(pyodbc.Error, f"HY000.*{MISSING_TABLE}"):
            self.cursor.execute("SELECT * FROM missing")
        self.cursor.execute("SELECT city FROM customers WHERE id = ?", 3)
        self.assertEqual(self.cursor.fetchval(), "東京")


class DecimalComma(Pyodbc):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        directory = cls.standin.directory
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", directory / "de_DE.UTF-8"],
                       check=True)
        os.environ["LOCPATH"] = str(directory)
        cls.addClassCleanup(locale.setlocale, locale.LC_ALL, locale.setlocale(locale.LC_ALL))
        locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")

    def tearDown(self):
        self.assertEqual(locale.localeconv()["decimal_point"], ",")

    def test_text_is_read_as_a_float_with_a_point(self):
        insert = self.create("f FLOAT64")
        self.cursor.setinputsizes([None, (pyodbc.SQL_DOUBLE, 0, 0)])
        self.cursor.execute(insert, 1, "1234.5")
        self.assert_holds([(1, 1234.5)])
