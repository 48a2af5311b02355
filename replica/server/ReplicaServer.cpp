/*
 * Runs an HTTP server on the loopback address whose pages come from files under a root directory
 * and whose query answers come from built-in samples. The constructor sends GET and POST requests
 * of any path to Impl::handle, which applies fault and redirect parameters first, then picks a
 * method by path and falls back to serveFile. The company pages form a chain: the picture stores a
 * code for the session, the check compares it, the query spends it, and the pop-up page hands out
 * a token that its data request must present. Requests run on parallel workers, so shared state
 * needs locks or atomics. bind comes before listen.
 */
#include "ReplicaServer.h"

#include "Json.h"
#include "LookupSamples.h"
#include "PictureCode.h"
#include "StatusSamples.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace replica {

namespace {

constexpr const char *kHtmlType = "text/html; charset=utf-8";
constexpr const char *kJsonType = "application/json; charset=utf-8";

// Accepts a whole decimal number and writes out only on success, so callers can preset a default
// and keep it when parsing fails.
bool parseInt(const std::string &text, long long &out)
{
    // Twelve characters hold at most 999999999999, so strtoll cannot overflow, and callers can
    // multiply the result by a page size of 1000 and still fit a long long.
    if (text.empty() || text.size() > 12)
        return false;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so "12x" leaves end at the x and is
    // rejected.
    if (!end || *end != '\0')
        return false;
    out = v;
    return true;
}

// Chooses the type from the extension without regard to case, so "A.PNG" is served as image/png;
// an unknown or absent extension gives application/octet-stream.
std::string contentTypeFor(const fs::path &p)
{
    std::string ext = p.extension().string();
    // The unsigned char parameter matters: tolower is undefined for the negative values that
    // non-ASCII bytes have where char is signed.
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

// Title and detail go into the HTML as they are, so the callers pass fixed wording or a number
// that was already parsed.
std::string messagePage(int status, const std::string &title, const std::string &detail)
{
    std::ostringstream o;
    o << "<!DOCTYPE html><html lang=\"zh-Hant-TW\"><head><meta charset=\"utf-8\"><title>" << status << ' '
      << title << "</title></head><body style=\"font-family:sans-serif;margin:2em\"><h1>" << status << ' ' << title
      << "</h1><p>" << detail << "</p></body></html>\n";
    return o.str();
}

// The accepted socket of this request, found by its two addresses (cpp-httplib does not hand the
// socket to handlers, but the process holds only a few descriptors); -1 when not found.
int findSocket(const httplib::Request &req)
{
    // Descriptors 0 to 2 are the standard streams. Files and the listening socket drop out of the
    // search because getpeername fails on them.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_storage peer{}, local{};
        socklen_t pl = sizeof peer, ll = sizeof local;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &pl) != 0)
            continue;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &ll) != 0)
            continue;
        // Only IPv4 is compared, which is enough because bind uses 127.0.0.1.
        if (peer.ss_family != AF_INET || local.ss_family != AF_INET)
            continue;
        const auto *p4 = reinterpret_cast<const sockaddr_in *>(&peer);
        const auto *l4 = reinterpret_cast<const sockaddr_in *>(&local);
        // Ports are in network byte order in the socket address but in host order in the request,
        // hence ntohs. Client port, server port and client address together single out one open
        // connection.
        if (ntohs(p4->sin_port) != req.remote_port || ntohs(l4->sin_port) != req.local_port)
            continue;
        char addr[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &p4->sin_addr, addr, sizeof addr);
        if (req.remote_addr != addr)
            continue;
        return fd;
    }
    return -1;
}

// Shuts the request's connection down, so that the client sees it closed without any answer.
bool dropConnection(const httplib::Request &req)
{
    // The socket is shut down, not closed: the descriptor belongs to cpp-httplib, which closes it
    // itself. Closing it here would free the number for another connection while the library still
    // uses it.
    const int fd = findSocket(req);
    if (fd < 0)
        return false;
    ::shutdown(fd, SHUT_RDWR);
    return true;
}

