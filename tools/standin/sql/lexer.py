"""GoogleSQL's tokens, and a cursor over them."""

import re
from typing import NamedTuple

from errors import QueryError

_RESERVED = frozenset("""
    ALL AND ANY ARRAY AS ASC ASSERT_ROWS_MODIFIED AT BETWEEN BY CASE CAST COLLATE CONTAINS CREATE
    CROSS CUBE CURRENT DEFAULT DEFINE DESC DISTINCT ELSE END ENUM ESCAPE EXCEPT EXCLUDE EXISTS
    EXTRACT FALSE FETCH FOLLOWING FOR FROM FULL GROUP GROUPING GROUPS HASH HAVING IF IGNORE IN INNER
    INTERSECT INTERVAL INTO IS JOIN LATERAL LEFT LIKE LIMIT LOOKUP MERGE NATURAL NEW NO NOT NULL
    NULLS OF ON OR ORDER OUTER OVER PARTITION PRECEDING PROTO QUALIFY RANGE RECURSIVE RESPECT RIGHT
    ROLLUP ROWS SELECT SET SOME STRUCT TABLESAMPLE THEN TO TREAT TRUE UNBOUNDED UNION UNNEST USING
    WHEN WHERE WINDOW WITH WITHIN""".split())

_TOKEN = re.compile(r"""
    (?P<blank>    \s+ | (?:--|\#)[^\r\n]* | /\*.*?\*/ )
  | (?P<string>   (?P<prefix>rb|br|r|b|)
                  (?: (?P<triple>'{3}|"{3}) (?P<long>(?:\\.|(?!(?P=triple))[^\\])*) (?P=triple)
                    | (?!'{3}|"{3})
                      (?P<quote>['"]) (?P<short>(?:\\.|(?!(?P=quote))[^\\\r\n])*) (?P=quote) ) )
  | (?P<quoted>   `(?:\\.|[^\\`\r\n])++` )
  | (?P<integer>  (?:0x[0-9a-f]+|\d+)(?![\w.]) )
  | (?P<float>    (?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?(?!\w) )
  | (?P<word>     [a-z_]\w* )
  | (?P<named>    @[a-z_]\w* )
  | (?P<position> \? )
  | (?P<symbol>   <= | >= | <> | != | \|\| | /(?!\*) | [-+*=<>(),.;\[\]] )
""", re.VERBOSE | re.DOTALL | re.IGNORECASE | re.ASCII)

_ESCAPE = re.compile(rb"\\([0-3][0-7]{2}|[xX][0-9a-fA-F]{2}|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|.)",
                     re.DOTALL)
_SIMPLE_ESCAPES = dict(zip(b"abfnrtv\\?\"'`", b"\a\b\f\n\r\t\v\\?\"'`"))


class Token(NamedTuple):
    kind: str  # A group of _TOKEN, "bytes" or "end".
    value: object  # Without quotes and escapes; for "position", the marker's index.
    start: int
    key: str | None = None  # What a keyword or symbol is recognised by.

    @property
    def is_name(self):
        return self.kind == "quoted" or (self.kind == "word" and self.key not in _RESERVED)


class Tokens:
    def __init__(self, text):
        self.text = text
        self.index = 0
        self.positional_count = 0
        self._tokens = [*self._scan(), Token("end", None, len(text))]

    def peek(self, ahead=0):
        return self._tokens[min(self.index + ahead, len(self._tokens) - 1)]

    def next(self):
        token = self.peek()
        self.index += 1
        return token

    def at(self, *keys):
        return all(self.peek(ahead).key == key for ahead, key in enumerate(keys))

    def accept(self, *keys):
        """Passes over a run of keywords and symbols, if all of it is there."""
        found = self.at(*keys)
        if found:
            self.index += len(keys)
        return found

    def accept_any(self, *keys):
        return self.next().key if self.peek().key in keys else None

    def expect(self, *keys):
        for key in keys:
            if not self.accept(key):
                raise self.unexpected(f'"{key}"')

    def take(self, kind):
        if self.peek().kind != kind:
            raise self.unexpected(kind)
        return self.next().value

    def name(self):
        if not self.peek().is_name:
            raise self.unexpected("identifier")
        return self.next().value

    def separated(self, read_item):
        items = [read_item()]
        while self.accept(","):
            items.append(read_item())
        return items

    def enclosed(self, read_item, opening="(", closing=")", may_be_empty=False):
        self.expect(opening)
        items = [] if may_be_empty and self.at(closing) else self.separated(read_item)
        self.expect(closing)
        return items

    def unexpected(self, wanted=None):
        token = self.peek()
        found = "end of script" if token.kind == "end" else f'"{str(token.value)[:50]}"'
        problem = f"Expected {wanted} but got {found}" if wanted else f"Unexpected {found}"
        return self._error(problem, token.start)

    def place(self, offset):
        """Where the service's messages say a character is: [line:column], both from 1."""
        line = self.text.count("\n", 0, offset) + 1
        column = offset - self.text.rfind("\n", 0, offset)
        return f"[{line}:{column}]"

    def _error(self, problem, offset):
        return QueryError(f"Syntax error: {problem} at {self.place(offset)}")

    def _scan(self):
        offset = 0
        while offset < len(self.text):
            found = _TOKEN.match(self.text, offset)
            if not found:
                raise self._error(_complaint(self.text[offset]), offset)
            if found.lastgroup != "blank":
                try:
                    yield self._token(found)
                except ValueError:
                    raise self._error("Illegal escape sequence", offset) from None
            offset = found.end()

    def _token(self, found):
        kind, text, start = found.lastgroup, found[0], found.start()
        if kind == "string":
            prefix, body = found["prefix"].lower(), found["long"] or found["short"] or ""
            data = body.encode() if "r" in prefix else _unescape(body, "b" in prefix)
            if "b" in prefix:
                return Token("bytes", data, start)
            return Token(kind, data.decode(), start)
        if kind == "quoted":
            return Token(kind, _unescape(text[1:-1], False).decode(), start)
        if kind == "position":
            self.positional_count += 1
            return Token(kind, self.positional_count - 1, start)
        return Token(kind, text, start, text.upper() if kind in ("word", "symbol") else None)


def _complaint(character):
    unclosed = {"'": "string literal", '"': "string literal", "`": "identifier literal",
                "/": "comment"}
    if character in unclosed:
        return f"Unclosed {unclosed[character]}"
    return f'Illegal input character "{character}"'


def _unescape(body, in_bytes):
    def replace(found):
        escape = found[1]
        if len(escape) == 1 and escape[0] in _SIMPLE_ESCAPES:
            return bytes([_SIMPLE_ESCAPES[escape[0]]])
        if len(escape) == 1 or (in_bytes and escape[0] in b"uU"):
            raise ValueError(escape)
        code = int(escape, 8) if escape[:1].isdigit() else int(escape[1:], 16)
        return bytes([code]) if in_bytes else chr(min(code, 0x110000)).encode()

    return _ESCAPE.sub(replace, body.encode())
