from datetime import datetime

import pyodbc

from client_case import ClientCase
from launcher import DSN

# The fraction must survive whole, also where rounding it to fewer digits would carry a second.
STAMPS = [datetime(2024, 2, 29, 12, 30, 45, 123456), datetime(1999, 12, 31, 23, 59, 59, 999999)]


class Parameters(ClientCase):
    def connect(self, keys=""):
        connection = pyodbc.connect(f"DSN={DSN};{keys}")
        self.addCleanup(connection.close)
        return connection.cursor()

    def test_timestamps_keep_their_microseconds_however_results_read(self):
        """pyodbc's fast_executemany cuts each value to the digits that the parameter is described
        with, before the driver sees it."""
        for switch in ("no", "yes"):
            with self.subTest(HPTimestamp=switch):
                self.standin.command("reset")
                cursor = self.connect(f"HPTimestamp={switch}")
                cursor.execute("CREATE TABLE notes (id INT64, ts TIMESTAMP, dt DATETIME)")
                insert = "INSERT INTO notes VALUES (?, ?, ?)"
                rows = [(number, stamp, stamp) for number, stamp in enumerate(STAMPS)]
                for row in rows:
                    cursor.execute(insert, row)
                cursor.fast_executemany = True
                cursor.executemany(insert, [(number + 2, *row) for number, *row in rows])

                found = cursor.execute("SELECT CAST(ts AS STRING), CAST(dt AS STRING) FROM notes "
                                       "ORDER BY id").fetchall()
                expected = [(f"{stamp}+00", str(stamp)) for stamp in STAMPS * 2]
                self.assertEqual([tuple(row) for row in found], expected)

    def test_the_error_raised_is_the_applications_own(self):
        cursor = self.connect()
        cursor.setinputsizes([(pyodbc.SQL_INTEGER, 0, 0), None])
        # The query that describes these parameters is refused, which is no fault of the call.
        with self.assertRaises(pyodbc.Error) as raised:
            cursor.execute("SELECT id FROM customers WHERE ? = id + ?", "x", 1)
        self.assertEqual(raised.exception.args[0], "22018")
        self.assertNotIn("Query parameter", raised.exception.args[1])