// Holds the request's worker until the client closes the connection (or the cap passes), then
// drops it. Polled rather than blocking, so that bytes of a pipelined request do not end the wait.
void hangUntilClosed(const httplib::Request &req)
{
    // When the socket is not found the loop below still runs, but it can only end at the deadline.
    const int fd = findSocket(req);
    // The steady clock keeps the cap right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplicaServer::maxHangMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fd >= 0) {
            pollfd p{fd, POLLIN | POLLRDHUP, 0};
            // A timeout of 0 makes poll return at once; the sleep at the end of the loop sets the
            // pace, so a closed connection is noticed within about 100 ms.
            if (::poll(&p, 1, 0) > 0) {
                if (p.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL))
                    break;
                char c;
                // A recv of 0 bytes means the client has ended its side. MSG_PEEK leaves waiting
                // bytes in place and MSG_DONTWAIT keeps the call from blocking.
                if ((p.revents & POLLIN) && ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                    break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// Returns false when the file cannot be opened. Pages are read again for each request, so an
// edited page shows without a restart. Binary mode keeps the bytes as they are.
bool readPage(const fs::path &file, std::string &body)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Replaces each occurrence from left to right. The search goes on behind the inserted text, so a
// replacement that contains the marker itself does not loop. The marker must not be empty, since
// an empty one is found at every position.
void replaceAll(std::string &text, const std::string &what, const std::string &with)
{
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
}

// Escapes text for a double-quoted attribute; apostrophes pass through unchanged, so it does not
// suit a single-quoted one. UTF-8 bytes of Chinese text are copied as they are.
std::string attributeEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Fills in a complete 400 answer; the caller only has to return afterwards.
void badRequest(httplib::Response &res, const std::string &message)
{
    res.status = 400;
    res.set_content(jsonLine(Json{{"error", message}}), kJsonType);
}

// Turns id and text pairs into objects that also carry a label, which the given function looks up
// by id. The order of the fields is kept.
Json fieldList(const std::vector<Field> &fields, std::string (*label)(const std::string &))
{
    Json arr = Json::array();
    for (const auto &f : fields)
        arr.push_back(Json{{"id", f.first}, {"label", label(f.first)}, {"text", f.second}});
    return arr;
}

} // namespace

// One instance serves all workers at once. The two paths are set in the constructor and only read
// afterwards, while the members that change during requests are guarded: pictures has its own
// mutex, pictureCount is atomic and tokens is used under tokenMutex.
struct ReplicaServer::Impl {
    fs::path root;
    // The root with symbolic links resolved, used for the containment check in serveFile; pages
    // are opened through root.
    fs::path canonicalRoot;
    httplib::Server server;

    void handle(const httplib::Request &req, httplib::Response &res);
    // Returns true when a fault parameter answered (or dropped) the request.
    bool applyFaults(const httplib::Request &req, httplib::Response &res);
    void serveFile(const httplib::Request &req, httplib::Response &res);
    void serveStatus(const httplib::Request &req, httplib::Response &res);
    void serveSamples(httplib::Response &res);
    void serveManifest(const httplib::Request &req, httplib::Response &res);
    void serveContainers(const httplib::Request &req, httplib::Response &res);
    void serveVessel(const httplib::Request &req, httplib::Response &res);
    void serveCompany(const httplib::Request &req, httplib::Response &res);
    void servePopBasic(const httplib::Request &req, httplib::Response &res);
    void serveCompanyPage(const httplib::Request &req, httplib::Response &res);
    void serveCompanyPopupPage(const httplib::Request &req, httplib::Response &res);

    // The company form's picture code (page parameter picCode=1, and the pop-up layout).
    PictureCodes pictures;
    // Numbers the picture addresses written into the pages, so that each page asks for an address
    // of its own and a browser has no reason to reuse an earlier picture.
    std::atomic<unsigned> pictureCount{0};
    void servePicture(const httplib::Request &req, httplib::Response &res);
    void serveCodeCheck(const httplib::Request &req, httplib::Response &res);

    // The pop-up layout's hidden verifySHidden values: the basic data is answered only for one of
    // the last ones issued.
    std::mutex tokenMutex;
    // Oldest first; issueToken appends at the back and drops from the front.
    std::deque<std::string> tokens;
    std::string issueToken();
    bool knownToken(const std::string &token);
};

ReplicaServer::ReplicaServer(fs::path root) : d(std::make_unique<Impl>())
{
    d->root = std::move(root);
    std::error_code ec;
    // Must be resolved the same way as the file in serveFile, because the two are compared as
    // strings there.
    d->canonicalRoot = fs::weakly_canonical(fs::absolute(d->root), ec);
    if (ec)
        d->canonicalRoot = d->root;

    // Delayed requests hold a worker each; keep plenty so that a slow page does not stall others.
    d->server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    // An idle kept-alive connection occupies a worker as well, so it is given up after five
    // seconds.
    d->server.set_keep_alive_timeout(5);
    d->server.set_read_timeout(15);
    d->server.set_write_timeout(15);
    // Request bodies are limited to 1 << 20 = 1048576 bytes.
    d->server.set_payload_max_length(1 << 20);
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second server bind the same
    // port and share its requests; a port that is taken must fail instead.
    d->server.set_socket_options([](socket_t sock) {
        // SO_REUSEADDR lets a restarted server bind its port again while old connections are still
        // in TIME_WAIT.
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The pattern ".*" matches any path, so routing happens in Impl::handle alone and the order of
    // its tests decides which method answers.
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { d->handle(req, res); };
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    // An exception that leaves a handler becomes a plain 500 page, and its text is not shown to
    // the client.
    d->server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content(messagePage(500, "伺服器錯誤", "Internal error."), kHtmlType);
    });
}

// Defined here because unique_ptr needs the complete Impl type to delete it, and Impl is defined
// only in this file.
ReplicaServer::~ReplicaServer() = default;

// Returns the port in use or -1 on failure. With port 0 the system picks a free port and the
// caller learns it from the return value.
int ReplicaServer::bind(int port)
{
    if (port == 0)
        return d->server.bind_to_any_port("127.0.0.1");
    return d->server.bind_to_port("127.0.0.1", port) ? port : -1;
}

// Needs a successful bind before it. It blocks the calling thread until the server stops, so a
// caller that has other work runs it on a thread of its own.
bool ReplicaServer::listen()
{
    return d->server.listen_after_bind();
}

// The parameters are tried in a fixed order: delay, hang, drop, fail. A delay only postpones what
// follows, so delay=2000 with fail=503 waits first and then answers 503; of the other three the
// first one present wins.
bool ReplicaServer::Impl::applyFaults(const httplib::Request &req, httplib::Response &res)
{
    long long v = 0;
    // A delay that is not a positive number is ignored, unlike a wrong fail value, which is
    // answered with 400.
    if (req.has_param("delay") && parseInt(req.get_param_value("delay"), v) && v > 0) {
        // The cap limits how long one request can hold a worker.
        v = std::min<long long>(v, ReplicaServer::maxDelayMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(v));
    }
    if (req.has_param("hang") && req.get_param_value("hang") != "0") {
        hangUntilClosed(req);
        res.status = 500;
        // The connection was shut down by the wait, so it must not be kept alive for another
        // request.
        res.set_header("Connection", "close");
        return true;
    }
    if (req.has_param("drop") && req.get_param_value("drop") != "0") {
        dropConnection(req);
        // Whatever follows goes to a closed socket; keep it empty.
        res.status = 500;
        res.set_header("Connection", "close");
        return true;
    }
    if (req.has_param("fail")) {
        // The bounds exclude 1xx codes, which are interim and cannot end a request. A value such
        // as 200 is allowed and gives the message page with a success status.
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
    // Set before the faults are applied, so that injected answers carry it too and a browser does
    // not replay one after the parameter is gone.
    res.set_header("Cache-Control", "no-store");
    // A page that must do without eval (as some outside pages' policies demand).
    if (req.get_param_value("csp") == "noeval")
        res.set_header("Content-Security-Policy", "script-src 'self' 'unsafe-inline'");
    if (applyFaults(req, res))
        return;
    // A page that has moved (as outside pages move behind a menu page): 302 to a path of this
    // server, never to another host, so the page check can be shown the final address.
    if (req.has_param("redirect")) {
        const std::string to = req.get_param_value("redirect");
        // A second slash would make the target name a host ("//host/x"), and browsers read a
        // backslash as a slash, so both are refused. A refused target is ignored and the request
        // goes on to its normal page.
        if (!to.empty() && to[0] == '/' && to.rfind("//", 0) != 0 && to.find('\\') == std::string::npos) {
            res.set_redirect(to, 302);
            return;
        }
    }
    if (req.path == "/api/status")
        return serveStatus(req, res);
    if (req.path == "/api/samples")
        return serveSamples(res);
    if (req.path == "/api/lookupSamples") {
        res.status = 200;
        res.set_content(jsonLine(allSamplesJson()), kJsonType);
        return;
    }
    if (req.path == "/api/manifest")
        return serveManifest(req, res);
    if (req.path == "/api/containers")
        return serveContainers(req, res);
    if (req.path == "/api/vessel")
        return serveVessel(req, res);
    // This path has two clients: a JSON body belongs to the pop-up layout and gets the token
    // check, anything else gets the plain company answer. The test must come before the general
    // one below, which would otherwise take both. Only the start of the header is compared because
    // a charset may follow.
    if (req.path == "/fb/common/popBasic.action" &&
        req.get_header_value("Content-Type").rfind("application/json", 0) == 0)
        return servePopBasic(req, res);
    if (req.path == "/api/company" || req.path == "/fb/common/popBasic.action")
        return serveCompany(req, res);
    if (req.path == "/fb/image.do")
        return servePicture(req, res);
    if (req.path == "/fb/ajax/jsonChkReal.jsp")
        return serveCodeCheck(req, res);
    // This is the latest code issued to any visitor, so a test has to read it before another
    // picture is served.
    if (req.path == "/api/picCode") {
        res.status = 200;
        res.set_content(jsonLine(Json{{"code", pictures.last()}}), kJsonType);
        return;
    }
    // The same address serves both layouts, chosen by layout=popup; the "-popup" addresses below
    // need no parameter.
    if (req.path == "/fb/web/queryBasicf.do" || req.path == "/fb/web/queryBasicf.do.html")
        return req.get_param_value("layout") == "popup" ? serveCompanyPopupPage(req, res) : serveCompanyPage(req, res);
    if (req.path == "/fb/web/queryBasicf-popup" || req.path == "/fb/web/queryBasicf-popup.html")
        return serveCompanyPopupPage(req, res);
    serveFile(req, res);
}

// Maps a request path to a file in three steps: clean the path, try the possible files, then check
// where the chosen file really lies. Only a file that passes the last step is read.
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
    // Takes one segment per round: "/DBQ//manifest/./import2" gives DBQ, manifest and import2. The
    // path "/" yields one empty segment, so rel stays empty and the root's index.html is served.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        const std::string seg = path.substr(pos, next - pos);
        if (seg == "..")
            return refuse();
        // A segment holds no slash, so appending it cannot replace the path built so far, as an
        // absolute path would.
        if (!seg.empty() && seg != ".")
            rel /= seg;
        pos = next + 1;
    }

    const fs::path base = root / rel;
    std::error_code ec;
    fs::path file;
    // The exact file comes first, then the name with ".html" added, then a directory's index.html.
    // So "/DBQ/vesselRegister" can be answered by vesselRegister.html, and that file wins over a
    // directory of the same name. A trailing slash allows only the directory.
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
    // Equal beginnings are not enough: with the root "/srv/rep" the file "/srv/rep2/a" begins the
    // same way, so the next character must be a slash.
    if (fileStr.compare(0, rootStr.size(), rootStr) != 0 ||
        (fileStr.size() > rootStr.size() && fileStr[rootStr.size()] != '/'))
        return refuse();

    // The file may have vanished or be unreadable since the test above, which is answered like a
    // missing page.
    std::string body;
    if (!readPage(file, body)) {
        res.status = 404;
        res.set_content(messagePage(404, "找不到網頁", "No such replica page."), kHtmlType);
        return;
    }
    res.status = 200;
    res.set_content(std::move(body), contentTypeFor(file).c_str());
}

