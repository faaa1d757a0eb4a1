/*
 * Wraps jansson so that running out of memory surfaces as std::bad_alloc and ownership travels in
 * json_ptr. Loading goes through load_intact, building through own_json, set_member and
 * append_element, and dumping through a callback that appends to the caller's string. The views
 * that json_text and extract_json_string return borrow from the value, so they must not outlive
 * it.
 */
#include "runtime/bq_json.h"

#include <cerrno>

namespace twbq {
namespace {

struct dump_target {
    std::string& text;
    bool failed = false;
};

/// No exception may pass through jansson, which also overlooks some failures of its callback.
int append_dump(const char* bytes, std::size_t size, void* data) {
    auto& target = *static_cast<dump_target*>(data);
    try {
        target.text.append(bytes, size);
    } catch (const std::bad_alloc&) {
        target.failed = true;
    }
    // A failure sticks: a later piece that would fit is still refused, so the text cannot end up
    // with an unnoticed gap.
    return target.failed ? -1 : 0;
}

/// Short of memory, jansson may drop a character of a string and say nothing. A successful malloc
/// can leave ENOMEM behind too, so a second reading decides.
json_ptr load_intact(const auto& load) {
    errno = 0;
    json_ptr document(load());
    // json_equal is false when either side is null, so a load that failed with ENOMEM set ends as
    // bad_alloc and is not taken for bad input.
    if (errno == ENOMEM && !json_equal(document.get(), json_ptr(load()).get())) {
        throw std::bad_alloc();
    }
    return document;
}

}  // namespace

json_ptr own_json(json_t* value) {
    if (!value) throw std::bad_alloc();
    return json_ptr(value);
}

json_ptr load_json_file(const char* path, json_error_t& error) {
    return load_intact(
        [&] { return json_load_file(path, JSON_DECODE_ANY | JSON_DISABLE_EOF_CHECK, &error); });
}

json_ptr parse_json_object(std::string_view text) {
    json_ptr document =
        load_intact([&] { return json_loadb(text.data(), text.size(), JSON_ALLOW_NUL, nullptr); });
    // Without JSON_DECODE_ANY jansson still accepts an array at the top, hence the check. A failed
    // parse is null and fails it too.
    if (!json_is_object(document.get())) return nullptr;
    return document;
}

json_ptr make_json_string(std::string_view text) {
    const bq_string valid = to_utf8(text);
    return own_json(json_stringn_nocheck(valid.data(), valid.size()));
}

void set_member(json_t* object, const char* name, json_ptr value) {
    // json_object_set_new takes over the reference even when it fails, so releasing the pointer
    // first leaks nothing.
    if (json_object_set_new(object, name, value.release()) != 0) throw std::bad_alloc();
}

void append_element(json_t* array, json_ptr value) {
    if (json_array_append_new(array, value.release()) != 0) throw std::bad_alloc();
}

void dump_json(const json_t* value, std::string& text) {
    text.clear();
    dump_target target{text};
    if (json_dump_callback(value, append_dump, &target, JSON_ENCODE_ANY) != 0 || target.failed) {
        throw std::bad_alloc();
    }
}

std::string_view json_text(const json_t* value) {
    if (!json_is_string(value)) return {};
    return {json_string_value(value), json_string_length(value)};
}

std::optional<std::string_view> extract_json_string(const json_t* object, const char* name) {
    const json_t* member = json_object_get(object, name);
    if (!json_is_string(member)) return std::nullopt;
    return json_text(member);
}

}  // namespace twbq
