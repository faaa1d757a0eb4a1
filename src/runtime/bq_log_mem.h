#pragma once

#include "runtime/bq_log_file.h"

namespace twbq {

/// Keeps a line in the process-wide trace ring. The first line fixes where the ring is written
/// out, and from then on SIGUSR1 writes it out.
void write_log_buf(log_target target, std::string_view line);

/// Writes the ring out and empties it. Safe in a signal handler.
void dump_log();

}  // namespace twbq
