#include "odbc/frame.h"
#include "service/bq_session.h"

namespace twbq {

extern "C" SQLRETURN SQLDisconnect(SQLHDBC handle) {
    // Claimed, not locked: a call that is still inside, on the connection or on one of its
    // statements, makes this fail rather than wait, and none can enter until the reset is done.
    const frame_options options{.lock = false, .clear = false, .exit = exit_form::name};
    return frame<bq_connection>(
        {__func__, options}, handle, [&](bq_connection& connection) -> SQLRETURN {
            log_msg(connection, trace::entry, "SQLDisconnect: connection_handle=%p", handle);
            const handle_claim alone = claim_alone(connection, handle_mark::held);
            if (!alone) return SQL_ERROR;
            bq_disconnect(connection);
            bq_setup_for_next_connection(connection);
            return SQL_SUCCESS;
        });
}

}  // namespace twbq
