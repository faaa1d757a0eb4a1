"""Data types, and their form in a REST schema."""

from typing import NamedTuple


class Type(NamedTuple):
    name: str
    element: "Type | None" = None  # Of an ARRAY.
    members: tuple = ()  # Of a STRUCT: (name, Type) pairs.

    def __str__(self):
        if self.element:
            return f"ARRAY<{self.element}>"
        if self.members:
            return f"STRUCT<{', '.join(str(member) for _, member in self.members)}>"
        return self.name


INT64, FLOAT64, NUMERIC, BIGNUMERIC = map(Type, ("INT64", "FLOAT64", "NUMERIC", "BIGNUMERIC"))
BOOL, STRING, BYTES, JSON, GEOGRAPHY = map(Type, ("BOOL", "STRING", "BYTES", "JSON", "GEOGRAPHY"))
DATE, TIME, DATETIME, TIMESTAMP = map(Type, ("DATE", "TIME", "DATETIME", "TIMESTAMP"))
UNTYPED = Type("NULL")  # The literal NULL, until its use gives it a type.

NUMBERS = (INT64, NUMERIC, BIGNUMERIC, FLOAT64)  # Each widens to those after it.
TEMPORAL = (DATE, TIME, DATETIME, TIMESTAMP)
ORDERED = (*NUMBERS, *TEMPORAL, BOOL, STRING, BYTES)

_SCALARS = {scalar.name: scalar for scalar in (*ORDERED, JSON, GEOGRAPHY)}
_SCHEMA_NAMES = {"INT64": "INTEGER", "FLOAT64": "FLOAT", "BOOL": "BOOLEAN", "STRUCT": "RECORD"}

API_TYPES = _SCALARS | {"INTEGER": INT64, "FLOAT": FLOAT64, "BOOLEAN": BOOL}
SQL_TYPES = (_SCALARS | {"DECIMAL": NUMERIC, "BIGDECIMAL": BIGNUMERIC, "BOOLEAN": BOOL}
             | dict.fromkeys(("INT", "SMALLINT", "INTEGER", "BIGINT", "TINYINT", "BYTEINT"), INT64))


def array_of(element):
    return Type("ARRAY", element=element)


def struct_of(members):
    return Type("STRUCT", members=tuple(members))


def to_field(name, datatype):
    base = datatype.element or datatype
    field = {"name": name, "type": _SCHEMA_NAMES.get(base.name, base.name),
             "mode": "REPEATED" if datatype.element else "NULLABLE"}
    if base.members:
        field["fields"] = [to_field(*member) for member in base.members]
    return field


def from_field(field):
    if field["type"] == "RECORD":
        base = struct_of((member["name"], from_field(member)) for member in field.get("fields", []))
    else:
        base = API_TYPES.get(field["type"], Type(field["type"]))
    return array_of(base) if field.get("mode") == "REPEATED" else base


def normalize_field(field):
    """A field as the service gives it back: under the older type names, the rest untouched."""
    type_name = _SCHEMA_NAMES.get(field["type"], field["type"])
    normal = field | {"name": field["name"], "type": type_name}
    if "fields" in field:
        normal["fields"] = [normalize_field(member) for member in field["fields"]]
    return normal
