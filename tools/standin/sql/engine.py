"""The way in: from the members of a query request to a plan."""

from errors import ApiError, QueryError
from sql.lexer import Tokens
from sql.parameters import Parameters
from sql.queries import Context
from sql.statements import Plan, Result, Statements

__all__ = ["Plan", "Result", "plan"]

_LONGEST_QUERY = 1024 * 1024


def plan(catalog, project, members):
    text, entries = members["query"], members.get("queryParameters", [])
    default_dataset = members.get("defaultDataset", {})
    if "defaultDataset" in members and not default_dataset.get("datasetId"):
        raise ApiError(400, "Required parameter is missing: datasetId", "required")
    if len(text) > _LONGEST_QUERY:
        raise QueryError("The query is too large. The maximum query length is 1024.00K characters.")
    tokens = Tokens(text)
    # Legacy SQL is the service's default. A plain SELECT reads the same in both dialects.
    if members.get("useLegacySql", True) and (entries or "`" in text or not tokens.at("SELECT")):
        raise QueryError("Parameters, back quotes and statements other than SELECT are not "
                         "supported in legacy SQL")
    mode = members.get("parameterMode", "").upper()
    parameters = Parameters(entries, mode, tokens.positional_count)
    try:
        return Statements(tokens, Context(catalog, project, default_dataset, parameters)).read()
    except RecursionError:
        raise QueryError("The query is nested too deeply") from None
    except ValueError as error:
        raise QueryError(f"Invalid constant: {error}") from None
