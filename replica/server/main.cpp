// tovrin-replica [--port N] [--root DIR] [--stdin-lifetime] [--samples-markdown] [--samples-json]
//
// Serves the replica pages on 127.0.0.1. Prints exactly one line "port N" to stdout once it
// listens; runs until killed, or with --stdin-lifetime until its standard input reaches EOF.

#include "LookupSamples.h"
#include "ReplicaServer.h"
#include "StatusSamples.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

#ifndef TOVRIN_REPLICA_DEFAULT_ROOT
#define TOVRIN_REPLICA_DEFAULT_ROOT "pages"
#endif

namespace {

// Installed, the pages lie at a fixed place relative to the executable; from the build tree the
// compiled-in source directory serves.
std::string defaultRoot()
{
#ifdef TOVRIN_REPLICA_INSTALLED_ROOT
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = exe.parent_path() / TOVRIN_REPLICA_INSTALLED_ROOT;
        if (std::filesystem::is_directory(installed, ec))
            return installed.lexically_normal().string();
    }
#endif
    return TOVRIN_REPLICA_DEFAULT_ROOT;
}

void usage(const char *argv0)
{
    std::fprintf(stderr,
                 "usage: %s [--port N] [--root DIR] [--stdin-lifetime] [--samples-markdown] [--samples-json]\n"
                 "  --port N            port on 127.0.0.1; 0 or absent = any free port\n"
                 "  --root DIR          directory of the pages (default %s)\n"
                 "  --stdin-lifetime    exit when standard input reaches EOF\n"
                 "  --samples-markdown  print the sample tables as Markdown and exit\n"
                 "  --samples-json      print every sample with the values a dialog reads back, as JSON, and exit\n",
                 argv0, defaultRoot().c_str());
}

} // namespace

int main(int argc, char **argv)
{
    int port = 0;
    std::string root = defaultRoot();
    bool stdinLifetime = false;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            char *end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (!end || *end || v < 0 || v > 65535) {
                std::fprintf(stderr, "tovrin-replica: bad port '%s'\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(v);
        } else if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--stdin-lifetime") {
            stdinLifetime = true;
        } else if (a == "--samples-markdown") {
            std::cout << replica::samplesMarkdown() << '\n' << replica::lookupSamplesMarkdown();
            return 0;
        } else if (a == "--samples-json") {
            std::cout << replica::allSamplesJson().dump(2, ' ', false, replica::Json::error_handler_t::replace) << '\n';
            return 0;
        } else if (a == "--help" || a == "-h") {
            usage(argv[0]);
            return 0;
        } else {
            usage(argv[0]);
            return 2;
        }
    }

    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        std::fprintf(stderr, "tovrin-replica: root '%s' is not a directory\n", root.c_str());
        return 2;
    }

    // A dropped connection makes later writes fail; they must not kill the server.
    std::signal(SIGPIPE, SIG_IGN);

    replica::ReplicaServer server(root);
    const int bound = server.bind(port);
    if (bound <= 0) {
        std::fprintf(stderr, "tovrin-replica: cannot bind 127.0.0.1:%d\n", port);
        return 1;
    }

    if (stdinLifetime) {
        std::thread([] {
            char buf[256];
            for (;;) {
                const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
                if (n == 0 || (n < 0 && errno != EINTR))
                    break;
            }
            std::fflush(stdout);
            std::_Exit(0);
        }).detach();
    }

    // The server accepts connections from here on (the socket listens since bind); requests
    // queue until listen() runs its accept loop just below.
    std::printf("port %d\n", bound);
    std::fflush(stdout);

    if (!server.listen()) {
        std::fprintf(stderr, "tovrin-replica: listening failed\n");
        return 1;
    }
    return 0;
}
