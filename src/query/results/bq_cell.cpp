/*
 * Steps through the rows of a JSON page and gives the text of their cells. step_within_page sets
 * the row that extract_sval then reads. Cells that are not strings are rendered once into the
 * record's buffer, so the record's progress must be reset for each new row.
 */
#include "query/results/bq_cell.h"

#include <charconv>

#include "runtime/bq_log.h"

namespace twbq {
namespace {

void render(const json_t* value, std::string& text) {
    if (json_is_boolean(value)) {
        text = json_is_true(value) ? "1" : "0";
    } else if (json_is_number(value)) {
        // The largest double has 309 digits before the point; with a sign, the point and six
        // decimals that makes 317 of the 318 characters here.
        char digits[std::numeric_limits<double>::max_exponent10 + 10];
        char* const limit = std::end(digits);
        const auto written =
            json_is_integer(value)
                ? std::to_chars(digits, limit, json_integer_value(value))
                : std::to_chars(digits, limit, json_real_value(value), std::chars_format::fixed, 6);
        text.assign(digits, written.ptr);
    } else {
        dump_json(value, text);
    }
}

}  // namespace

bool step_within_page(bq_result_page& page) {
    if (!page.returned_rows.empty()) {
        // Rows given back are stacked last first, so the back is the earliest. held_cells owns the
        // row, and row_cells merely points into it.
        page.held_cells = std::move(page.returned_rows.back());
        page.returned_rows.pop_back();
        page.row_cells = page.held_cells.get();
        return true;
    }
    page.held_cells.reset();
    // Past the end jansson gives null, and null again for a member of null, so row_cells is
    // cleared as well.
    const json_t* row = json_array_get(page.page_rows, page.current_row);
    page.row_cells = json_object_get(row, "f");
    if (!row) return false;
    ++page.current_row;
    return true;
}

std::optional<std::string_view> extract_sval(bq_statement& statement, int column,
                                             bq_field& record) {
    const json_t* cell =
        json_array_get(statement.page.row_cells, static_cast<std::size_t>(column - 1));
    const json_t* value = json_object_get(cell, "v");
    // A missing cell is logged but gives the same empty result as a JSON null.
    if (!value) {
        log_msg(statement, trace::error, "extract_sval: failed to find element %s%d",
                cell ? "value " : "", column - 1);
        return std::nullopt;
    }
    if (json_is_string(value)) return json_text(value);
    if (json_is_null(value)) return std::nullopt;
    if (!record.progress.rendered) render(value, record.value_buffer);
    record.progress.rendered = true;
    return record.value_buffer;
}

}  // namespace twbq
