#pragma once

#include "odbc/text_io.h"

namespace twbq {

/// The answer of SQLGetInfo for a type that depends neither on the connection nor on the form.
std::optional<answer> constant_info(SQLUSMALLINT type);

}  // namespace twbq
