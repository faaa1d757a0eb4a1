import pyodbc

from client_case import ClientCase
from launcher import DSN


class Parameters(ClientCase):
    def connect(self, keys=""):
        connection = pyodbc.connect(f"DSN={DSN};{keys}")
        self.addCleanup(connection.close)
        return connection.cursor()

    def test_the_error_raised_is_the_applications_own(self):
        cursor = self.connect()
        cursor.setinputsizes([(pyodbc.SQL_INTEGER, 0, 0), None])
        # The query that describes these parameters is refused, which is no fault of the call.
        with self.assertRaises(pyodbc.Error) as raised:
            cursor.execute("SELECT id FROM customers WHERE ? = id + ?", "x", 1)
        self.assertEqual(raised.exception.args[0], "22018")
        self.assertNotIn("Query parameter", raised.exception.args[1])
