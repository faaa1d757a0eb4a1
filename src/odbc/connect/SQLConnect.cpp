#include "odbc/connect/settings.h"
#include "odbc/frame.h"
#include "odbc/text_io.h"
#include "service/bq_session.h"

namespace twbq {
namespace {

/// The service knows no user name or password, so those arguments are not used.
template <class Char>
SQLRETURN SQLConnectWide(const char* name, SQLHDBC handle, app_text<Char> server,
                         app_text<Char> user) {
    return frame<bq_connection>({name, named_exit}, handle, [&](bq_connection& connection) {
        log_msg(connection, trace::detail, "%s: input_handle=%p, server_name = %q, user_name = %q",
                name, handle, server, user);
        read_data_source(connection, read_text(server).value_or(""));
        return bq_connect(connection);
    });
}

}  // namespace

extern "C" SQLRETURN SQLConnect(SQLHDBC handle, SQLCHAR* server, SQLSMALLINT server_length,
                                SQLCHAR* user, SQLSMALLINT user_length, SQLCHAR*, SQLSMALLINT) {
    return SQLConnectWide<SQLCHAR>(__func__, handle, {server, server_length}, {user, user_length});
}

extern "C" SQLRETURN SQLConnectW(SQLHDBC handle, SQLWCHAR* server, SQLSMALLINT server_length,
                                 SQLWCHAR* user, SQLSMALLINT user_length, SQLWCHAR*, SQLSMALLINT) {
    return SQLConnectWide<SQLWCHAR>(__func__, handle, {server, server_length}, {user, user_length});
}

}  // namespace twbq
