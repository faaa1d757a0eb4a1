#include "odbc/text_io.h"

#include "query/bq_buffers.h"

namespace twbq {
namespace {

template <class Unit>
SQLRETURN write_units(const out_buffer& out, std::basic_string_view<Unit> text) {
    if (out.capacity < 0) return SQL_ERROR;
    const std::size_t step = out.counts_bytes ? sizeof(Unit) : 1;
    write_length(out, text.size() * step);
    if (!out.data) return SQL_SUCCESS;
    const std::size_t room = static_cast<std::size_t>(out.capacity) / step;
    if (room == 0) return text.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;

    const auto part = whole_characters(text, room - 1);
    const std::size_t size = part.size() * sizeof(Unit);
    auto* const buffer = static_cast<char*>(out.data);
    std::copy_n(reinterpret_cast<const char*>(part.data()), size, buffer);
    store(buffer + size, Unit{});
    return part.size() == text.size() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

}  // namespace

void write_length(const out_buffer& out, std::size_t length) {
    const auto write = [&]<class Length>(Length* target) {
        set_output(target, saturate<Length>(static_cast<SQLLEN>(length)));
    };
    std::visit(write, out.length);
}

SQLRETURN write_text(const out_buffer& out, std::string_view text) {
    return out.wide ? write_units<char16_t>(out, to_utf16(text)) : write_bytes(out, to_utf8(text));
}

SQLRETURN write_optional_text(const out_buffer& out, const std::optional<bq_string>& text) {
    if (text || out.capacity < 0) return write_text(out, text.value_or(""));
    write_length(out, 0);
    return SQL_SUCCESS;
}

SQLRETURN write_bytes(const out_buffer& out, std::string_view bytes) {
    return write_units(out, bytes);
}

SQLRETURN report_write(bq_handle_header& caller, SQLRETURN written, SQLINTEGER native) {
    if (written == SQL_ERROR) fail(caller, sqlstate::invalid_length);
    if (written == SQL_SUCCESS_WITH_INFO) post_c_error(caller, sqlstate::truncated, native);
    return written;
}

SQLRETURN write_answer(const out_buffer& out, const answer& value) {
    const auto write = [&]<class Value>(Value held) -> SQLRETURN {
        if constexpr (std::is_integral_v<Value>) {
            store(out.data, held);
            write_length(out, sizeof held);
            return SQL_SUCCESS;
        } else {
            return write_text(out, held);
        }
    };
    return std::visit(write, value);
}

}  // namespace twbq
