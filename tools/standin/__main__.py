"""A stand-in for BigQuery, its token endpoint and an HTTP proxy in front of them.

Prints one line of JSON that tells how to reach it (DIR/env has the same for a shell), then
obeys the commands of control.py on standard input until that closes.
"""

import sys

sys.dont_write_bytecode = True  # Before the imports below, to keep the source tree clean.

import argparse
import json
import shlex
import signal
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import oauth
import pki
import sample_data
from control import Control
from links import Switchboard
from server import Server
from service import Service


def parse_arguments():
    parser = argparse.ArgumentParser(prog="standin", description=__doc__)
    parser.add_argument("--dir", required=True, type=Path, help="where keys and certificates go")
    parser.add_argument("--tls-port", type=int, default=0, help="the port for links without proxy")
    return parser.parse_args()


def start(directory, tls_port):
    """Returns the running stand-in's controls, and the facts that a client needs."""
    directory.mkdir(parents=True, exist_ok=True)
    with ThreadPoolExecutor() as pool:
        key = pool.submit(pki.RsaKey)
        authority = pki.Authority(directory / "pki")
    service = Service(key.result())
    key_file = directory / "service-account.json"
    key_file.write_text(json.dumps(service.oauth.key_file(), indent=2) + "\n")
    server, switchboard = Server(service, authority), Switchboard()
    return Control(service, switchboard), {
        "proxy_port": switchboard.listen(server.serve_proxy),
        "tls_proxy_port": switchboard.listen(server.serve_tls_proxy),
        "tls_port": switchboard.listen(server.serve_directly, tls_port),
        "ca_file": str(authority.ca_file),
        "key_file": str(key_file),
        "refresh_token": service.oauth.refresh_token,
        "client_id": oauth.CLIENT_ID,
        "client_secret": oauth.CLIENT_SECRET,
        "project": sample_data.PROJECT,
        "dataset": sample_data.DATASET,
    }


def write_env(path, facts):
    """The file appears whole, since a script may be waiting for it."""
    draft = path.with_suffix(".new")
    draft.write_text("".join(f"{name.upper()}={shlex.quote(str(value))}\n"
                             for name, value in facts.items()))
    draft.replace(path)


def main():
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda *_: sys.exit())
    arguments = parse_arguments()
    directory = arguments.dir.resolve()
    control, facts = start(directory, arguments.tls_port)
    write_env(directory / "env", facts)
    print(json.dumps(facts), flush=True)
    for line in sys.stdin.buffer:
        print(json.dumps(control.obey(line)), flush=True)


if __name__ == "__main__":
    main()
