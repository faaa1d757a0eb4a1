#include "runtime/bq_hand.h"

#include <thread>

#include "runtime/bq_env.h"

namespace twbq {

namespace {

/// The handle whose release takes this one with it.
bq_handle_header* keeper(bq_handle_header& handle) {
    const auto* descriptor = handle_as<bq_descriptor>(&handle);
    if (descriptor && descriptor->implicit) return descriptor->statement.load();
    return handle.parent;
}

// An occupancy counts the calls that use the handle in its low bits, those that pass through above
// them, and has the marks at the top.
constexpr int count_width = 24;
constexpr std::uint64_t call_unit = 1, passer_unit = 1ull << count_width;
constexpr std::uint64_t count_mask = passer_unit - 1;

constexpr std::uint64_t bit(handle_mark mark) {
    return static_cast<std::uint64_t>(mark);
}

constexpr std::uint64_t refusing = bit(handle_mark::closing) | bit(handle_mark::held);

std::uint64_t calls_in(std::uint64_t occupancy) {
    return occupancy & count_mask;
}

std::uint64_t passers_in(std::uint64_t occupancy) {
    return (occupancy >> count_width) & count_mask;
}

/// Between two looks at what is held for a moment: its holder may need this core to finish.
void pause_for_a_moment(int& looks) {
    if (++looks < 64) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}  // namespace

occupancy::occupancy(bq_handle_header& handle) {
    for (bq_handle_header* at = &handle; at && count < deepest; at = keeper(*at)) {
        chain[count++] = at;
        std::uint64_t seen = at->occupancy.fetch_add(passer_unit) + passer_unit;
        // A passing claim is given back without waiting for this call. One that is refused anyway
        // does not wait.
        for (int looks = 0; !refused && (seen & bit(handle_mark::passing)) && !(seen & refusing);
             seen = at->occupancy.load()) {
            pause_for_a_moment(looks);
        }
        if (seen & bit(handle_mark::closing)) {
            refused = handle_mark::closing;
        } else if ((seen & bit(handle_mark::held)) && !refused) {
            refused = handle_mark::held;
        }
    }
}

occupancy::~occupancy() {
    // The chain was found on the way in: no handle is read once its count is given back.
    const std::uint64_t unit = admitted ? call_unit : passer_unit;
    for (std::size_t at = first; at < count; ++at) chain[at]->occupancy.fetch_sub(unit);
}

void occupancy::admit() {
    if (admitted) return;
    admitted = true;
    for (std::size_t at = first; at < count; ++at) {
        chain[at]->occupancy.fetch_sub(passer_unit - call_unit);
    }
}

handle_claim::handle_claim(bq_handle_header& handle, handle_mark mark, std::uint32_t own_calls)
    : handle(&handle), mark(mark) {
    std::uint64_t seen = handle.occupancy.load();
    for (int looks = 0;;) {
        if ((seen & refusing) || calls_in(seen) != own_calls) {
            this->handle = nullptr;
            return;
        }
        if (passers_in(seen) == 0 && !(seen & bit(handle_mark::passing))) {
            if (handle.occupancy.compare_exchange_weak(seen, seen | bit(mark))) return;
            continue;
        }
        pause_for_a_moment(looks);
        seen = handle.occupancy.load();
    }
}

handle_claim::~handle_claim() {
    if (handle) handle->occupancy.fetch_and(~bit(mark));
}

std::unique_lock<std::mutex> lock_unless_busy(bq_handle_header& handle, std::uint32_t own_calls) {
    std::unique_lock lock(handle.call_mutex, std::try_to_lock);
    for (int looks = 0; !lock && calls_in(handle.occupancy.load()) <= own_calls;) {
        pause_for_a_moment(looks);
        lock.try_lock();
    }
    return lock;
}

std::uint32_t calls_counted(bq_handle_header& handle, const bq_handle_header& owner) {
    for (bq_handle_header* at = &handle; at; at = keeper(*at)) {
        if (at == &owner) return 1;
    }
    return 0;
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
