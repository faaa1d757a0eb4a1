#include "service/bq_session.h"

#include <algorithm>

#include "runtime/bq_err.h"
#include "service/bq_oauth.h"
#include "service/bq_rest.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

/// The service has said that there is nothing to be had. After any other failure, nobody knows.
bool is_denial(int status) {
    return status == 403 || status == 404;
}

/// A project that was asked for may be kept from the caller, but one that the service does not
/// know is a mistake to report, not a reason to take another.
bool is_forbidden(int status) {
    return status == 403;
}

// The searches below give SQL_SUCCESS_WITH_INFO when they have chosen, and SQL_NO_DATA when the
// service has nothing to choose from.

SQLRETURN find_dataset(bq_connection& connection, bq_catalog& catalog, bool (*excuses)(int)) {
    log_msg(connection, trace::detail, "Looking for a dataset");
    const auto take_first = [&](const json_t* dataset) {
        catalog.dataset = dataset_id_of(dataset);
        log_msg(connection, trace::detail, "Set dataset to %S", catalog.dataset);
        return warn(connection, sqlstate::notice, "Set dataset to '%S'", catalog.dataset);
    };
    const rest_path path{"projects", catalog.project_id, "datasets"};
    if (!rest_uri(connection, path))
        return SQL_ERROR;  // No answer of the service's: do not move on.
    excused_refusals denied{excuses};
    const SQLRETURN result = read_listing(connection, path, take_first, &denied);
    return result == SQL_SUCCESS ? SQL_NO_DATA : result;
}

SQLRETURN find_project(bq_connection& connection, bq_catalog& catalog) {
    log_msg(connection, trace::detail, "Looking for a projectid");
    // A project that was asked for has had its turn.
    const bq_string asked = catalog.project_id;
    const auto try_project = [&](const json_t* project) -> SQLRETURN {
        const std::string_view id = project_id_of(project);
        if (id.empty() || id == asked) return SQL_SUCCESS;
        catalog.project_id = id;
        log_msg(connection, trace::detail, "Set projectid to %S", catalog.project_id);
        warn(connection, sqlstate::notice, "Set project id to '%S'", catalog.project_id);
        const SQLRETURN result = find_dataset(connection, catalog, is_denial);
        return result == SQL_NO_DATA ? SQL_SUCCESS : result;
    };
    excused_refusals denied{is_denial};
    const SQLRETURN result = read_listing(connection, {"projects"}, try_project, &denied);
    return result == SQL_SUCCESS ? SQL_NO_DATA : result;
}

/// The configured dataset belongs to the configured project, and goes when that is replaced.
void replace_project(bq_catalog& catalog, const bq_string& project) {
    if (project.empty()) return;
    if (!catalog.project_id.empty() && catalog.project_id != project) catalog.dataset.clear();
    catalog.project_id = project;
}

SQLRETURN log_in(bq_connection& connection, bq_string& key_project) {
    const auto lock = lock_within_bound(connection.exchange_mutex);
    return bq_oauth_get_access_token(connection, key_project);
}

}  // namespace

SQLRETURN bq_connect(bq_connection& connection, bq_string home_project) {
    const bounded_waits waits(login_bound(connection));
    connection.connected = false;
    connection.session.home_project = std::move(home_project);
    bq_string key_project;
    if (log_in(connection, key_project) == SQL_ERROR) return SQL_ERROR;

    bq_catalog catalog = working_catalog(connection);
    if (!key_project.empty()) {
        log_msg(connection, trace::detail, "Setting ProjectId to '%s'", key_project);
    }
    replace_project(catalog, key_project);
    SQLRETURN result = set_project_and_dataset(connection, std::move(catalog));
    if (result == SQL_ERROR) return SQL_ERROR;
    connection.session.home_dataset = working_catalog(connection).dataset;

    // A catalog asked for before connecting moves the work there, but the jobs still run at home.
    if (const text_setting& requested = connection.attributes.requested_catalog) {
        const SQLRETURN moved = set_project_and_dataset(connection, {*requested, {}});
        if (moved == SQL_ERROR) return SQL_ERROR;
        result = std::max(result, moved);
    }
    connection.connected = true;
    return result;
}

void bq_disconnect(bq_connection& connection) {
    const std::lock_guard lock(connection.exchange_mutex);
    disconnect_from_socket(connection, take_kept_link(connection));
}

SQLRETURN set_project_and_dataset(bq_connection& connection, bq_catalog wanted) {
    SQLRETURN result = SQL_NO_DATA;
    if (!wanted.project_id.empty()) {
        result =
            wanted.dataset.empty() ? find_dataset(connection, wanted, is_forbidden) : SQL_SUCCESS;
    }
    if (result == SQL_NO_DATA) result = find_project(connection, wanted);
    if (result == SQL_ERROR) return SQL_ERROR;
    if (result == SQL_NO_DATA) {
        set_working_catalog(connection, {});
        return fail(connection, sqlstate::general, "Unable to find a project id");
    }

    bq_string& home_project = connection.session.home_project;
    if (home_project.empty()) home_project = wanted.project_id;
    log_msg(connection, trace::detail, "set_project_and_dataset: working_project '%S'",
            wanted.project_id);
    log_msg(connection, trace::detail, "set_project_and_dataset: dataset '%S'", wanted.dataset);
    log_msg(connection, trace::detail, "set_project_and_dataset: home_project '%S'", home_project);
    set_working_catalog(connection, std::move(wanted));
    return result;
}

}  // namespace twbq
