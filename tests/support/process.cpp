/*
 * Runs a helper program and talks to it line by line through pipes, and gives the tests their
 * scratch files, a memory measure and local ports. A `process` owns its child from the constructor
 * to the destructor, which closes the pipes, sends the stop signal and waits. Setup that fails
 * throws, with the step that could not be done.
 */
#include "support/process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace twbq::test {
namespace {

void require(bool done, const std::string& what) {
    if (!done) throw std::runtime_error("cannot " + what);
}

sockaddr_in loopback(int port) {
    return {AF_INET, htons(static_cast<std::uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
}

}  // namespace

process::process(std::vector<std::string> command, int stop_signal) : stop_signal(stop_signal) {
    int input[2], output[2];
    // The child keeps only the copies that become its standard input and output, as those lack the
    // flag. If it inherited the other ends, it would hold its own input open and never see it end.
    require(pipe2(input, O_CLOEXEC) == 0 && pipe2(output, O_CLOEXEC) == 0, "make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<char*> arguments;
    for (std::string& word : command) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const int error =
        posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    require(error == 0, "start " + command[0]);
    // The child has its own copies. While this program held the writing end of the output,
    // `read_line` could not notice that the child had ended.
    close(input[0]);
    close(output[1]);
    to_child = fdopen(input[1], "w");
    from_child = fdopen(output[0], "r");
}

process::~process() {
    std::fclose(to_child);
    std::fclose(from_child);
    // The wait below has no time limit, so the signal must be one that ends the child.
    kill(pid, stop_signal);
    waitpid(pid, nullptr, 0);
}

void process::write_line(const std::string& line) {
    std::fprintf(to_child, "%s\n", line.c_str());
    // Without the flush the line could stay in the buffer while the caller waits for an answer.
    std::fflush(to_child);
}

std::string process::read_line() {
    std::string line;
    // `c` is an int so that EOF differs from the byte 0xFF. The newline is taken but not returned,
    // and an end before it throws.
    for (int c; (c = std::fgetc(from_child)) != '\n'; line += static_cast<char>(c)) {
        require(c != EOF, "read from the child process");
    }
    return line;
}

const std::filesystem::path& scratch_directory() {
    // Made at the first call and removed with its contents at a normal exit; `give_up` skips that,
    // so the directory then stays.
    static const struct directory {
        std::filesystem::path path;
        directory() {
            std::string pattern = std::filesystem::temp_directory_path() / "twbq-XXXXXX";
            require(mkdtemp(pattern.data()) != nullptr, "make a directory");
            path = pattern;
        }
        ~directory() { std::filesystem::remove_all(path); }
    } scratch;
    return scratch.path;
}

std::string read_file(const std::filesystem::path& path) {
    std::ostringstream content;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    content << std::ifstream(path).rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path) << content;
}

std::size_t peak_memory_growth(const std::function<void()>& work) {
    const auto peak = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            // The value is in kB: "VmHWM: 2048 kB" gives 2097152 bytes. stoul skips the blanks and
            // stops at the unit.
            if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
        }
        throw std::runtime_error("no VmHWM in /proc/self/status");
    };
    // Writing 5 sets the peak back to the present size. Otherwise an earlier, higher peak would
    // hide what `work` adds. The flush makes a failed write show in the stream's state.
    require(static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush),
            "reset the peak of resident memory");
    const std::size_t before = peak();
    work();
    return peak() - before;
}

int connect_to_port(int port) {
    const int link = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    // The caller has to close the descriptor; -1 means that nothing accepted the connection.
    if (connect(link, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return link;
    close(link);
    return -1;
}

int unused_port() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free one, which getsockname then reports. The probe never
    // listens, and once it is closed the number is no longer reserved.
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    require(bind(probe, generic, size) == 0 && getsockname(probe, generic, &size) == 0,
            "find a port");
    close(probe);
    return ntohs(address.sin_port);
}

}  // namespace twbq::test