// Checks the parameters first, each wrong one ending in a 400 with its own message, then finds the
// sample and cuts out one page of its rows. An unknown key is no error: it gives status 200 with
// found false and no rows.
void ReplicaServer::Impl::serveStatus(const httplib::Request &req, httplib::Response &res)
{
    const std::string gb = normaliseKey(req.get_param_value("gb"));
    SampleKind kind;
    // Three page codes share the declaration samples and the fourth uses the air waybill samples;
    // kind also selects the column set further down.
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
    // A parameter that is present but empty fails to parse and is refused; only an absent one
    // takes the default.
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
    // On GB309 either of the two parameters switches to the lookup by registration and order
    // number, and key then becomes the pair joined by " / " for the answer. The other codes ignore
    // both parameters.
    if (gb == "GB309" && (req.has_param("soNo") || req.has_param("vslRegNo"))) {
        sample = findSoSample(req.get_param_value("vslRegNo"), req.get_param_value("soNo"));
        key = req.get_param_value("vslRegNo") + " / " + req.get_param_value("soNo");
    } else {
        sample = findStatusSample(kind, key);
    }

    // columns=: the grid's columns in another order, or one added (a site that changed its grid).
    const std::optional<std::vector<size_t>> layout = statusLayout(kind, req.get_param_value("columns"));
    if (!layout) {
        res.status = 400;
        res.set_content("{\"error\":\"columns must name the grid's columns, comma-separated\"}", kJsonType);
        return;
    }

    const long long total = sample ? static_cast<long long>(sample->rows.size()) : 0;
    // Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3 pages, and no rows give 0.
    const long long pageCount = (total + pageSize - 1) / pageSize;
    Json rows = Json::array();
    if (sample) {
        // A page past the end starts at or beyond total, so the loop does not run and the answer
        // has an empty rows list.
        const long long first = (page - 1) * pageSize;
        for (long long i = first; i < total && i < first + pageSize; ++i)
            rows.push_back(arrangedRow(kind, sample->rows[static_cast<size_t>(i)], *layout));
    }
    Json columns = Json::array();
    Json headers = Json::array();
    // Headers follow the same index list as arrangedRow is given for the rows, so both use one
    // layout. Each index points into the column set of this kind.
    for (size_t i : *layout) {
        const StatusColumn &c = statusColumnSet(kind)[i];
        columns.push_back(c.text);
        headers.push_back(Json{{"field", c.field}, {"title", c.title}});
    }

    Json out;
    out["gb"] = gb;
    out["key"] = key;
    // Separate from total, so a known key whose sample has no rows can be told from an unknown
    // key.
    out["found"] = sample != nullptr;
    out["total"] = total;
    out["page"] = page;
    out["pageSize"] = pageSize;
    out["pageCount"] = pageCount;
    out["columns"] = std::move(columns);
    out["headers"] = std::move(headers);
    out["rows"] = std::move(rows);
    res.status = 200;
    res.set_content(jsonLine(out), kJsonType);
}

