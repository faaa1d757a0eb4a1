"""The commands by which a test steers the stand-in: one JSON object in, one out."""

import dataclasses
import json
import random
import re
from pathlib import Path

from catalog import TABLE_KINDS
from errors import ApiError
from options import OPTION_SHAPES, Options
from scripts import SCRIPT_SHAPE, Scripts
from shapes import at_least, check, parse_json, without_nulls
from sql.datatypes import normalize_field

_PLACE = {"project": str, "dataset": str}
_SHAPES = {
    "reset": {},
    "requests": {},
    "secrets": {},
    "set": OPTION_SHAPES,
    "script": SCRIPT_SHAPE,
    "unscript": {},
    "close_links": {},
    "authorize": {"url": str},
    "add_table": _PLACE | {"table": str, "type": TABLE_KINDS, "fields": [dict]},
    "add_tables": _PLACE | {"count": at_least(0)},
    "prebuild": {"project": str, "query": str, "fields": [dict], "row_files": [str], "dir": str},
}


class Control:
    """Each command in _SHAPES is the method of its name."""

    def __init__(self, service, switchboard):
        self._service = service
        self._switchboard = switchboard

    def obey(self, line):
        try:
            members = json.loads(line)
            check(members, dict, "command")
            name = members.pop("do")
            check(name, tuple(_SHAPES), "do")
            check(members, _SHAPES[name], name)
            with self._service.lock:
                return getattr(self, name)(members) or {}
        except KeyError as error:
            return {"error": f"missing key {error}"}
        except (ValueError, TypeError, OSError, ApiError, re.error) as error:
            return {"error": str(error)}

    def reset(self, _):
        self._service.reset()

    def requests(self, _):
        return {"requests": [_describe(*entry) for entry in self._service.log]}

    def secrets(self, _):
        return {"secrets": sorted(self._service.secrets)}

    def set(self, members):
        """Null puts an option back to its default."""
        values = {name: getattr(Options, name) for name in members} | without_nulls(members)
        self._service.options = dataclasses.replace(self._service.options, **values)

    def script(self, members):
        self._service.scripts.add(without_nulls(members))

    def unscript(self, _):
        dropped, self._service.scripts = self._service.scripts, Scripts()
        return {"fired": dropped.fired}

    def close_links(self, _):
        self._switchboard.close_links()

    def authorize(self, members):
        return {"redirect": self._service.oauth.authorize(without_nulls(members)["url"])}

    def add_table(self, members):
        members = without_nulls(members)
        fields = [normalize_field(field) for field in members.get("fields", [])]
        self._dataset(members).add(members["table"], fields, members.get("type", "TABLE"))

    def add_tables(self, members):
        members = without_nulls(members)
        dataset = self._dataset(members)
        first = len(dataset.listing)
        numbers = list(range(first, first + members["count"]))
        random.Random(1).shuffle(numbers)
        fields = [normalize_field({"name": "id", "type": "INT64"})]
        for number in numbers:
            dataset.add(f"table_{number:06}", fields)

    def prebuild(self, members):
        members = without_nulls(members)
        fields = [normalize_field(field) for field in members["fields"]]
        self._service.jobs.prebuild(members["project"], members["query"], fields,
                                    members["row_files"], Path(members["dir"]))

    def _dataset(self, members):
        return self._service.catalog.add_dataset(members["project"], members["dataset"])


def _describe(request, link, server_name):
    try:
        parsed = parse_json(request.body)
    except ValueError:
        parsed = None
    host = request.target if request.method == "CONNECT" else request.headers.get("host", "")
    return {"method": request.method, "host": host.partition(":")[0], "target": request.target,
            "path": request.path, "query": request.query, "headers": request.headers,
            "body": request.body.decode(errors="replace"), "json": parsed, "link": link,
            "sni": server_name}
