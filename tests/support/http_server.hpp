/*
 * Lets a test talk to a live socket without leaving the machine. The constructor opens the port
 * and starts a thread, on which loop() takes one connection at a time and serve() reads the
 * request, looks up its path and replies. The test's thread and the server's share the routes and
 * the list of paths under one mutex, and the stop flag and the connection count as atomics.
 */
#pragma once
// A real HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for tests that speak HTTP. Each path
// answers as the test sets it: a status and body, a dropped connection, or silence until the
// server stops.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class HttpServer {
public:
    // Drop reads the request and closes without sending a byte; Silent keeps the connection open,
    // so the client runs into its own timeout.
    enum class Mode { Answer, Drop, Silent };
    struct Route {
        int status = 200;
        std::string body;
        Mode mode = Mode::Answer;
    };

    HttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one, so tests running side by side do not collide.
        // getsockname then fills in the real number, which url() needs.
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, because loop() uses the listening socket at once.
        thread_ = std::thread([this] { loop(); });
    }
    // The order matters: held_ belongs to the server's thread and has no lock, so it may be read
    // only after the join. The join can take as long as the current poll, 50 ms when idle and up
    // to 2 s while a client is sending its request.
    ~HttpServer() {
        stop_ = true;
        thread_.join();
        for (int c : held_) ::close(c);
        ::close(fd_);
    }
    // The thread works on this very object and the descriptors are closed once, so a copy must not
    // exist.
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Replaces an earlier answer for the same path and may be called while the server runs. The
    // path must equal the request's target exactly, including any query string.
    void route(const std::string& path, Route r) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(r);
    }
    void answer(const std::string& path, const std::string& body, int status = 200) {
        route(path, {status, body, Mode::Answer});
    }
    // Connections accepted so far.
    int connections() const { return connections_.load(); }
    std::vector<std::string> requestedPaths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }

private:
    void loop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The short timeout lets the loop look at stop_ again; a blocking accept would keep
            // the destructor waiting for a client that never comes.
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++connections_;
            serve(c);
        }
    }
    void serve(int c) {
        std::string req;
        char buf[4096];
        // Reads up to the blank line that ends the headers and does not wait for a body. After 64
        // KiB, 2 s of silence or a closed connection it goes on with what has arrived.
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        std::string path;
        // "GET /a HTTP/1.1" gives "/a". A request without a space leaves the path empty, and it is
        // still recorded.
        if (auto sp = req.find(' '); sp != std::string::npos) {
            auto sp2 = req.find(' ', sp + 1);
            path = req.substr(sp + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp - 1);
        }
        Route r{404, "not here", Mode::Answer};
        {
            std::lock_guard lock(mutex_);
            // Recorded before any reply goes out, so a client that has its answer finds its path
            // in the list. Paths without a route are listed too and get the 404.
            paths_.push_back(path);
            if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
        }
        if (r.mode == Mode::Silent) {
            held_.push_back(c);  // never answered, closed when the server stops
            return;
        }
        if (r.mode == Mode::Answer) {
            std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: application/json\r\n"
                               "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
            std::string all = head + r.body;
            size_t off = 0;
            while (off < all.size()) {
                // send may take only part of the data, hence the offset. MSG_NOSIGNAL turns a
                // client that has gone away into an error here instead of a signal that would end
                // the whole test program.
                ssize_t n = ::send(c, all.data() + off, all.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += static_cast<size_t>(n);
            }
        }
        ::close(c);
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> paths_;
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace testing_support
