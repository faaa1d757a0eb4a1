#pragma once

#include <jansson.h>

#include <memory>
#include <mutex>

#include "support/process.h"

namespace twbq::test {

class json {
public:
    /// Nothing, whose every member is absent too.
    json() = default;
    explicit json(const std::string& text);

    /// A member or element; "a/0/b" goes down three levels.
    json operator[](const std::string& path) const;
    std::vector<json> elements() const;

    /// A string as it is, anything else as compact JSON, and nothing as "absent".
    std::string text() const;

private:
    explicit json(json_t* owned) : value(owned, json_decref) {}

    std::shared_ptr<json_t> value;
};

/// The stand-in service, with the commands of tools/standin/control.py. JSON is given to it with
/// ' in place of ", to spare the escapes.
class stand_in {
public:
    explicit stand_in(int tls_port = 0);

    /// One of the facts that it announces when it starts.
    std::string operator[](const std::string& name) const { return facts[name].text(); }

    json command(const std::string& name, std::string members = "");
    void set(const std::string& options) { command("set", options); }

    /// Has `action` done to the next request whose target matches `path`.
    void script(const std::string& path, const std::string& action);
    void reply(const std::string& path, const std::string& document, int status = 200);

    /// The requests so far whose target matches; a CONNECT's target is "host:port".
    std::vector<json> requests(const std::string& path);
    /// The last of them, or nothing when there has been none.
    json last_request(const std::string& path);
    /// Waits until there have been `count` of them, and throws after a minute without.
    void await_request(const std::string& path, std::size_t count = 1);

    /// Lets go of every call that waits on it: starts afresh and cuts the links.
    void let_go();

private:
    std::mutex mutex;
    process child;
    json facts;
};

// Patterns for the targets of the driver's requests.
inline const std::string token_call = "^/token", query_call = "/queries$",
                         results_call = "/queries/", page_call = "/queries/.*pageToken",
                         cancel_call = "/cancel", tunnel_call = ":443$";

}  // namespace twbq::test
