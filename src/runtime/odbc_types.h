#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "wide text is UTF-16");
static_assert(sizeof(SQLLEN) == sizeof(SQLPOINTER), "pointer attributes travel as SQLLEN");

namespace twbq {

/// A text argument as the application passed it; `length` counts units or is SQL_NTS.
template <class Char>
struct app_text {
    const Char* data;
    SQLLEN length;
};

template <class Char>
app_text(const Char*, SQLLEN) -> app_text<Char>;

using ansi_text = app_text<SQLCHAR>;
using wide_text = app_text<SQLWCHAR>;

}  // namespace twbq
