/*
 * Fetches the ad configuration in two steps and keeps the result in the component's fields. Awake
 * makes the first live component the shared instance and starts RequestServer only when the
 * "remote-config" setting is present. The first reply is plain JSON: applyFirst fills the fields
 * through apply and returns the address of the second. That one is unscrambled by decrypt and
 * supplies the other banner's id and rate. Malformed values travel as BadValue up to applyFirst or
 * applySecond, which log them; fields assigned before the throw keep their new values.
 */
#include "ads/ad_control.hpp"

#include <SDL.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/charconv.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/net/http.hpp"
#include "engine/store/key_store.hpp"

#ifndef SS_APP_VERSION
// The build may define this and the two macros below; these values apply only when it does not.
#define SS_APP_VERSION "0"
#endif
#ifndef SS_REMOTE_CONFIG_HOST
#define SS_REMOTE_CONFIG_HOST "config.snackshack.invalid"
#endif
#ifndef SS_CONFIG_SCRAMBLE_OFFSET
#define SS_CONFIG_SCRAMBLE_OFFSET 7
#endif

namespace game {

using nlohmann::json;

// Shared by all instances, since the static decrypt subtracts it from each code.
int AdControl::scrambleOffset = SS_CONFIG_SCRAMBLE_OFFSET;

namespace {

constexpr int kMaxDepth = 64;

// A document nested deeper than any configuration needs is refused before it can exhaust the
// stack.
bool parseObject(const std::string& text, json& out) {
    try {
        // The parser calls this as it goes, so the throw stops it at level 65 and not after the
        // whole text is read. Returning true keeps the value.
        out = json::parse(text, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) throw std::runtime_error("nested too deep");
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
    // A bare array, string or number is valid JSON but is refused, because the readers look values
    // up by key.
    return out.is_object();
}

// Empty parts are kept: "1,,2" gives three, an empty string gives one, and a trailing separator
// adds an empty last part. The result therefore has at least one element, which decrypt relies on.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// The whole string has to be the number: "12 " and "+5" fail, and so does a value too large for
// long long.
bool parseInt(const std::string& s, long long& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

int parseInt32(const std::string& s, const std::string& what) {
    long long v = 0;
    // Reading into the wider type first lets 3000000000 parse and then fail the range check, so
    // the cast below cannot change a value.
    if (!parseInt(s, v) || v < INT32_MIN || v > INT32_MAX)
        throw AdControl::BadValue(what + " is not a whole number: " + s.substr(0, 40));
    return static_cast<int>(v);
}

const char* yesNo(bool b) { return b ? "True" : "False"; }

// Writes one code point as one to four bytes; 0x20AC, for example, becomes E2 82 AC. Surrogate
// halves are not checked here, so decrypt pairs or replaces them before calling.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string languageName() {
    static const std::pair<const char*, const char*> names[] = {
        {"en", "English"}, {"de", "German"},   {"fr", "French"},     {"es", "Spanish"},
        {"it", "Italian"}, {"pt", "Portuguese"}, {"nl", "Dutch"},    {"ru", "Russian"},
        {"zh", "Chinese"}, {"ja", "Japanese"}, {"ko", "Korean"},     {"ar", "Arabic"},
        {"tr", "Turkish"}, {"pl", "Polish"},   {"sv", "Swedish"},    {"da", "Danish"},
        {"fi", "Finnish"}, {"nb", "Norwegian"}, {"no", "Norwegian"}, {"cs", "Czech"},
        {"el", "Greek"},   {"he", "Hebrew"},   {"hi", "Hindi"},      {"th", "Thai"},
        {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"id", "Indonesian"}, {"hu", "Hungarian"}};
    std::string code;
    // Only the first preferred locale counts. With no list, or a code that is not in the table,
    // the answer is "Unknown".
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) code = locales[0].language;
        SDL_free(locales);
    }
    for (auto& [c, n] : names)
        if (code == c) return n;
    return "Unknown";
}

}  // namespace

AdControl::AdControl() : default_url(std::string("https://") + SS_REMOTE_CONFIG_HOST + "/app/ios_url2.json") {}

void AdControl::Awake() {
    // While one instance lives, a later one does nothing here: no init and no request.
    if (instance) return;
    instance = this;
    // Only a launch that asks for it talks to the configuration server; it sees every line.
    const std::string& remote = eng::engine::setting("remote-config");
    if (!remote.empty()) {
        // Must be set before init, whose version line is written only when DEBUG is on.
        DEBUG = true;
        // The word "default" keeps the built-in address; other text is taken as the address
        // itself.
        if (remote != "default") default_url = remote;
    }
    init();
    if (!remote.empty()) startRoutine("RequestServer", RequestServer());
}

void AdControl::OnDestroy() {
    // A duplicate that never became the shared instance must not clear the pointer when it goes.
    if (instance == this) instance = nullptr;
}

