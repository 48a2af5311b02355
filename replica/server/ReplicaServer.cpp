#include "ReplicaServer.h"

#include "JsonText.h"
#include "StatusSamples.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace replica {

namespace {

constexpr const char *kHtmlType = "text/html; charset=utf-8";
constexpr const char *kJsonType = "application/json; charset=utf-8";

bool parseInt(const std::string &text, long long &out)
{
    if (text.empty() || text.size() > 12)
        return false;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (!end || *end != '\0')
        return false;
    out = v;
    return true;
}

std::string contentTypeFor(const fs::path &p)
{
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".html" || ext == ".htm")
        return kHtmlType;
    if (ext == ".css")
        return "text/css; charset=utf-8";
    if (ext == ".js")
        return "text/javascript; charset=utf-8";
    if (ext == ".json")
        return kJsonType;
    if (ext == ".txt" || ext == ".md")
        return "text/plain; charset=utf-8";
    if (ext == ".svg")
        return "image/svg+xml; charset=utf-8";
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".ico")
        return "image/x-icon";
    return "application/octet-stream";
}

std::string messagePage(int status, const std::string &title, const std::string &detail)
{
    std::ostringstream o;
    o << "<!DOCTYPE html><html lang=\"zh-Hant-TW\"><head><meta charset=\"utf-8\"><title>" << status << ' '
      << title << "</title></head><body style=\"font-family:sans-serif;margin:2em\"><h1>" << status << ' ' << title
      << "</h1><p>" << detail << "</p></body></html>\n";
    return o.str();
}

// Finds the accepted socket of this request by its two addresses and shuts it down, so that the
// client sees the connection closed without any answer. cpp-httplib does not hand the socket to
// handlers, but the process holds only a few descriptors.
bool dropConnection(const httplib::Request &req)
{
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_storage peer{}, local{};
        socklen_t pl = sizeof peer, ll = sizeof local;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &pl) != 0)
            continue;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &ll) != 0)
            continue;
        if (peer.ss_family != AF_INET || local.ss_family != AF_INET)
            continue;
        const auto *p4 = reinterpret_cast<const sockaddr_in *>(&peer);
        const auto *l4 = reinterpret_cast<const sockaddr_in *>(&local);
        if (ntohs(p4->sin_port) != req.remote_port || ntohs(l4->sin_port) != req.local_port)
            continue;
        char addr[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &p4->sin_addr, addr, sizeof addr);
        if (req.remote_addr != addr)
            continue;
        ::shutdown(fd, SHUT_RDWR);
        return true;
    }
    return false;
}

std::string kindName(SampleKind k)
{
    return k == SampleKind::Declaration ? "declaration" : "airWaybill";
}

Json optionalJson(const std::optional<std::string> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

} // namespace

struct ReplicaServer::Impl {
    fs::path root;
    fs::path canonicalRoot;
    httplib::Server server;

    void handle(const httplib::Request &req, httplib::Response &res);
    // Returns true when a fault parameter answered (or dropped) the request.
    bool applyFaults(const httplib::Request &req, httplib::Response &res);
    void serveFile(const httplib::Request &req, httplib::Response &res);
    void serveStatus(const httplib::Request &req, httplib::Response &res);
    void serveSamples(httplib::Response &res);
};

ReplicaServer::ReplicaServer(fs::path root) : d(std::make_unique<Impl>())
{
    d->root = std::move(root);
    std::error_code ec;
    d->canonicalRoot = fs::weakly_canonical(fs::absolute(d->root), ec);
    if (ec)
        d->canonicalRoot = d->root;

    // Delayed requests hold a worker each; keep plenty so that a slow page does not stall others.
    d->server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    d->server.set_keep_alive_timeout(5);
    d->server.set_read_timeout(15);
    d->server.set_write_timeout(15);
    d->server.set_payload_max_length(1 << 20);
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second server bind the same
    // port and share its requests; a port that is taken must fail instead.
    d->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { d->handle(req, res); };
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content(messagePage(500, "伺服器錯誤", "Internal error."), kHtmlType);
    });
}

ReplicaServer::~ReplicaServer() = default;

