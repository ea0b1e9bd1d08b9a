/*
 * Exercises eng::net::get against servers on the loopback address, covering refused schemes, the
 * body limit, cancelling and certificate checks. Plain HTTP comes from HttpServer, while
 * HttpsServer runs openssl as a child process with a certificate generated on the spot. Most
 * requests go through fetch(), which waits for the future; the cancel test holds the future itself
 * because it has to act while the transfer is still running.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/net/http.hpp"
#include "engine_fixture.hpp"
#include "support/http_server.hpp"

using eng::net::GetOptions;
using eng::net::Response;
using testing_support::HttpServer;

namespace {

Response fetch(const std::string& url, GetOptions o = {}) {
    auto f = eng::net::get(url, o);
    EXPECT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready) << url;
    return f.get();
}

TEST(Http, OnlyHttpAndHttpsAreSpokenAndBigBodiesAreRefused) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        Response r = fetch(url);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_TRUE(r.body.empty()) << url;
    }
    HttpServer server;
    server.answer("/big", std::string(5000, 'x'));
    GetOptions small;
    // The 5000-byte body is over this limit. The same URL is fetched again below with default
    // options, which shows that the limit caused the refusal.
    small.maxBody = 1000;
    Response r = fetch(server.url("/big"), small);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("larger"), std::string::npos) << r.error;
    r = fetch(server.url("/big"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), 5000u);
}

TEST(Http, CancellingEndsATransferThatWouldWaitLong) {
    HttpServer server;
    server.route("/silent", {200, "", HttpServer::Mode::Silent});
    GetOptions patient;
    // Far above the 10 s bound checked at the end, so a quick finish can only come from the cancel
    // and not from the timeout.
    patient.totalTimeout = 60;
    auto started = std::chrono::steady_clock::now();
    auto f = eng::net::get(server.url("/silent"), patient);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    eng::net::cancelAll();
    // A zero wait: the future must already be ready when cancelAll returns.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    Response r = f.get();
    EXPECT_FALSE(r.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// An HTTPS server on 127.0.0.1 with a certificate made for the test (openssl's own server).
class HttpsServer {
public:
    // Every failure leaves up() false instead of failing the test: without a certificate pid_
    // stays -1, and if the child cannot start openssl nothing accepts on the port.
    HttpsServer() {
        dir_ = testing_support::makeTempDir("tls");
        std::ofstream(dir_ / "config.json") << R"({"ok":"1"})";
        std::string req = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                          "subjectAltName=IP:127.0.0.1 -keyout " + (dir_ / "key.pem").string() + " -out " +
                          (dir_ / "cert.pem").string() + " >/dev/null 2>&1";
        if (std::system(req.c_str()) != 0) return;
        port_ = freePort();
        pid_ = fork();
        if (pid_ == 0) {
            // The certificate and key are named relative to this directory, and -WWW serves files
            // from it.
            if (chdir(dir_.c_str()) != 0) _exit(1);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            std::string port = std::to_string(port_);
            execlp("openssl", "openssl", "s_server", "-quiet", "-accept", port.c_str(), "-cert", "cert.pem", "-key",
                   "key.pem", "-WWW", static_cast<char*>(nullptr));
            // Reached only if execlp fails. _exit ends the child without running the exit handlers
            // it inherited from the test program.
            _exit(1);
        }
        // Ready once it accepts.
        for (int i = 0; i < 100 && !accepting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~HttpsServer() {
        // The guard matters: kill with -1 would signal every process the user may signal. waitpid
        // then reaps the child before its directory is removed.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool up() const { return pid_ > 0 && accepting(); }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    std::string cert() const { return (dir_ / "cert.pem").string(); }

private:
    // Binding with port 0 lets the system choose a port; getsockname reads it back, and close
    // gives it up for the server to bind.
    static int freePort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        return ntohs(a.sin_port);
    }
    bool accepting() const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port_));
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return ok;
    }
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST(Http, HttpsWorksAndAnUntrustedCertificateIsRefused) {
    HttpsServer server;
    if (!server.up()) GTEST_SKIP() << "no openssl to serve HTTPS";
    // The certificate is self-signed, so it is unknown by default; naming it as caFile below makes
    // the same request succeed.
    Response refused = fetch(server.url("/config.json"));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.body.empty());
    GetOptions trusting;
    trusting.caFile = server.cert();
    Response r = fetch(server.url("/config.json"), trusting);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ok":"1"})");
}

}  // namespace
