"""The REST resources that describe projects, datasets and tables."""

import zlib

from errors import ApiError
from rest import LOCATION, page_offset, page_token

_CREATED = "1700000000000"


def projects(catalog, options, query):
    names = catalog.listed_projects if options.projects is None else options.projects
    page = _page("projects", "", names, _project_entry, options, query)
    return {"kind": "bigquery#projectList", **page, "totalItems": len(names)}


def datasets(project, options, query):
    members = list(project.datasets.values())
    page = _page("datasets", project.name, members, _dataset_entry, options, query)
    return {"kind": "bigquery#datasetList", **page}


def tables(dataset, options, query):
    page = _page("tables", dataset.id, dataset.listing, _table_entry, options, query)
    return {"kind": "bigquery#tableList", **page, "totalItems": len(dataset.listing)}


def table(found, query):
    fields = found.fields
    if query.get("selectedFields"):
        fields = _select(fields, query["selectedFields"].split(","))
    detail = _table_entry(found) | {"schema": {"fields": fields} if fields else {}}
    if found.view_query:
        detail["view"] = {"query": found.view_query, "useLegacySql": False}
    return detail | {"lastModifiedTime": _CREATED, "location": LOCATION}


def _page(member, parent, items, describe, options, query):
    owner = f"{member} of {parent}"
    start = page_offset(owner, query)
    asked = int(query.get("maxResults", 0)) or options.list_page_size
    end = start + min(asked, options.list_page_size)
    page = {"etag": "c3RhbmQtaW4="}
    if end < len(items):
        page["nextPageToken"] = page_token(owner, end)
    if start < len(items):
        page[member] = [describe(item) for item in items[start:end]]
    return page


def _select(fields, names):
    known = {field["name"].lower() for field in fields}
    for name in names:
        if name.lower() not in known:
            raise ApiError(400, f"Selected non-existent field: {name}")
    wanted = {name.lower() for name in names}
    return [field for field in fields if field["name"].lower() in wanted]


def _project_entry(name):
    # The entry's "id" is opaque: only its reference names the project.
    number = str(zlib.crc32(name.encode()))
    return {"kind": "bigquery#project", "id": f"projects/{number}", "numericId": number,
            "projectReference": {"projectId": name}, "friendlyName": name}


def _dataset_entry(dataset):
    reference = {"datasetId": dataset.name, "projectId": dataset.project}
    return {"kind": "bigquery#dataset", "id": dataset.id, "datasetReference": reference,
            "location": LOCATION}


def _table_entry(found):
    reference = {"projectId": found.dataset.project, "datasetId": found.dataset.name,
                 "tableId": found.name}
    return {"kind": "bigquery#table", "id": found.id, "tableReference": reference,
            "type": found.kind, "creationTime": _CREATED}
