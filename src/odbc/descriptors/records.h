#pragma once

#include "runtime/bq_desc.h"

namespace twbq {

/// Has the statement behind an implementation descriptor described, if it is not yet.
SQLRETURN describe_for_reading(const char* function, bq_descriptor& descriptor, bool wide);

/// Null after posting 07009.
const bq_field* readable_record(bq_descriptor& descriptor, int number);

/// The record to change, made if need be; null after posting why there is none.
bq_field* writable_record(const char* function, bq_descriptor& descriptor, int number);

}  // namespace twbq
