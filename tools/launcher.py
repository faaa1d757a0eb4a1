"""Runs the stand-in service for a Python program, with a data source that reaches it."""

import contextlib
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

DSN = "standin"


class Standin:
    def __init__(self, process, directory):
        self._process = process
        self.directory = directory
        self.facts = json.loads(process.stdout.readline())

    def command(self, name, **members):
        print(json.dumps({"do": name} | members), file=self._process.stdin, flush=True)
        answer = json.loads(self._process.stdout.readline())
        if "error" in answer:
            raise RuntimeError(f"{name}: {answer['error']}")
        return answer


@contextlib.contextmanager
def launch(driver):
    """Also points this process and its children at the ODBC configuration that holds DSN."""
    with tempfile.TemporaryDirectory() as name:
        command = [sys.executable, Path(__file__).with_name("standin"), "--dir", name]
        # Leaving the block closes the stand-in's input, which ends it.
        with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True) as process:
            standin = Standin(process, Path(name))
            _configure(standin.directory, Path(driver).resolve(), standin.facts)
            yield standin


def _configure(directory, driver, facts):
    (directory / "odbcinst.ini").write_text(f"[twbq]\nDriver = {driver}\n")
    (directory / "odbc.ini").write_text(f"""\
[{DSN}]
Driver = twbq
SAKeyFile = {facts["key_file"]}
Dataset = {facts["dataset"]}
Proxy = 127.0.0.1:{facts["proxy_port"]}
CertificateFile = {facts["ca_file"]}
""")
    os.environ.update(ODBCSYSINI=str(directory), ODBCINI=str(directory / "odbc.ini"))
    os.environ.pop("ODBCINSTINI", None)
