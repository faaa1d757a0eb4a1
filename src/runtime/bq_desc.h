#pragma once

#include "runtime/bq_hand.h"

namespace twbq {

/// How far the current row's value of a result column has been read.
struct read_progress {
    bool consumed = false;
    std::size_t piece_offset = 0;  ///< In bytes of the cell's text, or of the decoded BYTES.

    // Reading wide text remembers these, so that a piece costs no more than its own length.
    std::optional<std::size_t> wide_left;  ///< UTF-16 units still to come.
    bool inside_pair = false;  ///< Half of the character at `piece_offset` has been returned.

    bool rendered = false;  ///< The record's `value_buffer` holds the cell's text.
};

enum class collected_value { nothing, null, data };

/// One descriptor record: a column or a parameter. An empty text is one that it does not have.
struct bq_field {
    bq_string name, table_name, literal_prefix, literal_suffix, local_type_name, type_name;

    SQLLEN concise_type = 0, type = 0, datetime_interval_code = 0;
    SQLLEN mapped_type = 0;  ///< The SQL type of a column that the service described.
    SQLLEN bound_type = 0;   ///< The SQL type that a parameter was bound to.
    SQLLEN length = 0, octet_length = 0, display_size = 0;
    SQLLEN precision = 0, scale = 0, datetime_interval_precision = 0, num_prec_radix = 0;
    SQLLEN parameter_type = SQL_PARAM_INPUT;
    SQLLEN nullable = 0, searchable = 0, updatable = 0, unsigned_flag = 0, rowver = 0;
    SQLLEN auto_unique_value = 0, case_sensitive = 0, fixed_prec_scale = 0;

    SQLPOINTER data_ptr = nullptr;
    SQLLEN* indicator_ptr = nullptr;
    SQLLEN* octet_length_ptr = nullptr;

    read_progress progress;
    /// For a parameter, what SQLPutData sent; for a column, the text of a cell that is no string.
    std::string value_buffer;
    collected_value collected = collected_value::nothing;
};

bq_field bq_fixed_bookmark_field();
bq_field bq_var_bookmark_field();

inline bool is_bound(const bq_field& record) {
    return record.data_ptr || record.indicator_ptr || record.octet_length_ptr;
}

void unbind(bq_field& record);

/// Copies what describes a column; buffers and the direction of a parameter stay the target's.
void bq_copy_desc(const bq_field& source, bq_field& target);

struct bq_statement;

enum class descriptor_role { application, result_columns, parameters };

struct bq_descriptor_header {
    SQLULEN array_size = 1;
    SQLULEN bind_type = SQL_BIND_BY_COLUMN;
    SQLLEN* bind_offset_ptr = nullptr;
    SQLUSMALLINT* array_status_ptr = nullptr;
    SQLULEN* rows_processed_ptr = nullptr;
};

struct bq_descriptor : bq_handle_header {
    static constexpr handle_tag own_tag = handle_tag::BQ_DESCRIPTOR_HANDLE;

    /// A descriptor without an `owner` is one that the application allocated.
    bq_descriptor(bq_handle_header& connection, descriptor_role role, bq_statement* owner,
                  SQLULEN bind_type)
        : bq_handle_header(own_tag, &connection),
          role(role),
          implicit(owner != nullptr),
          statement(owner),
          header{.bind_type = bind_type} {}

    const descriptor_role role;
    const bool implicit;
    /// The owner of an implicit descriptor; for an explicit one, the statement that last took it.
    std::atomic<bq_statement*> statement;

    bq_descriptor_header header;
    bq_field bookmark_record = bq_var_bookmark_field();
    std::vector<bq_field> records;
};

inline int get_field_count(const bq_descriptor& descriptor) {
    return static_cast<int>(descriptor.records.size());
}

/// Record `number`, where 0 is the bookmark; null when there is no such record.
inline bq_field* find_record(bq_descriptor& descriptor, int number) {
    if (number < 0 || number > get_field_count(descriptor)) return nullptr;
    return number == 0 ? &descriptor.bookmark_record
                       : &descriptor.records[static_cast<std::size_t>(number - 1)];
}

/// Makes sure that records 1 to `count` exist. Failing that, posts HY001 on `caller`.
SQLRETURN expand_desc(bq_handle_header& caller, const char* function, bq_descriptor& descriptor,
                      int count);

}  // namespace twbq
