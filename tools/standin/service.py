"""The stand-in's whole state, and which part of it answers a request."""

import threading

import listings
import oauth
import proxy
import sample_data
from errors import ApiError
from jobs import Jobs
from options import Options
from rest import route
from scripts import Scripts
from wire import Reply, error_reply, json_reply

REST_HOST = "bigquery.googleapis.com"
TOKEN_HOST = "oauth2.googleapis.com"
HOSTS = (REST_HOST, TOKEN_HOST, "accounts.google.com")


class Service:
    """Everything here is guarded by `lock`, which a held reply gives up while it waits."""

    def __init__(self, key):
        self.lock = threading.Condition()
        # Credentials outlive a reset, so that a client which is connected stays so.
        self.secrets = set()
        self.oauth = oauth.OAuth(key, sample_data.PROJECT, self.secrets)
        self.proxy = proxy.Proxy(HOSTS, self.secrets)
        self.reset()

    def reset(self):
        self.options = Options()
        self.scripts = Scripts()
        self.log = []
        self.catalog = sample_data.load()
        self.jobs = Jobs(self.catalog, self.lock)

    def receive(self, request, link, server_name):
        """Logs the request and returns the script that it falls under."""
        with self.lock:
            self.log.append((request, link, server_name))
            seen = (oauth.assertion_in(request), proxy.credential_in(request))
            self.secrets.update(filter(None, seen))
            return self.scripts.take(request)

    def answer_as_proxy(self, request):
        with self.lock:
            return self.proxy.answer(request, self.options.proxy_auth)

    def answer_as_host(self, host, request):
        with self.lock:
            try:
                _check_host(host, request)
                if host == TOKEN_HOST:
                    return self.oauth.answer(request, self.options.token_lifetime)
                if host == REST_HOST:
                    answer = self._answer_rest(request)
                    return answer if isinstance(answer, Reply) else json_reply(answer)
                raise ApiError(404, f"The requested URL {request.path} was not found.")
            except ApiError as error:
                return error_reply(error)

    def _answer_rest(self, request):
        resource, names = route(request)
        self.oauth.check_bearer(request)
        catalog, options, query = self.catalog, self.options, request.query
        match resource:
            case "projects":
                return listings.projects(catalog, options, query)
            case "datasets":
                return listings.datasets(catalog.project(*names), options, query)
            case "tables":
                return listings.tables(catalog.dataset(*names), options, query)
            case "table":
                return listings.table(catalog.table(*names), query)
            case "query":
                return self.jobs.submit(*names, request, options)
            case "results":
                return self.jobs.results(*names, query, options)
            case "cancel":
                return self.jobs.cancel(*names, query)


def _check_host(host, request):
    named = request.headers.get("host", "")
    for name in (named, named if request.authority is None else request.authority):
        if name.lower().removesuffix(":443") != host:
            raise ApiError(400, f"The request names the host '{name}' on a link to {host}.")
