/*
 * Fetches a URL in the background and delivers the result through a future. In the native build,
 * get() starts a detached thread that runs one curl transfer and fulfils the promise; failures
 * arrive as a Response with an error text. A generation number tells running transfers to stop,
 * and a count under a mutex lets cancelAll() wait until the workers have finished. The web build
 * has no workers and hands back a future that already holds an error.
 */
#include "engine/net/http.hpp"

#include "engine/core/log.hpp"

#ifdef __EMSCRIPTEN__

#include <atomic>

namespace eng::net {

namespace {
std::atomic<unsigned long> g_started{0};
}

// The page has no transfers of its own yet: refused at once, so callers keep their defaults.
std::future<Response> get(std::string url, GetOptions) {
    g_started.fetch_add(1);
    trace::event("net", "GET " + url);
    log::write("net: " + url + " not fetched: the web build has no network access");
    std::promise<Response> p;
    Response r;
    r.error = "no network access in the web build";
    // Set before the future is returned, so a caller that waits on it resumes without delay.
    p.set_value(std::move(r));
    return p.get_future();
}

void cancelAll() {}

unsigned long startedCount() { return g_started.load(); }

}  // namespace eng::net

#else

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace eng::net {

namespace {

std::atomic<unsigned long> g_started{0};
std::atomic<unsigned> g_generation{0};  // bumped by cancelAll: older transfers stop
std::mutex g_mutex;
std::condition_variable g_idle;
int g_running = 0;

struct Transfer {
    Response response;
    size_t cap = 0;
    bool tooBig = false;
    unsigned generation = 0;
};

// Curl treats a return value other than the number of bytes offered as a failure and ends the
// transfer. The check comes before the append, so the body never grows past the cap: with a cap of
// 1000 and 900 held, a block of 200 is refused whole. The flag lets run() tell this from other
// write errors.
size_t onData(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * n;
    if (t->response.body.size() + bytes > t->cap) {
        t->tooBig = true;
        return 0;  // aborts the transfer
    }
    t->response.body.append(data, bytes);
    return bytes;
}

// A nonzero result makes curl abort. Curl also calls this while no data arrives, so a silent
// server does not hold up a cancel until the timeout.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->generation != g_generation.load() ? 1 : 0;
}

// Runs on the caller's thread before a worker exists, so no transfer can start ahead of curl's
// global set-up.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Response run(const std::string& url, const GetOptions& o, unsigned generation) {
    Transfer t;
    t.cap = o.maxBody;
    t.generation = generation;
    CURL* h = curl_easy_init();
    if (!h) {
        t.response.error = "cannot start a request";
        return t.response;
    }
    char err[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, err);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(o.maxRedirects));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, o.caFile.c_str());
    // Curl takes whole milliseconds here: 5 seconds becomes 5000.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeout * 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(o.totalTimeout * 1000));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads must not take signals
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // Curl skips the progress callback unless this is switched to 0, and cancelling depends on
    // that callback.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) {
        t.response.ok = true;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.response.status);
    } else if (t.tooBig) {
        t.response.error = "response larger than " + std::to_string(o.maxBody) + " bytes";
        t.response.body.clear();
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        t.response.error = "request cancelled";
        t.response.body.clear();
    } else {
        // Curl may leave the buffer empty, in which case the general text for the code is used.
        t.response.error = err[0] ? std::string(err) : std::string(curl_easy_strerror(rc));
        t.response.body.clear();
    }
    curl_easy_cleanup(h);
    return t.response;
}

}  // namespace

std::future<Response> get(std::string url, GetOptions options) {
    globalInit();
    g_started.fetch_add(1);
    trace::event("net", "GET " + url);
    auto promise = std::make_shared<std::promise<Response>>();
    auto future = promise->get_future();
    // Read here and not in the worker, so a cancelAll() that comes before the thread gets going
    // still stops this transfer.
    unsigned generation = g_generation.load();
    {
        std::lock_guard lock(g_mutex);
        // Counted before the thread starts; otherwise cancelAll() could see zero and return with a
        // worker about to run.
        ++g_running;
    }
    std::thread([promise, url = std::move(url), options, generation] {
        Response r = run(url, options, generation);
        // The result is set before the count drops, so once cancelAll() returns, the futures of
        // the finished workers are ready.
        promise->set_value(std::move(r));
        std::lock_guard lock(g_mutex);
        if (--g_running == 0) g_idle.notify_all();
    }).detach();
    return future;
}

void cancelAll() {
    // The new generation must come before the wait, or the wait would last until the transfers
    // ended by themselves.
    g_generation.fetch_add(1);
    std::unique_lock lock(g_mutex);
    g_idle.wait(lock, [] { return g_running == 0; });
}

unsigned long startedCount() { return g_started.load(); }

}  // namespace eng::net

#endif
