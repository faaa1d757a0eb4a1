#include "odbc/frame.h"
#include "odbc/text_io.h"

namespace twbq {
namespace {

/// The driver manager asks with this how wide text is encoded; 1 says UTF-16.
constexpr SQLINTEGER unicode_type_attribute = 1065;

}  // namespace

extern "C" SQLRETURN SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER capacity, SQLINTEGER* length) {
    // An environment is never traced.
    return frame<bq_environment>({__func__, {.clear = false}}, handle, [&](auto& environment) {
        const out_buffer out = bytes_of<SQLCHAR>(value, capacity, length);
        switch (attribute) {
            case SQL_ATTR_ODBC_VERSION: return write_answer(out, environment.odbc_version.load());
            case SQL_ATTR_OUTPUT_NTS:
            case unicode_type_attribute: return write_answer(out, SQLINTEGER{1});
            default: return fail(environment, sqlstate::not_implemented);
        }
    });
}

}  // namespace twbq
