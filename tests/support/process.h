#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace twbq::test {

/// A child process with pipes to its standard input and output. It ends with its owner.
class process {
public:
    explicit process(std::vector<std::string> command, int stop_signal);
    ~process();
    process(const process&) = delete;

    void write_line(const std::string& line);
    std::string read_line();

private:
    pid_t pid = 0;
    int stop_signal;
    std::FILE *to_child, *from_child;
};

/// This test program's own directory, removed when it ends.
const std::filesystem::path& scratch_directory();

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

/// How far the peak of this process's resident memory rises while `work` runs, in bytes.
std::size_t peak_memory_growth(const std::function<void()>& work);

/// A socket connected to a loopback port, or -1.
int connect_to_port(int port);
int unused_port();

}  // namespace twbq::test
