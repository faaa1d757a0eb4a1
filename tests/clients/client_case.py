import os
import unittest

from launcher import launch

MISSING_TABLE = "Not found: Table demo-project:shop.missing"


class ClientCase(unittest.TestCase):
    """Each test has a stand-in in its first state, behind the data source launcher.DSN."""

    @classmethod
    def setUpClass(cls):
        cls.standin = cls.enterClassContext(launch(os.environ["DRIVER"]))

    def setUp(self):
        self.standin.command("reset")
