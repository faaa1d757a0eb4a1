#include "query/bq_buffers.h"

#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

SQLLEN get_actual_length(const bq_field& record) {
    const SQLLEN size = c_type_size(record.concise_type);
    return size > 0 ? size : record.octet_length;
}

}  // namespace

bq_buffers get_pointers(const bq_descriptor& descriptor, const bq_field& record, std::size_t row) {
    const bq_descriptor_header& header = descriptor.header;
    const auto row_size = static_cast<SQLLEN>(header.bind_type);
    const SQLLEN offset = header.bind_offset_ptr ? load<SQLLEN>(header.bind_offset_ptr) : 0;

    // With a bind offset the bound "address" may be a small number that points at nothing, so this
    // is arithmetic on numbers.
    const auto locate = [&](void* bound, SQLLEN element_size) -> void* {
        if (!bound) return nullptr;
        const auto step = static_cast<std::uintptr_t>(row_size > 0 ? row_size : element_size);
        return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(bound) + row * step +
                                       static_cast<std::uintptr_t>(offset));
    };
    bq_buffers buffers{static_cast<char*>(locate(record.data_ptr, get_actual_length(record))),
                       locate(record.indicator_ptr, sizeof(SQLLEN)),
                       locate(record.octet_length_ptr, sizeof(SQLLEN))};
    if (buffers.octet_length == buffers.indicator) buffers.octet_length = nullptr;
    return buffers;
}

}  // namespace twbq
