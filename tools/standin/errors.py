"""Refusals, in the shape that the REST service gives them."""

_KINDS = {
    400: ("INVALID_ARGUMENT", "invalid"),
    401: ("UNAUTHENTICATED", "authError"),
    403: ("PERMISSION_DENIED", "accessDenied"),
    404: ("NOT_FOUND", "notFound"),
    409: ("ALREADY_EXISTS", "duplicate"),
    411: ("INVALID_ARGUMENT", "badRequest"),
    499: ("CANCELLED", "stopped"),
}


class ApiError(Exception):
    def __init__(self, code, message, reason=None):
        super().__init__(message)
        self.code = code
        self.reason = reason

    def body(self):
        status, usual_reason = _KINDS[self.code]
        message = str(self)
        detail = {"message": message, "domain": "global", "reason": self.reason or usual_reason}
        error = {"code": self.code, "message": message, "errors": [detail], "status": status}
        return {"error": error}


class QueryError(ApiError):
    def __init__(self, message):
        super().__init__(400, message, "invalidQuery")
