#pragma once

#include <cstring>

#include "runtime/bq_desc.h"

namespace twbq {

/// The application's buffers for one value. A packed row leaves them unaligned, so they are read
/// and written only through `load` and `store`.
struct bq_buffers {
    char* data = nullptr;
    void* indicator = nullptr;
    void* octet_length = nullptr;  ///< Null when it is the indicator's own buffer.
};

/// The buffers of a bound record for one row, or parameter set, of its descriptor's arrays.
bq_buffers get_pointers(const bq_descriptor& descriptor, const bq_field& record, std::size_t row);

template <class T>
T load(const void* address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

/// Does nothing where the application gave no address.
template <class T>
void store(void* address, T value) {
    if (address) std::memcpy(address, &value, sizeof value);
}

}  // namespace twbq
