/*
 * Opens a trace destination, gathers lines in a fixed buffer, and writes them out when the buffer
 * fills or the object goes away. A destination that cannot be opened leaves the descriptor
 * negative, and its lines are then discarded without an error.
 */
#include "runtime/bq_log_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "runtime/bq_format.h"

namespace twbq {

std::uint32_t bq_getpid() {
    return static_cast<std::uint32_t>(pthread_self());
}

log_file::log_file(log_target target) {
    if (target.name.empty()) {
        descriptor = STDERR_FILENO;
        return;
    }
    if (target.name.size() >= PATH_MAX) return;
    char path[PATH_MAX + 64];
    const std::size_t size = target.name.copy(path, target.name.size());
    path[size] = '\0';
    if (target.per_process) {
        // The suffix takes 18 characters, which fit with their terminator in the 64 bytes that
        // path has beyond PATH_MAX.
        bq_sprintf(std::span(path).subspan(size), ".%08X.%08X", getpid(), bq_getpid());
    }
    descriptor = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    owned = is_open();
}

log_file::~log_file() {
    flush();
    if (owned) close(descriptor);
}

void log_file::write_line(std::string_view line) {
    // One byte stays free for the newline: with 4000 bytes pending, a line of 95 fits and one of
    // 96 flushes first. A line longer than 4095 is cut there.
    if (line.size() >= sizeof pending - pending_size) flush();
    pending_size += line.copy(pending + pending_size, sizeof pending - pending_size - 1);
    pending[pending_size++] = '\n';
}

void log_file::flush() {
    for (std::size_t done = 0; is_open() && done < pending_size;) {
        const ssize_t written = write(descriptor, pending + done, pending_size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    // The buffer is emptied even after a failed write, so write_line can count on having room
    // again.
    pending_size = 0;
}

}  // namespace twbq