void ReplicaServer::Impl::serveSamples(httplib::Response &res)
{
    res.status = 200;
    res.set_content(jsonLine(statusSamplesJson()), kJsonType);
}

namespace {

// A page of the container list, as the grid takes it.
Json containerPage(const ManifestSample *sample, long long page, long long pageSize)
{
    // A null sample is allowed and gives found false, total 0 and pageCount 0, with the columns
    // still listed so that a grid can draw its header.
    const long long total = sample ? static_cast<long long>(sample->containers.size()) : 0;
    Json rows = Json::array();
    // With 23 containers and a page size of 10, page 3 covers the indexes 20 to 22. The bound on
    // total ends the last page early.
    for (long long i = (page - 1) * pageSize; sample && i < total && i < page * pageSize; ++i)
        rows.push_back(sample->containers[static_cast<size_t>(i)]);
    Json out;
    out["found"] = sample != nullptr;
    out["total"] = total;
    out["page"] = page;
    out["pageSize"] = pageSize;
    out["pageCount"] = (total + pageSize - 1) / pageSize;
    out["columns"] = containerColumns();
    out["rows"] = std::move(rows);
    return out;
}

// Sets the defaults, then reads both parameters. On false the 400 answer is already in res, so the
// caller must return without touching it.
bool pageParameters(const httplib::Request &req, httplib::Response &res, long long &page, long long &pageSize)
{
    page = 1;
    pageSize = kContainerPageSize;
    if (req.has_param("page") && (!parseInt(req.get_param_value("page"), page) || page < 1)) {
        badRequest(res, "page must be a whole number from 1");
        return false;
    }
    if (req.has_param("pageSize") &&
        (!parseInt(req.get_param_value("pageSize"), pageSize) || pageSize < 1 || pageSize > 1000)) {
        badRequest(res, "pageSize must be from 1 to 1000");
        return false;
    }
    return true;
}

} // namespace

