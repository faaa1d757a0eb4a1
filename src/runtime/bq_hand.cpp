#include "runtime/bq_hand.h"

#include "runtime/bq_env.h"

namespace twbq {

namespace {

/// The handle whose release takes this one with it.
bq_handle_header* keeper(bq_handle_header& handle) {
    const auto* descriptor = handle_as<bq_descriptor>(&handle);
    if (descriptor && descriptor->implicit) return descriptor->statement.load();
    return handle.parent;
}

constexpr std::uint32_t bit(handle_mark mark) {
    return static_cast<std::uint32_t>(mark);
}

}  // namespace

occupancy::occupancy(bq_handle_header& handle) {
    for (bq_handle_header* at = &handle; at && count < deepest; at = keeper(*at)) {
        chain[count++] = at;
        const std::uint32_t before = at->occupancy.fetch_add(1);
        if (before & bit(handle_mark::closing)) {
            refused = handle_mark::closing;
        } else if ((before & bit(handle_mark::held)) && !refused) {
            refused = handle_mark::held;
        }
    }
}

occupancy::~occupancy() {
    // The chain was found on the way in: no handle is read once its count is given back.
    for (std::size_t at = first; at < count; ++at) chain[at]->occupancy.fetch_sub(1);
}

handle_claim::handle_claim(bq_handle_header& handle, handle_mark mark, std::uint32_t own_calls)
    : handle(&handle), mark(mark) {
    std::uint32_t alone = own_calls;
    if (!handle.occupancy.compare_exchange_strong(alone, alone | bit(mark))) this->handle = nullptr;
}

handle_claim::~handle_claim() {
    if (handle) handle->occupancy.fetch_and(~bit(mark));
}

bq_environment& extract_environment(bq_handle_header& handle) {
    return handle.parent ? extract_environment(*handle.parent)
                         : static_cast<bq_environment&>(handle);
}

bq_connection* extract_connection(bq_handle_header& handle) {
    auto* connection = handle_as<bq_connection>(&handle);
    return connection ? connection : handle_as<bq_connection>(handle.parent);
}

}  // namespace twbq
