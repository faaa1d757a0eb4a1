#pragma once

#include <cstdint>

namespace twbq {

/// What the data-source setup tool passes to `driver_test`. Its layout is fixed.
struct bq_setup_settings {
    char dsn[1028];
    std::int32_t logging;
    char log_file[1024];
    char refresh_token[1024];
    char project[1024];
    char additional_projects[1024];
    char dataset[1024];
    char sa_key_file[1024];
    std::int32_t max_string_len;
    std::int32_t legacy_sql;
    std::int32_t positional_parameter;
    std::int32_t hp_timestamp;
    std::int32_t bn_as_varchar;
};

static_assert(sizeof(bq_setup_settings) == 7196);

/// The least room that `message` has, in bytes.
constexpr int setup_message_size = 1024;

// Both return 0 for success, and 1 with the reason in `message`.

/// Connects and authenticates.
extern "C" int driver_test(const bq_setup_settings* settings, char* message);

/// Runs the browser login and leaves the refresh token in `message`.
extern "C" int driver_authenticate(const void* unused, char* message);

}  // namespace twbq
