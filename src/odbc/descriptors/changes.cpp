#include "odbc/descriptors/changes.h"

#include <algorithm>

namespace twbq {
namespace {

template <class Item>
void add_once(std::vector<Item*>& items, Item& item) {
    if (std::ranges::count(items, &item) == 0) items.push_back(&item);
}

}  // namespace

descriptor_hold::descriptor_hold(bq_handle_header& caller,
                                 std::initializer_list<bq_descriptor*> changed) {
    // A copy may join two connections: their lists are taken in the order of their addresses, so
    // that two copies between them cannot deadlock.
    std::vector<std::mutex*> connections;
    for (bq_descriptor* descriptor : changed) {
        add_once(connections, extract_connection(*descriptor)->list_mutex);
    }
    std::ranges::sort(connections);
    for (std::mutex* mutex : connections) lists.emplace_back(*mutex);

    std::vector<bq_handle_header*> wanted;
    const auto want = [&](bq_handle_header& handle) {
        if (&handle != &caller) add_once(wanted, handle);
    };
    for (bq_descriptor* descriptor : changed) {
        want(*descriptor);
        if (descriptor->implicit) {
            want(*descriptor->statement.load());
            continue;
        }
        for (bq_statement& statement : extract_connection(*descriptor)->statements) {
            if (statement.ard == descriptor || statement.apd == descriptor) want(statement);
        }
    }
    // Not waited for: a call that holds one of these may be waiting for the caller's own lock.
    for (bq_handle_header* handle : wanted) {
        if (!calls.emplace_back(lock_unless_busy(*handle, calls_counted(caller, *handle)))) {
            calls.clear();
            lists.clear();
            held = false;
            post_refusal(caller);
            return;
        }
    }
}

}  // namespace twbq
