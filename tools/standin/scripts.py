"""Replies and faults that a test lines up for requests still to come."""

import json
import re

from shapes import at_least, without_nulls
from wire import JSON_TYPE, Reply

SCRIPT_SHAPE = {
    "match": {"method": str, "path": str, "body": str},
    "skip": at_least(0),
    "times": at_least(-1),
    "reply": {"status": at_least(100), "json": lambda _: True, "body": str, "headers": dict},
    "raw": str,
    "fault": ("cut_before", "cut_headers", "cut_body", "stall_headers", "stall_body", "bad_gzip",
              "close_after"),
    "flood": ("status_line", "header_line", "challenges", "error_page"),
    "delay_ms": at_least(0),
}


class Script:
    """Made from no members, it changes nothing about an exchange."""

    def __init__(self, members):
        match = without_nulls(members.get("match", {}))
        self._method = match.get("method")
        self._path = re.compile(match.get("path", ""))
        self._body = re.compile(match.get("body", ""))
        self.skip = members.get("skip", 0)
        self.times = members.get("times", 1)
        self.reply = _reply(without_nulls(members["reply"])) if "reply" in members else None
        self.raw = members["raw"].encode("latin-1") if "raw" in members else None
        self.fault = members.get("fault")
        self.flood = members.get("flood")
        self.delay = members.get("delay_ms", 0) / 1000

    def matches(self, request):
        return (self._method in (None, request.method) and self._path.search(request.target)
                and self._body.search(request.body.decode(errors="replace")))


UNSCRIPTED = Script({})


class Scripts:
    def __init__(self):
        self.fired = 0
        self._scripts = []

    def add(self, members):
        self._scripts.append(Script(members))

    def take(self, request):
        """The oldest script that is due fires; the request counts towards every script's skip."""
        chosen = UNSCRIPTED
        for script in self._scripts:
            if script.times == 0 or not script.matches(request):
                continue
            if script.skip > 0:
                script.skip -= 1
            elif chosen is UNSCRIPTED:
                chosen = script
                script.times -= 1
                self.fired += 1
        return chosen


def _reply(members):
    text = members.get("body", "")
    if "json" in members:
        text = json.dumps(members["json"], ensure_ascii=False)
    headers = {"Content-Type": JSON_TYPE} | members.get("headers", {})
    return Reply(members.get("status", 200), text.encode(), headers)
