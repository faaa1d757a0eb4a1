/*
 * Keeps a copy of a connection-string argument with its secrets removed, in the argument's own
 * character width, so that an entry point can log it like the original. The copy is built only
 * when the handle traces.
 */
#pragma once

#include "odbc/connect/settings.h"
#include "odbc/text_io.h"

namespace twbq {

/// A connection-string argument as the trace may show it.
template <class Char>
class traced_string {
public:
    traced_string(const bq_handle_header& handle, app_text<Char> original) : original(original) {
        if (handle.trace_flags == 0) return;
        const bq_string safe = without_secrets(to_utf8(units_of(original)));
        if constexpr (sizeof(Char) == 1) {
            units.assign(safe.begin(), safe.end());
        } else {
            const std::u16string wide = to_utf16(safe);
            units.assign(wide.begin(), wide.end());
        }
        units.push_back(0);
    }

    app_text<Char> text() const {
        if (!original.data) return original;
        // A negative length stays as it was, since the copy is terminated; otherwise the copy's
        // own length counts, without the terminator. The result points into this object and must
        // not outlive it.
        return {units.data(), original.length < 0 ? original.length : std::ssize(units) - 1};
    }

private:
    app_text<Char> original;
    std::vector<Char> units;
};

}  // namespace twbq
