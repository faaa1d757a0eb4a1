#pragma once

#include "odbc/text_io.h"

namespace twbq {

/// The three names with which most catalog functions begin.
template <class Char>
struct table_arguments {
    app_text<Char> catalog, schema, table;
};

/// A search pattern without its escapes. A null pointer sets no condition, like an empty text.
template <class Char>
bq_string read_pattern(app_text<Char> text) {
    return bq_strip_escape(read_text(text).value_or(""));
}

}  // namespace twbq
