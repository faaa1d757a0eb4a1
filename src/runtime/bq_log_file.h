#pragma once

#include <cstdint>
#include <string_view>

namespace twbq {

/// The calling thread's identity, as the trace shows it.
std::uint32_t bq_getpid();

struct log_target {
    std::string_view name;  ///< Standard error when empty.
    bool per_process;       ///< The name takes the process and thread identity as a suffix.
};

/// A trace file held open for one entry or one dump. It takes no lock and allocates nothing, so a
/// signal handler may use it.
class log_file {
public:
    explicit log_file(log_target target);
    ~log_file();
    log_file(const log_file&) = delete;
    log_file& operator=(const log_file&) = delete;

    bool is_open() const { return descriptor >= 0; }
    void write_line(std::string_view line);

private:
    void flush();

    int descriptor = -1;
    bool owned = false;
    // An entry goes out in one write, so that processes sharing the file do not interleave.
    char pending[4096];
    std::size_t pending_size = 0;
};

}  // namespace twbq
