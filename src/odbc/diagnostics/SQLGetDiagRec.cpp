#include "odbc/frame.h"
#include "odbc/text_io.h"

// The diagnostic functions post nothing themselves: that would change what they are reading.

namespace twbq {
namespace {

struct record_outputs {
    SQLPOINTER sqlstate;
    SQLINTEGER* native;
    out_buffer message;
};

SQLRETURN write_record(const std::optional<bq_diag_record>& record, const record_outputs& out) {
    if (!record) return SQL_NO_DATA;
    set_output(out.native, record->native);
    write_text({out.sqlstate, SQL_SQLSTATE_SIZE + 1, {}, out.message.wide, false},
               record->sqlstate);
    return write_text(out.message, record->message);
}

SQLRETURN get_record(const char* name, SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                     const record_outputs& out) {
    return frame<bq_handle_header>(
        {name, passing_frame(exit_form::name)}, handle, [&](auto& owner) {
            log_msg(owner, trace::entry,
                    "%s: handle_type=%d, handle=%p, rec_number=%d, sqlstate=%p, native=%p, "
                    "message_text=%p, buffer_length=%d, text_length_ptr=%p",
                    name, type, handle, number, out.sqlstate, out.native, out.message.data,
                    out.message.capacity, out.message.length_pointer());
            return write_record(get_msg_record(owner, number), out);
        });
}

SQLRETURN next_record(const char* name, const char* kind, SQLHANDLE handle,
                      const record_outputs& out) {
    const frame_options options{.clear = false, .exit = exit_form::none};
    return frame<bq_handle_header>({name, options}, handle, [&](auto& owner) -> SQLRETURN {
        const void* length = out.message.length_pointer();
        log_msg(owner, trace::entry,
                "%s: %sHandle=%p, Sqlstate=%p, NativeError=%p, MessageText=%p, BufferLength=%d, "
                "TextLength%s%p",
                name, kind, handle, out.sqlstate, out.native, out.message.data,
                out.message.capacity, owner.tag == bq_statement::own_tag ? "=" : " = ", length);
        if (out.message.capacity < 0) return SQL_ERROR;
        const SQLRETURN result = write_record(take_next_record(owner), out);
        if (result != SQL_NO_DATA) log_msg(owner, trace::exit, "%s: return value=%r", name, result);
        return result;
    });
}

SQLRETURN next_error(const char* name, SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                     const record_outputs& out) {
    SQLRETURN result = SQL_INVALID_HANDLE;
    for (const auto& [kind, handle] : {std::pair{"Statement", statement},
                                       {"Connection", connection},
                                       {"Environment", environment}}) {
        if (!handle) continue;
        result = next_record(name, kind, handle, out);
        if (result != SQL_NO_DATA) break;
    }
    return result;
}

}  // namespace

extern "C" SQLRETURN SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                   SQLCHAR* sqlstate, SQLINTEGER* native, SQLCHAR* message,
                                   SQLSMALLINT capacity, SQLSMALLINT* length) {
    return get_record(__func__, type, handle, number,
                      {sqlstate, native, characters(message, capacity, length)});
}

extern "C" SQLRETURN SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                    SQLWCHAR* sqlstate, SQLINTEGER* native, SQLWCHAR* message,
                                    SQLSMALLINT capacity, SQLSMALLINT* length) {
    return get_record(__func__, type, handle, number,
                      {sqlstate, native, characters(message, capacity, length)});
}

extern "C" SQLRETURN SQLError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                              SQLCHAR* sqlstate, SQLINTEGER* native, SQLCHAR* message,
                              SQLSMALLINT capacity, SQLSMALLINT* length) {
    return next_error(__func__, environment, connection, statement,
                      {sqlstate, native, characters(message, capacity, length)});
}

extern "C" SQLRETURN SQLErrorW(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                               SQLWCHAR* sqlstate, SQLINTEGER* native, SQLWCHAR* message,
                               SQLSMALLINT capacity, SQLSMALLINT* length) {
    return next_error(__func__, environment, connection, statement,
                      {sqlstate, native, characters(message, capacity, length)});
}

}  // namespace twbq
