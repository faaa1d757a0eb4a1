#pragma once

#include "runtime/bq_env.h"
#include "runtime/bq_err.h"

#define REQUIRE(condition) ((condition) ? void() : twbq::violated(__FILE__, __LINE__, #condition))

namespace twbq {

[[noreturn]] void violated(const char* file, int line, const char* condition);

/// Fresh handles for one input.
struct handles {
    bq_environment environment;
    bq_connection connection{environment, SQL_OV_ODBC3};
    bq_statement statement{connection};
};

/// Each target defines this.
void fuzz(handles& held, std::string_view input);

/// Takes the first line of an input and sets the switch that each of its letters stands for:
/// HPTimestamp, BNAsVarchar, TimeAsTimestamp, PositionalParameter, ExpandEscape, Logging and
/// ODBC 3's Version. A digit is "MaxStringLen".
void take_switches(handles& held, std::string_view& input);

/// What the driver has traced during this input. None of it reaches a file or the terminal.
const std::string& traced_text();

/// Whether the handle has a diagnostic record; it has none afterwards.
bool take_records(bq_handle_header& handle);

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != text.npos;
}

}  // namespace twbq
