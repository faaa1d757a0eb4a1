#include "runtime/bq_log_mem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace twbq {
namespace {

constexpr std::size_t ring_slots = 100'000;

struct bq_log_ring {
    std::vector<std::string> mem_arr = std::vector<std::string>(ring_slots);
    std::size_t first = 0;  ///< Where the next line goes.
    std::size_t last = 0;   ///< The oldest line.
    std::string file_name;
    bool per_process = false;
};

// The ring is never freed: a signal may come at any time, also while the process exits. For the
// same reason the library is linked so that it is never unmapped.
bq_log_ring* ring = nullptr;

// A signal handler cannot wait for a mutex, so `ring_in_use` guards the ring and whoever holds it
// carries out the dumps wanted meanwhile. The mutex only lets storing threads queue up.
std::atomic_flag ring_in_use;
std::atomic<bool> dump_wanted;
std::mutex store_mutex;

void write_banner(log_file& file, std::string_view title) {
    for (int row = 0; row < 5; ++row) {
        char line[100];
        std::ranges::fill(line, row == 0 || row == 4 ? '*' : ' ');
        line[0] = line[sizeof line - 1] = '*';
        if (row == 2) title.copy(line + 4, title.size());
        file.write_line({line, sizeof line});
    }
}

void write_out() {
    if (!ring) return;
    log_file file({ring->file_name, ring->per_process});
    if (!file.is_open()) return;
    write_banner(file, "Start of log dump");
    for (; ring->last != ring->first; ring->last = (ring->last + 1) % ring_slots) {
        file.write_line(ring->mem_arr[ring->last]);
    }
    ring->first = ring->last = 0;
    write_banner(file, "End of log dump");
}

void run_wanted_dumps() {
    while (dump_wanted && !ring_in_use.test_and_set()) {
        if (dump_wanted.exchange(false)) write_out();
        ring_in_use.clear();
    }
}

void on_dump_signal(int) {
    const int saved = errno;
    dump_log();
    errno = saved;
}

void start_ring(log_target target) {
    auto made = std::make_unique<bq_log_ring>();
    made->file_name = target.name;
    made->per_process = target.per_process;
    ring = made.release();

    struct sigaction action {};
    action.sa_handler = on_dump_signal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace

void write_log_buf(log_target target, std::string_view line) {
    const std::lock_guard lock(store_mutex);
    while (ring_in_use.test_and_set()) std::this_thread::yield();
    try {
        if (!ring) start_ring(target);
        ring->mem_arr[ring->first] = line;
        ring->first = (ring->first + 1) % ring_slots;
        if (ring->first == ring->last) ring->last = (ring->last + 1) % ring_slots;
    } catch (const std::bad_alloc&) {
        // Tracing never fails the call that it traces: the line is dropped.
    }
    ring_in_use.clear();
    run_wanted_dumps();
}

void dump_log() {
    dump_wanted = true;
    run_wanted_dumps();
}

}  // namespace twbq
