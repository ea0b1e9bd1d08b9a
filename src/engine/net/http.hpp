#pragma once
// HTTP(S) GET off the main thread. The request runs on a worker of its own; a routine awaits the
// future (waitFor) and resumes on the main thread, so the frame loop never waits on the network.
// Only http and https are spoken (redirects too), certificates are verified, a slow or silent
// server is given up after the timeouts, and a body past the size cap is refused.
#include <future>
#include <string>

namespace eng::net {

struct Response {
    bool ok = false;      // the transfer completed (any status)
    std::string error;    // why it did not, when !ok
    long status = 0;      // HTTP status code
    std::string body;
};

struct GetOptions {
    double connectTimeout = 5;   // seconds
    double totalTimeout = 10;    // seconds, the whole transfer
    size_t maxBody = 1 << 20;    // bytes
    int maxRedirects = 3;
    std::string caFile;  // extra trusted certificates (PEM); empty: the system's
};

std::future<Response> get(std::string url, GetOptions options = {});

// Ends every transfer still running (they report an error) and waits for their workers; the
// frame loop calls it at shutdown and reset.
void cancelAll();

// How many transfers have been started in this process (tests check that none was).
unsigned long startedCount();

}  // namespace eng::net
