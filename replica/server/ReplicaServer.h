#pragma once
// The replica HTTP server: static files under a root directory, fault parameters on every
// request, the data endpoints of the pages' grids and results, and the company result page
// rendered on the server. See replica/README.md.

#include <filesystem>
#include <memory>
#include <string>

namespace replica {

class ReplicaServer {
public:
    explicit ReplicaServer(std::filesystem::path root);
    ~ReplicaServer();

    // Binds 127.0.0.1:port (0 = any free port). Returns the bound port, or -1 on failure.
    int bind(int port);
    // Serves until the process ends. Returns false when listening failed.
    bool listen();

    static constexpr int maxDelayMs = 60000;
    // hang=1 holds a request at most this long.
    static constexpr int maxHangMs = 10 * 60 * 1000;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace replica
