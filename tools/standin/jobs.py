"""Query jobs: submitting, polling, paging and cancelling."""

import secrets
from dataclasses import dataclass

from errors import ApiError
from prebuilt import Prebuilt
from rest import LOCATION, is_count, page_offset, page_token
from shapes import check, parse_json, without_nulls
from sql import engine

_PAGE_BYTES = 10_000_000
_DEFAULT_TIMEOUT_MS = 10_000
_QUERY_SHAPE = {
    "kind": str,
    "query": str,
    "dryRun": bool,
    "useLegacySql": bool,
    "useQueryCache": bool,
    "requestId": str,
    "location": (LOCATION,),
    "defaultDataset": {"datasetId": str, "projectId": str},
    "maxResults": is_count,
    "timeoutMs": is_count,
    "formatOptions": {"useInt64Timestamp": bool},
    "parameterMode": lambda mode: str(mode).upper() in ("NAMED", "POSITIONAL"),
    "queryParameters": [{
        "name": str,
        "parameterType": {"type": str},
        "parameterValue": {"value": str},
    }],
}


@dataclass
class _Job:
    project: str
    id: str
    members: dict  # Of the request that started it.
    pending_replies: int
    result: engine.Result | None = None
    error: ApiError | None = None
    prebuilt: Prebuilt | None = None

    @property
    def done(self):
        return any(outcome is not None for outcome in (self.result, self.error, self.prebuilt))

    @property
    def reference(self):
        return {"projectId": self.project, "jobId": self.id, "location": LOCATION}


class Jobs:
    """A job runs when it first has to answer "complete", so a cancel before that undoes nothing."""

    def __init__(self, catalog, lock):
        self._catalog = catalog
        self._lock = lock
        self._jobs = {}
        self._prebuilt = {}

    def prebuild(self, project, query, fields, row_files, directory):
        """From now on this query text is answered by one finished job with these pages."""
        job = _new_job(project, {}, 0)

        def envelope(start, end, total):
            kind = "bigquery#getQueryResultsResponse" if start else "bigquery#queryResponse"
            members = {"kind": kind, "jobReference": job.reference} | _completion(fields)
            return members | _position(job, end, total)

        job.prebuilt = Prebuilt(row_files, directory, envelope)
        self._jobs[project, job.id] = self._prebuilt[project, query] = job

    def submit(self, project, request, options):
        self._catalog.project(project)
        members = _query_request(request)
        int64 = bool(members.get("formatOptions", {}).get("useInt64Timestamp"))
        if not members.get("dryRun") and (job := self._prebuilt.get((project, members["query"]))):
            return job.prebuilt.page(0, members, int64)
        reply = {"kind": "bigquery#queryResponse"}
        plan = engine.plan(self._catalog, project, members)
        if members.get("dryRun"):
            reference = {"projectId": project, "location": LOCATION}
            return reply | {"jobReference": reference} | _completion(plan.fields)
        job = _new_job(project, members, options.pending_replies)
        self._jobs[project, job.id] = job
        if job.pending_replies == 0:
            job.result = plan.run()
        return reply | self._report(job, members, 0, int64, options)

    def results(self, project, job_id, query, options):
        job = self._find(project, job_id, query)
        start = page_offset(job.id, query, int(query.get("startIndex", 0)))
        int64 = query.get("formatOptions.useInt64Timestamp") == "true"
        if job.prebuilt:
            return job.prebuilt.page(start, query, int64)
        report = self._report(job, query, start, int64, options)
        return {"kind": "bigquery#getQueryResultsResponse"} | report

    def cancel(self, project, job_id, query):
        job = self._find(project, job_id, query)
        state = "DONE" if job.done else "RUNNING"
        if not job.done:
            job.error = ApiError(499, "Job execution was cancelled: User requested cancellation")
            self._lock.notify_all()
        described = {"kind": "bigquery#job", "id": f"{project}:{LOCATION}.{job.id}",
                     "jobReference": job.reference, "status": {"state": state}}
        return {"kind": "bigquery#jobCancelResponse", "job": described}

    def _find(self, project, job_id, query):
        self._catalog.project(project)
        if (project, job_id) not in self._jobs or query.get("location", "").upper() != LOCATION:
            raise ApiError(404, f"Not found: Job {project}:{job_id}")
        return self._jobs[project, job_id]

    def _report(self, job, asked, start, int64, options):
        if not job.done:
            self._advance(job, int(asked.get("timeoutMs", _DEFAULT_TIMEOUT_MS)), options)
        if job.error:
            raise job.error
        report = {"jobReference": job.reference}
        if not job.done:
            return report | {"jobComplete": False}
        report |= _completion(job.result.fields)
        if job.result.affected is not None:
            report["numDmlAffectedRows"] = str(job.result.affected)
        if job.result.rows is not None:
            limits = (len(job.result.rows), asked.get("maxResults"), options.max_page_rows)
            most = min(int(limit) for limit in limits if limit is not None)
            report |= _page(job, start, most, int64)
        return report

    def _advance(self, job, timeout_ms, options):
        if job.pending_replies != 0:
            job.pending_replies -= 1
            self._lock.wait_for(lambda: job.done, min(timeout_ms, options.hold_ms) / 1000)
            return
        try:
            # Planned afresh, since tables may have changed while the job was pending.
            job.result = engine.plan(self._catalog, job.project, job.members).run()
        except ApiError as error:
            job.error = error


def _new_job(project, members, pending_replies):
    return _Job(project, f"job_{secrets.token_urlsafe(21)}", members, pending_replies)


def _query_request(request):
    try:
        if not request.lists("content-type", "application/json"):
            raise ValueError("The Content-Type is not application/json.")
        members = parse_json(request.body)
        check(members, _QUERY_SHAPE, "query_request")
    except ValueError as error:
        raise ApiError(400, f"Invalid JSON payload received. {error}") from None
    if not members.get("query"):
        raise ApiError(400, "Required parameter is missing: query", "required")
    return without_nulls(members)


def _completion(fields):
    schema = {} if fields is None else {"schema": {"fields": fields}}
    return schema | {"totalBytesProcessed": "0", "jobComplete": True, "cacheHit": False}


def _position(job, end, total):
    token = {"pageToken": page_token(job.id, end)} if end < total else {}
    return {"totalRows": str(total)} | token


def _page(job, start, most, int64):
    total = len(job.result.rows)
    rows, size = [], 0
    for index in range(start, min(start + most, total)):
        row = job.result.row(index, int64)
        size += sum(len(str(cell["v"])) + len('{"v": ""}') for cell in row["f"])
        if rows and size > _PAGE_BYTES:
            break
        rows.append(row)
    page = _position(job, start + len(rows), total)
    if rows:
        page["rows"] = rows
    return page
