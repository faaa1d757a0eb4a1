/*
 * Drives a child Python process over its pipes and reads its answers as JSON. Requests to the
 * child go through command(), which writes one line and reads one line back under a mutex, so that
 * several threads of a test can share the object. The child's first line holds the facts it
 * announces, so the constructor takes it before any command is sent. await_request() polls the
 * child's list of requests, which lets a test go on once a call has arrived.
 */
#include "support/stand_in.h"

#include <regex.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

namespace twbq::test {

json::json(const std::string& text) : json(json_loads(text.c_str(), JSON_ALLOW_NUL, nullptr)) {
    if (!value) throw std::runtime_error("not JSON: " + text);
}

json json::operator[](const std::string& path) const {
    json_t* found = value.get();
    std::istringstream steps(path);
    for (std::string step; std::getline(steps, step, '/');) {
        // An absent member gives null, and jansson's lookups on null give null again, so the
        // remaining steps of the path stay absent instead of crashing.
        found = json_is_array(found) ? json_array_get(found, std::stoul(step))
                                     : json_object_get(found, step.c_str());
    }
    // The lookups return borrowed references, so the count is raised here for the new object to
    // release.
    return json(json_incref(found));
}

std::vector<json> json::elements() const {
    std::vector<json> all;
    // The size of null or of a non-array is 0, so both give an empty vector.
    while (all.size() < json_array_size(value.get()))
        all.push_back((*this)[std::to_string(all.size())]);
    return all;
}

std::string json::text() const {
    json_t* held = value.get();
    if (!held) return "absent";
    if (json_is_string(held)) return {json_string_value(held), json_string_length(held)};
    // Sorted keys make the text independent of member order, so tests can compare it.
    const std::unique_ptr<char, decltype(&free)> dumped(
        json_dumps(held, JSON_ENCODE_ANY | JSON_COMPACT | JSON_SORT_KEYS), free);
    return dumped.get();
}

stand_in::stand_in(int tls_port)
    : child({"python3", TWBQ_STANDIN, "--dir",
             scratch_directory() / ("standin" + std::to_string(tls_port)), "--tls-port",
             std::to_string(tls_port)},
            SIGKILL),
      facts(child.read_line()) {}

json stand_in::command(const std::string& name, std::string members) {
    // An apostrophe inside a value would become a quote too. Newlines go because a command must
    // stay on one line.
    std::ranges::replace(members, '\'', '"');
    std::ranges::replace(members, '\n', ' ');
    // Held across the write and the read, so that each caller gets the answer to its own command.
    const std::lock_guard lock(mutex);
    // For example, set("'max_page_rows': 1") sends {"do": "set", "max_page_rows": 1}.
    child.write_line(R"({"do": ")" + name + (members.empty() ? "\"" : "\", ") + members + "}");
    const json answer(child.read_line());
    if (answer["error"].text() != "absent") throw std::runtime_error(answer["error"].text());
    return answer;
}

void stand_in::script(const std::string& path, const std::string& action) {
    command("script", "'match': {'path': '" + path + "'}, " + action);
}

void stand_in::reply(const std::string& path, const std::string& document, int status) {
    script(path, "'reply': {'status': " + std::to_string(status) + ", 'json': " + document + "}");
}

std::vector<json> stand_in::requests(const std::string& path) {
    regex_t pattern;
    if (regcomp(&pattern, path.c_str(), REG_EXTENDED) != 0) throw std::runtime_error(path);
    const std::unique_ptr<regex_t, decltype(&regfree)> owner(&pattern, regfree);
    std::vector<json> all = command("requests")["requests"].elements();
    std::erase_if(all, [&](const json& request) {
        return regexec(&pattern, request["target"].text().c_str(), 0, nullptr, 0) != 0;
    });
    return all;
}

json stand_in::last_request(const std::string& path) {
    const std::vector<json> all = requests(path);
    return all.empty() ? json() : all.back();
}

void stand_in::await_request(const std::string& path, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (requests(path).size() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("no request for " + path + " within a minute");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void stand_in::let_go() {
    command("reset");
    command("close_links");
}

}  // namespace twbq::test