void AdControl::init() {
    instance = this;
    // The locale is asked for only when the line is written.
    if (DEBUG) LOG(PackageName + ":version:" + SS_APP_VERSION + ":current language:" + languageName());
}

// Callers build the message even when DEBUG is off, so a costly one needs its own test at the
// call, as in init.
void AdControl::LOG(const std::string& msg) {
    if (DEBUG) eng::log::write(msg);
}

// A missing key gives an empty string, so callers cannot tell it from an empty value. A value of
// another type throws: "1" is accepted, the bare number 1 is not.
std::string AdControl::getValue(const json& data, const std::string& key) {
    auto it = data.find(key);
    if (it == data.end()) {
        LOG("key:" + key + " was not found!");
        return "";
    }
    if (!it->is_string()) throw BadValue("key:" + key + " is not a string");
    return it->get<std::string>();
}

float AdControl::getFloat(const json& data, const std::string& key) {
    std::string s = getValue(data, key);
    if (s.empty()) return 0;
    double v = 0;
    auto [p, ec] = eng::fromChars(s.data(), s.data() + s.size(), v);
    // The limit lies just below the largest float, about 3.4e38, so the cast stays in range;
    // "1e39" is refused though it fits a double.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        throw BadValue("key:" + key + " is not a number");
    return static_cast<float>(v);
}

// Looks in up to three places, and the last one found wins: the general defKey, then the prefixed
// key, then "ipad_" plus the bare key when tablet is set. An empty string that is present also
// replaces the earlier value.
std::string AdControl::lookupWithDefault(const json& data, const std::string& defKey, const std::string& key,
                                         const std::string& overridePrefix, bool tablet) {
    std::string value;
    auto d = data.find(defKey);
    if (d == data.end()) {
        LOG("key:" + defKey + " was not found!");
    } else {
        if (!d->is_string()) throw BadValue("key:" + defKey + " is not a string");
        value = d->get<std::string>();
        LOG(defKey + ":" + value);
    }
    const std::string own = overridePrefix + key;
    auto k = data.find(own);
    if (k == data.end()) {
        LOG("key:" + own + " was not found!");
    } else {
        if (!k->is_string()) throw BadValue("key:" + own + " is not a string");
        value = k->get<std::string>();
        LOG(own + ":" + value);
    }
    if (tablet) {
        const std::string ipad = "ipad_" + key;
        auto i = data.find(ipad);
        if (i == data.end()) {
            LOG("key:" + ipad + " was not found!");
        } else {
            if (!i->is_string()) throw BadValue("key:" + ipad + " is not a string");
            value = i->get<std::string>();
            LOG(ipad + ":" + value);
        }
    }
    return value;
}

std::string AdControl::getAdConfig(const json& data, const std::string& key) {
    return lookupWithDefault(data, "adconfig", key, "", isIpad);
}
std::string AdControl::getAdmobConfig(const json& data, const std::string& key) {
    return lookupWithDefault(data, "admob_config", key, "admob.", false);
}
std::string AdControl::getBannerConfig(const json& data, const std::string& key) {
    return lookupWithDefault(data, "banner_config", key, "banner.", false);
}

// Runs after apply has stored the served lists and thresholds. With admob_first set and admob_time
// 3, stored counts 0 to 2 force slot 2 to "0", and a count of 3 leaves it as served. Slot 1
// follows the same rule with the banner values.
void AdControl::setAdmobTime() {
    auto& store = eng::keyStore();
    int n = store.getInt("admob_time", 0);
    if (admob_first && n < admob_time) ad_config[2] = "0";
    if (showAdmobInter()) store.setInt("admob_time", n + 1);
    int m = store.getInt("admob_banner_time", 0);
    if (admob_banner_first && m < admob_banner_time) ad_config[1] = "0";
    LOG("time:" + std::to_string(n) + " admob_first:" + yesNo(admob_first) + "  banner_time:" + std::to_string(m) +
        "  admob_banner_first:" + yesNo(admob_banner_first));
    if (showAdmobBanner()) store.setInt("admob_banner_time", m + 1);
    store.save();
}