int ReplicaServer::bind(int port)
{
    if (port == 0)
        return d->server.bind_to_any_port("127.0.0.1");
    return d->server.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool ReplicaServer::listen()
{
    return d->server.listen_after_bind();
}

bool ReplicaServer::Impl::applyFaults(const httplib::Request &req, httplib::Response &res)
{
    long long v = 0;
    if (req.has_param("delay") && parseInt(req.get_param_value("delay"), v) && v > 0) {
        v = std::min<long long>(v, ReplicaServer::maxDelayMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(v));
    }
    if (req.has_param("drop") && req.get_param_value("drop") != "0") {
        dropConnection(req);
        // Whatever follows goes to a closed socket; keep it empty.
        res.status = 500;
        res.set_header("Connection", "close");
        return true;
    }
    if (req.has_param("fail")) {
        if (!parseInt(req.get_param_value("fail"), v) || v < 200 || v > 599) {
            res.status = 400;
            res.set_content(messagePage(400, "Bad Request", "fail= needs a status from 200 to 599."), kHtmlType);
            return true;
        }
        res.status = static_cast<int>(v);
        res.set_content(messagePage(res.status, "模擬錯誤", "Fault injected by fail=" + std::to_string(v) + "."),
                        kHtmlType);
        return true;
    }
    return false;
}

void ReplicaServer::Impl::handle(const httplib::Request &req, httplib::Response &res)
{
    res.set_header("Cache-Control", "no-store");
    if (applyFaults(req, res))
        return;
    if (req.path == "/api/status")
        return serveStatus(req, res);
    if (req.path == "/api/samples")
        return serveSamples(res);
    serveFile(req, res);
}

void ReplicaServer::Impl::serveFile(const httplib::Request &req, httplib::Response &res)
{
    const std::string &path = req.path; // already percent-decoded by cpp-httplib
    auto refuse = [&res] {
        res.status = 403;
        res.set_content(messagePage(403, "禁止存取", "The path leaves the replica root."), kHtmlType);
    };
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return refuse();

    // Split into segments; any ".." is refused outright, "." and empty segments are skipped.
    fs::path rel;
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        const std::string seg = path.substr(pos, next - pos);
        if (seg == "..")
            return refuse();
        if (!seg.empty() && seg != ".")
            rel /= seg;
        pos = next + 1;
    }

    const fs::path base = root / rel;
    std::error_code ec;
    fs::path file;
    if (!rel.empty() && path.back() != '/' && fs::is_regular_file(base, ec)) {
        file = base;
    } else if (!rel.empty() && path.back() != '/' && fs::is_regular_file(fs::path(base.string() + ".html"), ec)) {
        file = base.string() + ".html";
    } else if (fs::is_directory(base, ec) && fs::is_regular_file(base / "index.html", ec)) {
        file = base / "index.html";
    } else {
        res.status = 404;
        res.set_content(messagePage(404, "找不到網頁", "No such replica page."), kHtmlType);
        return;
    }

    // A symbolic link must not lead out of the root either.
    const fs::path canonicalFile = fs::weakly_canonical(file, ec);
    if (ec)
        return refuse();
    const auto rootStr = canonicalRoot.string();
    const auto fileStr = canonicalFile.string();
    if (fileStr.compare(0, rootStr.size(), rootStr) != 0 ||
        (fileStr.size() > rootStr.size() && fileStr[rootStr.size()] != '/'))
        return refuse();

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        res.status = 404;
        res.set_content(messagePage(404, "找不到網頁", "No such replica page."), kHtmlType);
        return;
    }
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.status = 200;
    res.set_content(std::move(body), contentTypeFor(file).c_str());
}

void ReplicaServer::Impl::serveStatus(const httplib::Request &req, httplib::Response &res)
{
    const std::string gb = normaliseKey(req.get_param_value("gb"));
    SampleKind kind;
    if (gb == "GB301" || gb == "GB307" || gb == "GB309")
        kind = SampleKind::Declaration;
    else if (gb == "GB321")
        kind = SampleKind::AirWaybill;
    else {
        res.status = 400;
        res.set_content("{\"error\":\"gb must be GB301, GB307, GB309 or GB321\"}", kJsonType);
        return;
    }

    long long page = 1, pageSize = 50;
    if (req.has_param("page") && (!parseInt(req.get_param_value("page"), page) || page < 1)) {
        res.status = 400;
        res.set_content("{\"error\":\"page must be a whole number from 1\"}", kJsonType);
        return;
    }
    if (req.has_param("pageSize") &&
        (!parseInt(req.get_param_value("pageSize"), pageSize) || pageSize < 1 || pageSize > 1000)) {
        res.status = 400;
        res.set_content("{\"error\":\"pageSize must be from 1 to 1000\"}", kJsonType);
        return;
    }

    const StatusSample *sample = nullptr;
    std::string key = req.get_param_value("key");
    if (gb == "GB309" && (req.has_param("soNo") || req.has_param("vslRegNo"))) {
        sample = findSoSample(req.get_param_value("vslRegNo"), req.get_param_value("soNo"));
        key = req.get_param_value("vslRegNo") + " / " + req.get_param_value("soNo");
    } else {
        sample = findStatusSample(kind, key);
    }

    const long long total = sample ? static_cast<long long>(sample->rows.size()) : 0;
    const long long pageCount = (total + pageSize - 1) / pageSize;
    Json rows = Json::array();
    if (sample) {
        const long long first = (page - 1) * pageSize;
        for (long long i = first; i < total && i < first + pageSize; ++i)
            rows.push_back(sample->rows[static_cast<size_t>(i)]);
    }

    Json out;
    out["gb"] = gb;
    out["key"] = key;
    out["found"] = sample != nullptr;
    out["total"] = total;
    out["page"] = page;
    out["pageSize"] = pageSize;
    out["pageCount"] = pageCount;
    out["columns"] = statusColumns(kind);
    out["rows"] = std::move(rows);
    res.status = 200;
    res.set_content(jsonText(out), kJsonType);
}

void ReplicaServer::Impl::serveSamples(httplib::Response &res)
{
    Json samples = Json::array();
    for (const auto &s : statusSamples()) {
        Json o;
        o["kind"] = kindName(s.kind);
        o["pages"] = s.kind == SampleKind::Declaration ? Json{"GB301", "GB307", "GB309"} : Json::array({"GB321"});
        o["key"] = s.key;
        o["rows"] = s.rows.size();
        o["expectedAppWay"] = optionalJson(s.expectedAppWay);
        o["expectedRLDate"] = optionalJson(s.expectedRLDate);
        o["summary"] = s.summary;
        samples.push_back(std::move(o));
    }
    Json aliases = Json::array();
    for (const auto &a : soAliases())
        aliases.push_back(Json{{"vslRegNo", a.vslRegNo}, {"soNo", a.soNo}, {"declNo", a.declNo}});
    Json out;
    out["samples"] = std::move(samples);
    out["soAliases"] = std::move(aliases);
    res.status = 200;
    res.set_content(jsonText(out), kJsonType);
}

} // namespace replica