void ReplicaServer::Impl::serveManifest(const httplib::Request &req, httplib::Response &res)
{
    long long page, pageSize;
    if (!pageParameters(req, res, page, pageSize))
        return;
    // Missing parameters arrive as empty strings, so a request without bill numbers is looked up
    // by the two main numbers alone.
    const ManifestSample *sample = findManifest(req.get_param_value("vslRegNo"), req.get_param_value("mftNo"),
                                                req.get_param_value("mawb"), req.get_param_value("hawb"));
    Json out;
    out["found"] = sample != nullptr;
    if (sample) {
        out["vslRegNo"] = sample->vslRegNo;
        out["mftNo"] = sample->mftNo;
        out["fields"] = fieldList(sample->fields, manifestFieldLabel);
        // The answer brings the first page of containers along, whatever page says, but in the
        // requested size; the grid gets further pages from serveContainers.
        out["containers"] = containerPage(sample, 1, pageSize);
    }
    res.status = 200;
    res.set_content(jsonLine(out), kJsonType);
}

void ReplicaServer::Impl::serveContainers(const httplib::Request &req, httplib::Response &res)
{
    long long page, pageSize;
    if (!pageParameters(req, res, page, pageSize))
        return;
    // The bill numbers play no part here: the registration and manifest numbers select the sample.
    const ManifestSample *sample = findManifest(req.get_param_value("vslRegNo"), req.get_param_value("mftNo"));
    res.status = 200;
    res.set_content(jsonLine(containerPage(sample, page, pageSize)), kJsonType);
}