// The text is a row of decimal codes, each followed by '%' and raised by scrambleOffset. With an
// offset of 7, "79%112%" gives 72 and 105, which is "Hi".
std::string AdControl::decrypt(const std::string& ssoToken) {
    std::vector<std::string> pieces = split(ssoToken, '%');
    // Whatever follows the last '%' is dropped unread, so text without any '%' decodes to an empty
    // string.
    pieces.pop_back();
    std::string out;
    char32_t high = 0;  // a pending first half of a surrogate pair
    for (auto& piece : pieces) {
        long long code = 0;
        if (!parseInt(piece, code)) throw BadValue("scrambled text holds \"" + piece.substr(0, 20) + "\"");
        code -= scrambleOffset;
        // Codes are UTF-16 units, hence the upper limit; characters beyond it arrive as two
        // surrogate halves.
        if (code < 0 || code > 0xFFFF) throw BadValue("scrambled text holds a code out of range");
        auto c = static_cast<char32_t>(code);
        if (high) {
            if (c >= 0xDC00 && c <= 0xDFFF) {
                // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00));
                high = 0;
                continue;
            }
            // The waiting half had no partner, so it becomes the replacement character; the
            // current code is then handled below as usual.
            appendUtf8(out, 0xFFFD);
            high = 0;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            high = c;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    // A first half at the very end never met a partner.
    if (high) appendUtf8(out, 0xFFFD);
    return out;
}

void AdControl::apply(const json& data) {
    const std::string P = PackageName, PV = PackageName + PackageVersion;
    isCommentOpen = getValue(data, PV) == "1";
    onlineParam = getValue(data, "mode." + PV);
    isChildMode = getValue(data, "child." + PV) == "1";
    isShowMode = getValue(data, "show." + PV) == "1";
    std::string s = getValue(data, "csj." + P);
    // With no ids served this holds one empty string, not zero elements.
    csjIdArray = split(s, ',');
    LOG("csjIds:" + s);
    std::string c = getAdConfig(data, "config." + PV);
    // Other lengths leave the old list in place. setAdmobTime writes slots 1 and 2, so a shorter
    // list must not get in.
    if (auto parts = split(c, ','); parts.size() == 4) ad_config = parts;
    LOG("adconfig:" + c);
    std::string a = getAdmobConfig(data, PV);
    std::string b = getBannerConfig(data, PV);
    // "1,5,0" sets admob_first, a threshold of 5 and no fallback; any other number of parts
    // changes none of the three.
    if (auto parts = split(a, ','); parts.size() == 3) {
        admob_first = parts[0] == "1";
        admob_time = parseInt32(parts[1], "admob threshold");
        fallback = parts[2] == "1";
    }
    if (auto parts = split(b, ','); parts.size() == 2) {
        admob_banner_first = parts[0] == "1";
        admob_banner_time = parseInt32(parts[1], "banner threshold");
    }
    setAdmobTime();
    LOG(std::string("comment_open:") + yesNo(isCommentOpen) + ",child_mode:" + yesNo(isChildMode) +
        ",ism:" + yesNo(isShowMode) + ",param:" + onlineParam);
}

// Returns the address of the second document, or an empty string when the body is refused or names
// none, which ends RequestServer.
std::string AdControl::applyFirst(const std::string& body) {
    json data;
    if (!parseObject(body, data)) {
        LOG("configuration is not a JSON object");
        return "";
    }
    try {
        apply(data);
        return getValue(data, PackageName);
    } catch (const BadValue& e) {
        LOG(e.what());
        return "";
    }
}

void AdControl::applySecond(const std::string& body) {
    try {
        std::string text = decrypt(body);
        json doc;
        if (!parseObject(text, doc)) {
            LOG("second configuration is not a JSON object");
            return;
        }
        LOG(text);
        // Stored before the rate is read, so a malformed rate still leaves the new id in place.
        otherBannerId = getValue(doc, otherAdmobBannerIdTag);
        otherBannerRate = getFloat(doc, otherAdmobBannerRateTag);
    } catch (const BadValue& e) {
        LOG(e.what());
    }
}

eng::Routine AdControl::RequestServer() {
    eng::net::GetOptions options;
    options.totalTimeout = requestTimeout;
    // Connecting gets at most five seconds and never more than the whole request: a limit of 3
    // gives 3, a limit of 20 gives 5.
    options.connectTimeout = std::min(5.0f, requestTimeout);

    eng::net::Response first = co_await eng::waitFor(eng::net::get(default_url, options));
    if (!first.ok) {
        LOG(first.error);
        co_return;
    }
    // An answer with another status ends the exchange without a log line.
    if (first.status != 200) co_return;
    std::string second = applyFirst(first.body);
    if (second.empty()) co_return;

    eng::net::Response r = co_await eng::waitFor(eng::net::get(second, options));
    if (!r.ok) {
        LOG(r.error);
        co_return;
    }
    if (r.status != 200) co_return;
    applySecond(r.body);
}

ENG_COMPONENT(AdControl) {
    t.field("DEBUG", &AdControl::DEBUG);
    t.field("default_url", &AdControl::default_url);
    t.field("PackageName", &AdControl::PackageName);
    t.field("PackageVersion", &AdControl::PackageVersion);
    t.field("isIpad", &AdControl::isIpad);
    // A call through this name counts as well: each run may raise the stored counters, in addition
    // to the one made by apply.
    t.op("setAdmobTime", &AdControl::setAdmobTime);
}

}  // namespace game
