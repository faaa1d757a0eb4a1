#include "odbc/connect/traced_string.h"
#include "odbc/frame.h"
#include "service/bq_session.h"

namespace twbq {
namespace {

/// The native codes and the wording in which the two forms differ.
struct form_details {
    SQLINTEGER no_dialog, no_credentials, truncated;
    const char* missing;
};

constexpr form_details ansi_form{80, 65, 173,
                                 "refresh_token or Service Account file not specified"};
constexpr form_details wide_form{84, 70, 176, "refresh token not specified"};

SQLRETURN connect_with_credentials(bq_connection& connection, SQLUSMALLINT completion,
                                   const form_details& form) {
    if (connection.settings.refresh_token || connection.settings.sa_key_file) {
        return bq_connect(connection);
    }
    if (completion == SQL_DRIVER_NOPROMPT) {
        post_c_error(connection, sqlstate::general, form.no_credentials, "%s", form.missing);
    } else {
        post_c_error(connection, sqlstate::dialog_failed, form.no_dialog,
                     "GUI interface not suported");
    }
    return SQL_ERROR;
}

template <class Char>
SQLRETURN SQLDriverConnectWide(const char* name, SQLHDBC handle, SQLHWND window,
                               app_text<Char> input, const out_buffer& out,
                               SQLUSMALLINT completion) {
    return frame<bq_connection>({name, named_exit}, handle, [&](bq_connection& connection) {
        log_msg(connection, trace::entry,
                "%s: input_handle=%p, hwnd=%p, con_str_in=%q, con_str_out=%p, conn_str_out_max=%d, "
                "ptr_conn_str_out=%p, driver_completion=%d",
                name, handle, window, traced_string(connection, input).text(), out.data,
                out.capacity, out.length_pointer(), completion);
        if (out.capacity < 0) return fail(connection, sqlstate::invalid_length);
        const form_details& form = out.wide ? wide_form : ansi_form;
        read_connection_string(connection, read_text(input).value_or(""));
        const SQLRETURN connected = connect_with_credentials(connection, completion, form);
        log_msg(connection, trace::continuation, "%s: bq_connect returns %r", name, connected);
        if (connected == SQL_ERROR) return connected;

        const bq_string completed = completed_connection_string(connection);
        const SQLRETURN written =
            report_write(connection, write_text(out, completed), form.truncated);
        if (traces(connection, trace::continuation)) {
            log_msg(connection, trace::continuation, "%s: Output string '%S'", name,
                    completed_connection_string(connection, true));
        }
        return std::max(connected, written);
    });
}

}  // namespace

extern "C" SQLRETURN bq_create_output_connection_string(SQLHDBC handle, bq_string* completed) {
    return frame<bq_connection>({__func__, inner_frame(exit_form::none)}, handle,
                                [&](auto& connection) {
                                    set_output(completed, completed_connection_string(connection));
                                    return SQL_SUCCESS;
                                });
}

extern "C" SQLRETURN SQLDriverConnect(SQLHDBC handle, SQLHWND window, SQLCHAR* input,
                                      SQLSMALLINT input_length, SQLCHAR* output,
                                      SQLSMALLINT capacity, SQLSMALLINT* length,
                                      SQLUSMALLINT completion) {
    return SQLDriverConnectWide(__func__, handle, window, ansi_text{input, input_length},
                                characters(output, capacity, length), completion);
}

extern "C" SQLRETURN SQLDriverConnectW(SQLHDBC handle, SQLHWND window, SQLWCHAR* input,
                                       SQLSMALLINT input_length, SQLWCHAR* output,
                                       SQLSMALLINT capacity, SQLSMALLINT* length,
                                       SQLUSMALLINT completion) {
    return SQLDriverConnectWide(__func__, handle, window, wide_text{input, input_length},
                                characters(output, capacity, length), completion);
}

}  // namespace twbq
