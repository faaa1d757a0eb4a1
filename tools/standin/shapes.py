"""Strict reading of JSON, for request bodies and control commands alike.

A shape is a type, a predicate, a tuple of allowed values, [shape] for a list, or
{member: shape} for an object. As in the service, a null member counts as an absent one.
"""

import json


def parse_json(data):
    """Raises ValueError also for what Python alone tolerates: NaN and lone surrogates."""
    value = json.loads(data.decode())
    json.dumps(value, ensure_ascii=False, allow_nan=False).encode()
    return value


def check(value, shape, where):
    """Raises ValueError, naming the place, unless the value has the shape."""
    if isinstance(shape, dict) and isinstance(value, dict):
        for name, member in value.items():
            if name not in shape:
                raise ValueError(f'Unknown name "{name}" at \'{where}\': Cannot find field.')
            if member is not None:
                check(member, shape[name], f"{where}.{name}")
    elif isinstance(shape, list) and isinstance(value, list):
        for index, item in enumerate(value):
            check(item, shape[0], f"{where}[{index}]")
    elif not _fits(value, shape):
        raise ValueError(f"Invalid value at '{where}': {json.dumps(value)[:100]}")


def at_least(minimum):
    return lambda value: type(value) is int and value >= minimum


def without_nulls(members):
    return {name: value for name, value in members.items() if value is not None}


def _fits(value, shape):
    if isinstance(shape, type):
        return type(value) is shape
    if isinstance(shape, tuple):
        return value in shape
    return callable(shape) and shape(value)
