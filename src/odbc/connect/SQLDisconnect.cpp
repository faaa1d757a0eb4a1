#include "odbc/frame.h"
#include "service/bq_session.h"

namespace twbq {

extern "C" SQLRETURN SQLDisconnect(SQLHDBC handle) {
    return frame<bq_connection>({__func__, named_exit}, handle, [&](bq_connection& connection) {
        log_msg(connection, trace::entry, "SQLDisconnect: connection_handle=%p", handle);
        bq_disconnect(connection);
        bq_setup_for_next_connection(connection);
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
