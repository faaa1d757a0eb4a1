#pragma once

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <type_traits>

namespace twbq {

/// The row of a table whose `id` is the one given, or null.
template <class Table, class Id>
constexpr auto find_row(const Table& table, const Id& id) -> decltype(&*std::begin(table)) {
    for (const auto& row : table) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

template <class T>
constexpr bool is_one_of(T value, std::initializer_list<std::type_identity_t<T>> choices) {
    return std::ranges::find(choices, value) != choices.end();
}

}  // namespace twbq
