"""The clients that run as programs of their own."""

import os
import subprocess
from pathlib import Path

from client_case import MISSING_TABLE, ClientCase
from launcher import DSN


def run(*command, typed=""):
    return subprocess.run(command, input=typed, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          encoding="utf-8", env=os.environ | {"LC_ALL": "C.UTF-8"})


class Isql(ClientCase):
    """The exit status says nothing of how the statements fared, so only the output counts."""

    program = "isql"

    def output(self, *lines):
        # Without -v the driver's message for an error is not shown.
        return run(self.program, "-v", DSN, typed="".join(f"{line}\n" for line in lines)).stdout

    def table(self, *lines):
        """The heading and the rows that the lines print."""
        output = self.output(*lines)
        self.assertNotIn("ERROR", output)
        after_banner = output.partition("SQL>")[2]
        return [[cell.strip() for cell in line.split("|")[1:-1]]
                for line in after_banner.splitlines() if line.startswith("|")]

    def test_rows_come_back(self):
        shown = self.table(
            "CREATE TABLE notes (id INT64, body STRING, f FLOAT64, n NUMERIC, at_ DATETIME)",
            "INSERT INTO notes VALUES (9223372036854775807, 'Zoë 東京 😀', 2.5, 19.99, "
            "'2024-02-29 12:30:45.123456'), (-1, NULL, NULL, NULL, NULL)",
            "SELECT * FROM notes ORDER BY id")
        self.assertEqual(shown, [
            ["id", "body", "f", "n", "at_"],
            ["-1", "", "", "", ""],
            ["9223372036854775807", "Zoë 東京 😀", "2.5", "19.99", "2024-02-29 12:30:45.123456"]])

    def test_help_lists_tables(self):
        shown = [row[:4] for row in self.table("help")]
        self.assertIn(["demo-project", "shop", "customers", "TABLE"], shown)
        self.assertIn(["demo-project", "shop", "big_orders", "VIEW"], shown)

    def test_help_describes_a_table(self):
        self.assertEqual([(row[3], row[5]) for row in self.table("help customers")], [
            ("COLUMN_NAME", "TYPE_NAME"),
            ("id", "INTEGER"), ("name", "STRING"), ("city", "STRING"), ("joined", "DATE")])

    def test_an_error_is_shown_and_the_session_goes_on(self):
        output = self.output("SELECT * FROM missing", "SELECT city FROM customers WHERE id = 1")
        self.assertRegex(output, f"(?s){MISSING_TABLE}.*London")


class Iusql(Isql):
    program = "iusql"


class Perl(ClientCase):
    def test_script(self):
        finished = run("/usr/bin/perl", Path(__file__).with_name("dbd_odbc.pl"), DSN)
        self.assertEqual(finished.returncode, 0, finished.stdout)
