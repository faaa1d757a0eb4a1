#include "odbc/connect/traced_string.h"
#include "odbc/frame.h"

namespace twbq {
namespace {

/// The driver offers no browsing.
template <class Char>
SQLRETURN SQLBrowseConnectWide(const char* name, SQLHDBC handle, app_text<Char> input,
                               const out_buffer& out) {
    return frame<bq_connection>({name, named_exit}, handle, [&](bq_connection& connection) {
        log_msg(connection, trace::detail,
                "%s: input_handle=%p, str_in=%q, str_out=%p, out_max=%d, ptr_out=%p", name, handle,
                traced_string(connection, input).text(), out.data, out.capacity,
                out.length_pointer());
        return SQL_ERROR;
    });
}

}  // namespace

extern "C" SQLRETURN SQLBrowseConnect(SQLHDBC handle, SQLCHAR* input, SQLSMALLINT input_length,
                                      SQLCHAR* output, SQLSMALLINT capacity, SQLSMALLINT* length) {
    return SQLBrowseConnectWide(__func__, handle, ansi_text{input, input_length},
                                characters(output, capacity, length));
}

extern "C" SQLRETURN SQLBrowseConnectW(SQLHDBC handle, SQLWCHAR* input, SQLSMALLINT input_length,
                                       SQLWCHAR* output, SQLSMALLINT capacity,
                                       SQLSMALLINT* length) {
    return SQLBrowseConnectWide(__func__, handle, wide_text{input, input_length},
                                characters(output, capacity, length));
}

}  // namespace twbq
