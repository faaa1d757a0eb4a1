"""The "queryParameters" of a request, as constants."""

from errors import ApiError, QueryError
from sql import values
from sql.datatypes import API_TYPES
from sql.terms import constant


class Parameters:
    def __init__(self, entries, mode, marker_count):
        """`marker_count` is the number of "?" in the query."""
        self._positional = [_constant(entry) for entry in entries if not entry.get("name")]
        self._named = {entry["name"].lower(): _constant(entry)
                       for entry in entries if entry.get("name")}
        if len(self._named) + len(self._positional) != len(entries):
            raise ApiError(400, "Duplicate query parameter name")
        if self._named and (self._positional or marker_count or mode == "POSITIONAL"):
            raise QueryError("Named and positional query parameters cannot be mixed")
        if self._positional and mode == "NAMED":
            raise ApiError(400, "A query parameter has no name, but parameterMode is NAMED")
        if len(self._positional) != marker_count:
            raise QueryError(f"The query has {marker_count} positional parameters, "
                             f"but {len(self._positional)} were provided")

    def positional(self, index):
        return self._positional[index]

    def named(self, name, place):
        if name.lower() not in self._named:
            raise QueryError(f"Query parameter '{name}' not found at {place}")
        return self._named[name.lower()]


def _constant(entry):
    type_name = (entry.get("parameterType") or {}).get("type") or ""
    datatype = API_TYPES.get(type_name.upper())
    if datatype is None:
        raise ApiError(400, f"Invalid value for type: '{type_name}' is not a valid value")
    value = (entry.get("parameterValue") or {}).get("value")
    if value is None:
        return constant(None, datatype)
    try:
        return constant(values.parse(value, datatype), datatype)
    except QueryError as error:
        name = entry.get("name") or "?"
        raise QueryError(f"Unparseable query parameter `{name}`: {error}") from None
