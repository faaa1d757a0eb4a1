/*
 * Pairs SQLSTATE codes with their fixed message texts as compile-time constants, so that code
 * posting a diagnostic names a row instead of spelling out the code. The views point at string
 * literals, which live as long as the program, so they can be kept without copying.
 */
#pragma once

#include <string_view>

namespace twbq {

struct error_description {
    // Five characters, of which the first two give the class.
    std::string_view sqlstate;
    std::string_view message;  ///< Empty where the detail says it all.
};

/// Every state that the driver posts.
namespace sqlstate {

using row = const error_description;

// Class 01 holds warnings. This row, option_changed and syntax_error have no fixed text, so
// whoever posts one has to supply the detail. Constants at namespace scope have internal linkage,
// so each source file has its own rows: compare the sqlstate text, not addresses.
constexpr row notice{"01000", ""};
// Truncation as a warning; right_truncated, in class 22, reports it as an error.
constexpr row truncated{"01004", "String data, right truncation"};
constexpr row option_changed{"01S02", ""};
// Losing digits after the decimal point only warns. Losing whole digits changes the value's size
// and is out_of_range.
constexpr row fraction_truncated{"01S07", "Fractional truncation"};
constexpr row count_incorrect{"07002", "COUNT field incorrect"};
constexpr row restricted_type{"07006", "Restricted data type access violation"};
constexpr row invalid_index{"07009", "Invalid descriptor index"};
constexpr row cannot_connect{"08001", "Client unable to establish connection"};
// For a link that breaks once connected; cannot_connect is for one that was never established.
constexpr row link_failure{"08S01", "Communication link failure"};
constexpr row right_truncated{"22001", "String data, right truncated"};
constexpr row indicator_required{"22002", "Indicator variable required but not supplied"};
constexpr row out_of_range{"22003", "Numeric value out of range"};
constexpr row invalid_character{"22018", "Invalid character value for cast specification"};
constexpr row invalid_cursor_state{"24000", "Invalid cursor state"};
constexpr row syntax_error{"42000", ""};
constexpr row general{"HY000", "General error"};
constexpr row no_memory{"HY001", "Memory allocation error"};
constexpr row invalid_c_type{"HY003", "Program type out of range"};
constexpr row invalid_sql_type{"HY004", "Invalid SQL data type"};
constexpr row not_prepared{"HY007", "Associated statement is not prepared"};
constexpr row canceled{"HY008", "Operation canceled"};
constexpr row null_pointer{"HY009", "Invalid use of null pointer"};
constexpr row sequence_error{"HY010", "Function sequence error"};
constexpr row invalid_now{"HY011", "Operation invalid at this time"};
constexpr row cannot_modify_ird{"HY016", "Cannot modify an implementation row descriptor"};
constexpr row implicit_descriptor{"HY017",
                                  "Invalid use of an automatically allocated descriptor handle"};
constexpr row fixed_size_pieces{"HY019", "Non-character and non-binary data sent in pieces"};
constexpr row null_concatenated{"HY020", "Attempt to concatenate a null value"};
constexpr row inconsistent_descriptor{"HY021", "Inconsistent descriptor information"};
constexpr row invalid_value{"HY024", "Invalid argument value"};
constexpr row invalid_length{"HY090", "Invalid string or buffer length"};
constexpr row invalid_field{"HY091", "Invalid descriptor field identifier"};
constexpr row invalid_attribute{"HY092", "Invalid attribute/option identifier"};
constexpr row invalid_precision{"HY104", "Invalid precision value"};
constexpr row invalid_parameter_type{"HY105", "Invalid parameter type"};
constexpr row invalid_fetch_type{"HY106", "Fetch type out of range"};
constexpr row invalid_row{"HY107", "Row value out of range"};
constexpr row invalid_position{"HY109", "Invalid cursor position"};
constexpr row not_implemented{"HYC00", "Optional feature not implemented"};
// For a statement that exceeds its time limit, as against connection_timeout, which concerns the
// connection itself.
constexpr row timeout{"HYT00", "Timeout expired"};
constexpr row connection_timeout{"HYT01", "Connection timeout expired"};
constexpr row dialog_failed{"IM008", "Dialog failed"};
// The rows from here on use the ODBC 2 spelling, with S1 where ODBC 3 has HY: S1011 here and HY011
// above carry the same text. They stay separate because an ODBC 2 application compares against the
// codes it knows.
constexpr row odbc2_invalid_value{"S1009", "Invalid argument value"};
constexpr row odbc2_invalid_now{"S1011", "Operation invalid at this time"};
constexpr row odbc2_invalid_option{"S1092", "Option type out of range"};
constexpr row odbc2_invalid_row{"S1107", "Row value out of range"};
constexpr row odbc2_invalid_concurrency{"S1108", "Concurrency option out of range"};
constexpr row odbc2_not_capable{"S1C00", "Driver not capable"};

}  // namespace sqlstate
}  // namespace twbq
