#pragma once

#include <jansson.h>

#include <memory>

#include "runtime/bq_str.h"

namespace twbq {

struct json_release {
    void operator()(json_t* value) const { json_decref(value); }
};

using json_ptr = std::unique_ptr<json_t, json_release>;

/// Takes over a value that jansson just made; throws std::bad_alloc when it could not.
json_ptr own_json(json_t* value);

/// The first JSON value of a file. Null, with the reason in `error`, when there is none.
json_ptr load_json_file(const char* path, json_error_t& error);

/// Null when the text is not one JSON object. Strings may hold U+0000.
json_ptr parse_json_object(std::string_view text);

json_ptr make_json_string(std::string_view text);
void set_member(json_t* object, const char* name, json_ptr value);
void append_element(json_t* array, json_ptr value);

/// Replaces `text` by the value on one line.
void dump_json(const json_t* value, std::string& text);

/// The text of a string value; empty for any other value.
std::string_view json_text(const json_t* value);

/// A string member of an object. A member of another type counts as absent.
std::optional<std::string_view> extract_json_string(const json_t* object, const char* name);

}  // namespace twbq
