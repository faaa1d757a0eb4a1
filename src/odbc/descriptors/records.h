#pragma once

#include "runtime/bq_desc.h"

namespace twbq {

/// Keeps the statement behind an implementation descriptor from its next call while the descriptor
/// is read, since its executions replace the records. An application descriptor changes only under
/// its own lock as well, which the reader holds.
std::unique_lock<std::mutex> hold_for_reading(const bq_descriptor& descriptor);

/// Has the statement behind an implementation descriptor described, if it is not yet. The caller
/// holds it (`hold_for_reading`).
SQLRETURN describe_for_reading(const char* function, bq_descriptor& descriptor, bool wide);

/// Null after posting 07009.
const bq_field* readable_record(bq_descriptor& descriptor, int number);

/// The record to change, made if need be; null after posting why there is none.
bq_field* writable_record(const char* function, bq_descriptor& descriptor, int number);

}  // namespace twbq