void ReplicaServer::Impl::serveVessel(const httplib::Request &req, httplib::Response &res)
{
    // The mode decides which parameters are read: regNo uses vslRegNo, ship uses shipName and
    // voyageFlightNo. Any other mode, an absent one included, is a 400.
    const std::string mode = req.get_param_value("mode");
    const VesselSample *sample = nullptr;
    if (mode == "regNo")
        sample = findVesselByCode(req.get_param_value("vslRegNo"));
    else if (mode == "ship")
        sample = findVesselByShip(req.get_param_value("shipName"), req.get_param_value("voyageFlightNo"));
    else
        return badRequest(res, "mode must be regNo or ship");
    Json out;
    out["mode"] = mode;
    out["found"] = sample != nullptr;
    if (sample) {
        // Both lists are present only when a call was found, and stale only for a search by ship,
        // so a client has to test found and mode before reading them.
        out["result"] = fieldList(sample->fields, vesselFieldLabel);
        if (mode == "ship")
            out["stale"] = fieldList(sample->stale, vesselFieldLabel);
    }
    res.status = 200;
    res.set_content(jsonLine(out), kJsonType);
}

void ReplicaServer::Impl::serveCompany(const httplib::Request &req, httplib::Response &res)
{
    const CompanySample *sample = findCompany(req.get_param_value("banNo"));
    Json out;
    out["banNo"] = req.get_param_value("banNo");
    out["found"] = sample != nullptr;
    if (sample) {
        // Table rows and the additional pop-up data end up in one list, table rows first. For an
        // unknown number there is no rows member at all.
        Json rows = Json::array();
        for (const auto &f : sample->rows)
            rows.push_back(Json{{"label", f.first}, {"text", f.second}});
        for (const auto &f : sample->extra)
            rows.push_back(Json{{"label", f.first}, {"text", f.second}});
        out["rows"] = std::move(rows);
    }
    res.status = 200;
    res.set_content(jsonLine(out), kJsonType);
}

namespace {

// The row shapes a company page's parameters ask for (both layouts).
RowShapes rowShapesOf(const httplib::Request &req)
{
    // Switches count only when they are exactly "1". An absent parameter reads as an empty string,
    // which leaves its switch off.
    RowShapes shapes;
    shapes.formatCharacters = req.get_param_value("labelFormat") == "1";
    shapes.swapped = labelList(req.get_param_value("swapCells"));
    shapes.oneCell = labelList(req.get_param_value("oneCell"));
    shapes.numberColumn = req.get_param_value("numberColumn") == "1";
    shapes.headerRows = req.get_param_value("headerRow") == "1";
    shapes.twoBodies = req.get_param_value("twoBodies") == "1";
    shapes.emptyBody = req.get_param_value("emptyBody") == "1";
    shapes.extraRow = req.get_param_value("extraRow");
    return shapes;
}

} // namespace

// The query page; with q_BanNo (the form submitted) also the result, rendered here so that the
// table is complete when the navigation completes. With picCode=1 the form has the picture code
// and is sent by POST: a query without the right code gets the form back, empty, with a message.
// With lateBasic=1 the table's value cells are empty until kdbase_showPopBasic fills them.
void ReplicaServer::Impl::serveCompanyPage(const httplib::Request &req, httplib::Response &res)
{
    std::string body;
    if (!readPage(root / "fb" / "web" / "queryBasicf.do.html", body)) {
        res.status = 404;
        res.set_content(messagePage(404, "找不到網頁", "No such replica page."), kHtmlType);
        return;
    }
    // From here on asked means that a result is due: a wrong code clears it, although the query
    // was sent.
    bool asked = req.has_param("q_BanNo");
    std::string banNo = req.get_param_value("q_BanNo");
    std::string message;
    const bool pictureCode = req.get_param_value("picCode") == "1";
    if (pictureCode) {
        const std::string session = PictureCodes::sessionOf(req.get_header_value("Cookie"));
        // The code is spent only when it matched, so sending the same query again with it fails.
        if (asked && req.get_param_value("state") == "queryAll" && pictures.matches(session, req.get_param_value("verifyCode"))) {
            pictures.useUp(session);
        } else if (asked || req.get_param_value("verifyFailed") == "1") {
            asked = false;
            banNo.clear();
            message = "驗證碼錯誤，請重新輸入。";
        }
        // The inputs and the picture are built in only for picCode=1. The hidden state field is
        // what makes the submitted form pass the queryAll test above.
        replaceAll(body, "<!--replica:verify-->",
                   "<div class=\"sw-row\">\n        <label class=\"sw-label sw-required\" for=\"verifyCode\">驗證碼</label>\n"
                   "        <input type=\"text\" id=\"verifyCode\" name=\"verifyCode\" maxlength=\"4\" autocomplete=\"off\" "
                   "placeholder=\"圖片中的數字\">\n"
                   "        <img id=\"realPic\" class=\"fb-pic\" src=\"/fb/image.do?n="
                       + std::to_string(++pictureCount)
                       + "\" alt=\"驗證碼\" width=\"96\" height=\"36\" title=\"看不清楚？點圖換一張\">\n"
                         "      </div>\n      <input type=\"hidden\" name=\"state\" value=\"queryAll\">");
    }
    // Without picCode this removes the marker; with it the marker is already gone and nothing
    // happens.
    replaceAll(body, "<!--replica:verify-->", std::string());
    if (!message.empty())
        replaceAll(body, "<p id=\"queryMessage\" class=\"sw-message\" hidden></p>",
                   "<p id=\"queryMessage\" class=\"sw-message sw-message-error\">" + message + "</p>");
    // Escaping turns "<" into "&lt;", so a typed number cannot form the result marker that is
    // replaced after this.
    replaceAll(body, "@@BAN_NO@@", attributeEscape(banNo));
    // noResult=1: the query answered with the form alone, neither a result nor an error.
    const bool result = asked && req.get_param_value("noResult") != "1";
    // The result goes in last, so its HTML is not searched for the other markers. With no result
    // due the marker is simply removed.
    replaceAll(body, "<!--replica:result-->",
               result ? companyResultHtml(banNo, req.get_param_value("lateBasic") == "1", rowShapesOf(req)) : std::string());
    res.status = 200;
    res.set_content(std::move(body), kHtmlType);
}

