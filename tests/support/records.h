#pragma once

#include <gmock/gmock.h>

#include "runtime/bq_env.h"

namespace twbq {

/// Handle records for the tests that call the driver's functions directly.
struct WithRecords : testing::Test {
    bq_environment environment;
    bq_connection connection{environment, SQL_OV_ODBC3};
    bq_statement statement{connection};

    /// The newest record's state and detail; the records are cleared.
    std::string take_error() {
        if (statement.diag_list.empty()) return "no record";
        const bq_diag_record record = statement.diag_list.back();
        statement.diag_list.clear();
        const std::size_t colon = record.message.find(": ");
        return std::string(record.sqlstate) +
               (colon == std::string::npos ? "" : record.message.substr(colon));
    }
};

}  // namespace twbq
