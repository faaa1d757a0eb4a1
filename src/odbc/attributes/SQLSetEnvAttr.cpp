/*
 * Sets the ODBC version of an environment and refuses any other attribute.
 */
#include "odbc/frame.h"
#include "odbc/text_io.h"

namespace twbq {

extern "C" SQLRETURN SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER) {
    // An environment is never traced.
    return frame<bq_environment>(
        {__func__, {.clear = false}}, handle, [&](auto& environment) -> SQLRETURN {
            if (attribute != SQL_ATTR_ODBC_VERSION)
                return fail(environment, sqlstate::not_implemented);
            // The version travels in the pointer argument itself; SQLGetEnvAttr reads back the
            // number stored here.
            environment.odbc_version = static_cast<SQLINTEGER>(as_number(value));
            return SQL_SUCCESS;
        });
}

}  // namespace twbq