// The company page as the live one is today (layout=popup): the form always with its picture
// code, sent by POST with state=queryAll; the answer a list in #listContainer whose link opens
// the modal #kdbase_popBasic; its values come later from popBasic.action. Errors in a visible
// div.alert-danger: "驗證碼錯誤" with the empty form back, "查無資料" for an unknown number.
void ReplicaServer::Impl::serveCompanyPopupPage(const httplib::Request &req, httplib::Response &res)
{
    std::string body;
    if (!readPage(root / "fb" / "web" / "queryBasicf-popup.html", body)) {
        res.status = 404;
        res.set_content(messagePage(404, "找不到網頁", "No such replica page."), kHtmlType);
        return;
    }
    bool asked = req.has_param("q_BanNo");
    std::string banNo = req.get_param_value("q_BanNo");
    std::string message;
    const std::string session = PictureCodes::sessionOf(req.get_header_value("Cookie"));
    const bool noResult = req.get_param_value("noResult") == "1";
    // This layout demands the code on every query, with no parameter to switch it off.
    if (asked && req.get_param_value("state") == "queryAll" && pictures.matches(session, req.get_param_value("verifyCode"))) {
        pictures.useUp(session);
        // An unknown number keeps asked set and banNo filled, so the form still shows what was
        // typed; a wrong code clears both. With noResult=1 the message is left out too.
        if (!findCompany(banNo) && !noResult)
            message = "查無資料";
    } else if (asked || req.get_param_value("verifyFailed") == "1") {
        asked = false;
        banNo.clear();
        message = "驗證碼錯誤";
    }
    if (!message.empty())
        replaceAll(body, "<div id=\"queryMessage\" class=\"alert alert-danger\" role=\"alert\" hidden></div>",
                   "<div id=\"queryMessage\" class=\"alert alert-danger\" role=\"alert\">" + message + "</div>");
    replaceAll(body, "@@PICTURE@@", std::to_string(++pictureCount));
    // Each page view gets a token of its own, a view without a query included, since the page's
    // script needs one for its later data call.
    replaceAll(body, "@@VERIFY_S@@", issueToken());
    replaceAll(body, "@@BAN_NO@@", attributeEscape(banNo));
    PopBasicLabels labels;
    labels.blank = req.get_param_value("labelBlank") == "1";
    labels.alternative = req.get_param_value("labelAlt") == "1";
    // prior=BAN: the pop-up still holds the company looked at before; buildTable=1: the page has
    // no table in it until the basic-data call's answer brings one (from a template).
    const std::string table = "<table class=\"table table-bordered\">\n" +
                              popBasicBodiesHtml(labels, rowShapesOf(req), findCompany(req.get_param_value("prior"))) +
                              "</table>";
    // The same table goes either into the dialog or into a template, and the other marker becomes
    // empty. Browsers keep a template's content out of the page until a script inserts it, so the
    // table cannot be found before the data call.
    const bool built = req.get_param_value("buildTable") == "1";
    replaceAll(body, "<!--replica:popBasic-->", built ? std::string() : table);
    replaceAll(body, "<!--replica:popBasicTemplate-->",
               built ? "<template id=\"popBasicTemplate\">" + table + "</template>" : std::string());
    replaceAll(body, "<!--replica:result-->", asked && !noResult ? companyListHtml(banNo) : std::string());
    res.status = 200;
    res.set_content(std::move(body), kHtmlType);
}

std::string ReplicaServer::Impl::issueToken()
{
    // The session id generator serves as the source of tokens. It runs before the lock is taken,
    // so tokenMutex covers only the queue.
    const std::string token = pictures.newSession();
    std::lock_guard<std::mutex> lock(tokenMutex);
    tokens.push_back(token);
    // The 1001st token pushes out the oldest, which keeps memory bounded; a page left open that
    // long gets the fail answer.
    if (tokens.size() > 1000)
        tokens.pop_front();
    return token;
}

// Looking a token up does not use it up, so one page can fetch its data repeatedly while the token
// is still in the queue. The empty string is refused without a search.
bool ReplicaServer::Impl::knownToken(const std::string &token)
{
    std::lock_guard<std::mutex> lock(tokenMutex);
    return !token.empty() && std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

// The pop-up layout's data request: JSON {"banNo", "verifySHidden"}, answered
// {"result":"success","retrieveDataList":[[the cells' texts in row order]]} ([] for a number
// without data), or {"result":"fail"} without a verifySHidden value the server has issued.
void ReplicaServer::Impl::servePopBasic(const httplib::Request &req, httplib::Response &res)
{
    // With exceptions turned off, a malformed body gives a discarded value that is not an object.
    // Each lookup then returns an empty string, and the request ends in the fail answer instead of
    // a 500.
    const Json in = Json::parse(req.body, nullptr, false);
    auto text = [&in](const char *key) {
        // The check for the key is required: reading an absent key of a constant object is
        // undefined in this JSON library.
        if (!in.is_object() || !in.contains(key))
            return std::string();
        const Json &v = in[key];
        // A number is accepted as well as a string, so 12345678 and "12345678" ask for the same
        // company. Other types count as absent.
        return v.is_string() ? v.get<std::string>() : v.is_number_integer() ? std::to_string(v.get<long long>()) : std::string();
    };
    Json out;
    // Both outcomes have status 200, so the client has to look at result, not at the HTTP status.
    if (!knownToken(text("verifySHidden"))) {
        out["result"] = "fail";
        out["message"] = "驗證失敗，請重新查詢";
    } else {
        Json list = Json::array();
        if (const CompanySample *s = findCompany(text("banNo"))) {
            Json record = Json::array();
            for (const auto &c : companyPopBasic(*s))
                record.push_back(c.text);
            // An empty record is not added, so a company without data gives the same empty list as
            // an unknown number.
            if (!record.empty())
                list.push_back(std::move(record));
        }
        out["result"] = "success";
        out["retrieveDataList"] = std::move(list);
    }
    res.status = 200;
    res.set_content(jsonLine(out), kJsonType);
}

// A new picture code for the visitor's session (a session is opened when there is none).
void ReplicaServer::Impl::servePicture(const httplib::Request &req, httplib::Response &res)
{
    // An id that the client already sends is kept, so a new picture replaces the code of that
    // session and does not open another one.
    std::string session = PictureCodes::sessionOf(req.get_header_value("Cookie"));
    if (session.empty()) {
        session = pictures.newSession();
        res.set_header("Set-Cookie", "JSESSIONID=" + session + "; Path=/; HttpOnly");
    }
    res.status = 200;
    // issue stores the code and returns it for drawing, so the picture shows what matches will
    // compare with.
    res.set_content(pictures.picture(pictures.issue(session)), "image/svg+xml");
}

// The page's check of the typed code before it sends the query: {"result": true|false}.
void ReplicaServer::Impl::serveCodeCheck(const httplib::Request &req, httplib::Response &res)
{
    // Checking does not spend the code: the page asks here first and then sends the query with the
    // same code, which uses it up.
    const std::string session = PictureCodes::sessionOf(req.get_header_value("Cookie"));
    res.status = 200;
    // As the live page asks (POST ?p=CODE, body q=undefined): an empty answer accepts the code.
    if (req.has_param("p")) {
        res.set_content(pictures.matches(session, req.get_param_value("p")) ? std::string() : std::string("驗證碼錯誤"),
                        kHtmlType);
        return;
    }
    // The older form of the check answers in JSON and takes the code from verifyCode; a visitor
    // without a session cookie is looked up under an empty session name.
    res.set_content(jsonLine(Json{{"result", pictures.matches(session, req.get_param_value("verifyCode"))}}), kJsonType);
}

} // namespace replica
