/*
 * Keeps small int, float and string settings in memory and mirrors them to one JSON file. Opening
 * a store reads the whole file into a single map shared by the three types; getters and setters
 * then touch only that map, and changes reach the disk when save() is called, or at once when
 * loading had to drop entries. A file that is refused, or holds bad entries, is renamed aside
 * before anything is written in its place, and while that rename is failing, saving fails too.
 * open() has to come before save().
 */
#include "engine/store/key_store.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/charconv.hpp"
#include "engine/core/log.hpp"
#include "engine/resources/json_read.hpp"

namespace eng {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// load() wants exactly this number, so raising it makes existing files count as unsupported: they
// are moved aside and the store starts empty.
constexpr int kVersion = 1;
constexpr const char* kFileName = "settings.json";
// A few switches and scores take a few kilobytes; anything near this is not ours.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

std::string errnoText() {
    return std::strerror(errno);
}

// Parser messages can quote the bad bytes; keep the log line printable.
std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    return out;
}

// What the file would hold for `s`: invalid UTF-8 bytes become U+FFFD.
std::string asStored(const std::string& s) {
    // A round trip through compact JSON. The replace handler matters: the default one throws on
    // invalid UTF-8.
    return json::parse(json(s).dump(-1, ' ', false, json::error_handler_t::replace))
        .get<std::string>();
}

// Reads the whole file; false when it cannot be read as a regular file.
bool readAll(const fs::path& path, std::string& out, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "not a regular file";
        return false;
    }
    // An early refusal that can name the size. If the size cannot be had, the capped read below
    // still enforces the limit.
    if (auto size = fs::file_size(path, ec); !ec && size > kMaxFileBytes) {
        error = "larger than 1 MB (" + std::to_string(size) + " bytes)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened: " + errnoText();
        return false;
    }
    // Read at most one byte past the limit: the file may grow while we read.
    out.resize(kMaxFileBytes + 1);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    // A file shorter than the buffer ends the read with eof and fail set, which is the normal case
    // here, so only bad() counts as an error.
    if (in.bad()) {
        error = "read failed";
        return false;
    }
    // Cut back to what was really read: a 300-byte file leaves 300 bytes, while 1048577 bytes
    // means the limit was passed.
    out.resize(static_cast<size_t>(in.gcount()));
    if (out.size() > kMaxFileBytes) {
        error = "larger than 1 MB";
        return false;
    }
    return true;
}

// write() may take only part of the data, so the loop goes on from `done`, and a call interrupted
// by a signal is repeated. On false, errno still tells why.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A rename that never replaces an existing entry.
bool renameNoReplace(const fs::path& from, const fs::path& to, bool& exists) {
    // Lets the caller tell two kinds of false apart: with `exists` set the name is taken and
    // another may work; otherwise trying further names is pointless.
    exists = false;
#ifndef __EMSCRIPTEN__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        exists = true;
        return false;
    }
    // These two codes are how an unsupported flag or system call is reported; other errors are
    // final.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // The file system cannot do it atomically; the game is the only writer here.
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found || ec) {
        exists = !ec;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

// Replaces whatever the store held, unsaved changes included. The directory need not exist yet:
// writeFile() creates it.
void KeyStore::open(const fs::path& dir) {
    dir_ = dir;
    file_ = dir / kFileName;
    load();
}

// A missing file means an empty store and is not logged. Otherwise `problem` refuses the file as a
// whole, while `dropped` collects single bad entries and lets the good ones load. Either one leads
// to the keep-aside step at the end.
void KeyStore::load() {
    values_.clear();
    dirty_ = false;
    pendingAside_ = false;

    std::error_code ec;
    auto status = fs::status(file_, ec);
    // First run; libstdc++ also sets ec for this.
    if (status.type() == fs::file_type::not_found) return;

    std::string problem;
    std::vector<std::string> dropped;
    json doc;
    std::string text;
    if (ec) {
        problem = "cannot be checked: " + ec.message();
    } else if (!readAll(file_, text, problem)) {
        // problem set by readAll
    } else {
        std::string error;
        if (auto parsed = readJson(text, error))
            doc = std::move(*parsed);
        else
            problem = "bad JSON: " + error;
    }
    if (problem.empty()) {
        // The version iterator is dereferenced only after the object and end() tests below, so
        // keep their order.
        auto version = doc.is_object() ? doc.find("version") : doc.end();
        if (!doc.is_object()) {
            problem = "not a JSON object";
        } else if (version == doc.end()) {
            // The type is tested before the value, so 1.0 and "1" are refused rather than
            // converted.
            problem = "no \"version\" field";
        } else if (!version->is_number_integer() || version->get<int64_t>() != kVersion) {
            problem = "unsupported version " + shortJson(*version);
        } else {
            // A missing section is fine and counts as empty. One of the wrong type refuses the
            // file here, before take() walks its items.
            for (const char* section : {"ints", "floats", "strings"}) {
                auto it = doc.find(section);
                if (it != doc.end() && !it->is_object()) {
                    problem = std::string("\"") + section + "\" is not an object";
                    break;
                }
            }
        }
    }

    if (problem.empty()) {
        // An unknown field counts as a bad entry: the rewritten file will lack it, so the original
        // has to be kept.
        for (auto& [field, value] : doc.items()) {
            if (field != "version" && field != "ints" && field != "floats" && field != "strings")
                dropped.push_back("unknown field \"" + field + "\"");
        }
        // The sections share one map, so the order of the take() calls settles duplicates: a key
        // in both "ints" and "strings" keeps its int, and the string is reported as dropped.
        auto take = [&](const char* section, const char* expected, auto convert) {
            auto it = doc.find(section);
            if (it == doc.end()) return;
            for (auto& [key, value] : it->items()) {
                // Long keys are cut to 60 characters for the log: 57 of the key plus "...".
                std::string where = std::string(section) + "." +
                                    (key.size() > 60 ? key.substr(0, 57) + "..." : key);
                if (values_.count(key)) {
                    dropped.push_back(where + " (key already loaded)");
                    continue;
                }
                std::optional<Value> v = convert(value);
                if (!v) {
                    dropped.push_back(where + " (not " + expected + ")");
                    continue;
                }
                values_.emplace(key, std::move(*v));
            }
        };
        take("ints", "an int", [](const json& v) -> std::optional<Value> {
            // Unsigned numbers also pass is_number_integer(), so they are handled first:
            // 18446744073709551615 read as int64_t would become -1 and slip through the range
            // check.
            if (v.is_number_unsigned()) {
                auto u = v.get<uint64_t>();
                if (u <= static_cast<uint64_t>(INT_MAX)) return static_cast<int>(u);
            } else if (v.is_number_integer()) {
                auto i = v.get<int64_t>();
                if (i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
            }
            return std::nullopt;
        });
        // Whole numbers are accepted too, so a hand-written 3 loads as 3.0.
        take("floats", "a float", [](const json& v) -> std::optional<Value> {
            if (!v.is_number()) return std::nullopt;
            double d = v.get<double>();
            // Up to the point where a float would round to infinity ("3.4028235e+38" is fine).
            if (!(std::fabs(d) < std::ldexp(2.0 - std::ldexp(1.0, -24), 127))) return std::nullopt;
            return static_cast<float>(d);
        });
        take("strings", "a string", [](const json& v) -> std::optional<Value> {
            if (!v.is_string()) return std::nullopt;
            return v.get<std::string>();
        });
        // The file was sound: it stays untouched and the store is not dirty.
        if (dropped.empty()) return;

        problem = "dropped " + std::to_string(dropped.size()) + " bad entr" +
                  (dropped.size() == 1 ? "y" : "ies") + ": ";
        // The count covers all dropped entries, but only four are named: six give "dropped 6 bad
        // entries: a, b, c, d, ...".
        for (size_t i = 0; i < dropped.size() && i < 4; ++i)
            problem += (i ? ", " : "") + printable(dropped[i]);
        if (dropped.size() > 4) problem += ", ...";
    } else {
        values_.clear();
    }

    fs::path aside;
    std::string error;
    std::string line = "settings: " + file_.string() + ": " + problem;
    // The original must be out of the way before any save, which would replace it. If it cannot be
    // moved, the entries that did load stay usable in memory and save() tries the move again.
    if (!keepAside(aside, error)) {
        pendingAside_ = true;
        log::write(line + "; could not keep it aside (" + error +
                   "), so it will not be saved over");
        return;
    }
    // Nothing was dropped, so the whole file was refused. No new file is written until the next
    // save().
    if (dropped.empty()) {
        log::write(line + "; kept aside as " + aside.filename().string() + ", starting empty");
        return;
    }
    log::write(line + "; original kept aside as " + aside.filename().string());
    // The good entries now live only in memory: put them back on disk straight away.
    dirty_ = true;
    save();
}

// Moves the file to a name ending in the current time in seconds. If the clock says 1000, it tries
// settings.json.corrupt-1000, then -1000-1, up to -1000-9999. Only a taken name leads to another
// try.
bool KeyStore::keepAside(fs::path& aside, std::string& error) {
    std::string base = file_.string() + ".corrupt-" + std::to_string(std::time(nullptr));
    for (int n = 0; n < 10000; ++n) {
        aside = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        bool exists = false;
        if (renameNoReplace(file_, aside, exists)) return true;
        if (!exists) {
            error = errnoText();
            return false;
        }
    }
    error = "no free name";
    return false;
}

// True whatever the type, so a key can exist while a getter of another type still returns its
// default.
bool KeyStore::hasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

// Types are not converted, here or in the other getters: after setInt("a", 3), getFloat("a", 0.5f)
// gives 0.5.
int KeyStore::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float KeyStore::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string KeyStore::getString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

// The setters all end here. A key that would change when stored is refused rather than repaired,
// since two different bad keys could turn into the same one.
void KeyStore::set(const std::string& key, Value value) {
    if (asStored(key) != key) {
        log::write("settings: key \"" + printable(key) + "\" is not valid UTF-8; not stored");
        return;
    }
    auto it = values_.find(key);
    // An equal value leaves the store clean. The type is part of the comparison, so int 1 over
    // float 1.0 is a change and replaces it.
    if (it != values_.end() && it->second == value) return;
    values_[key] = std::move(value);
    dirty_ = true;
}

void KeyStore::setInt(const std::string& key, int value) {
    set(key, value);
}

void KeyStore::setFloat(const std::string& key, float value) {
    // JSON has no NaN or infinity; they would be written as null, which load() drops. The previous
    // value stays.
    if (!std::isfinite(value)) {
        log::write("settings: " + printable(key) + ": float value is not finite; not stored");
        return;
    }
    set(key, value);
}

void KeyStore::setString(const std::string& key, const std::string& value) {
    // Repaired now rather than at save time, so getString() returns the same text before and after
    // a reload.
    std::string stored = asStored(value);
    if (stored != value)
        log::write("settings: " + printable(key) +
                   ": string is not valid UTF-8; bad bytes replaced");
    set(key, std::move(stored));
}

void KeyStore::deleteKey(const std::string& key) {
    // Deleting a key that is not there leaves the store clean.
    if (values_.erase(key)) dirty_ = true;
}

void KeyStore::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

// Writes even when nothing changed, as dirty_ is not consulted. After a failure dirty_ keeps its
// value, so pending changes stay marked.
bool KeyStore::save() {
    std::string error;
    if (file_.empty()) {
        error = "the store was never opened";
    } else if (pendingAside_) {
        // Has to come before writeFile(), whose final rename would destroy the old file. Once it
        // is moved the flag is cleared, even if the write then fails.
        fs::path aside;
        if (keepAside(aside, error)) {
            pendingAside_ = false;
        } else {
            error = "the unreadable old file still cannot be kept aside (" + error + ")";
        }
    }
    if (error.empty() && writeFile(error)) {
        dirty_ = false;
        return true;
    }
    log::write("settings: save to " + file_.string() + " failed: " + error);
    return false;
}

// Writes a temporary file, flushes it and renames it over the old one, so an interruption leaves
// either the old settings or the new, not half a file.
bool KeyStore::writeFile(std::string& error) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec || !fs::is_directory(dir_, ec)) {
        error = "cannot create the directory: " + (ec ? ec.message() : "not a directory");
        return false;
    }

    json ints = json::object(), floats = json::object(), strings = json::object();
    for (auto& [key, value] : values_) {
        if (auto* i = std::get_if<int>(&value)) {
            ints[key] = *i;
        } else if (auto* f = std::get_if<float>(&value)) {
            // Shortest text that reads back as the same float: 0.1 rather than 0.10000000149.
            char buf[32];
            // For 0.1f the text is "0.1" and the double 0.1 is stored. The comparison guards the
            // shortcut: where the locale uses a decimal comma, strtod stops at "0", and the
            // widened float is stored instead.
            auto end = toChars(buf, buf + sizeof buf, *f).ptr;
            double d = std::strtod(std::string(buf, end).c_str(), nullptr);
            floats[key] = static_cast<float>(d) == *f ? d : static_cast<double>(*f);
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    json doc = {{"version", kVersion}, {"ints", ints}, {"floats", floats}, {"strings", strings}};
    std::string data = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    // Kept beside the target, because rename() cannot cross file systems.
    fs::path tmp = file_;
    tmp += ".tmp";
    // Remove a stale temp file first so O_EXCL never follows a planted link.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM) {
        error = "cannot remove " + tmp.filename().string() + ": " + errnoText();
        return false;
    }
    // A directory in the way gets past the unlink check above, and O_EXCL then makes this call
    // fail and report it.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + tmp.filename().string() + ": " + errnoText();
        return false;
    }
    bool ok = writeAll(fd, data);
    // Flushed before the rename; otherwise a crash could leave the new name pointing at missing
    // data.
    if (ok) ok = ::fsync(fd) == 0;
    if (!ok) error = "cannot write " + tmp.filename().string() + ": " + errnoText();
    // close() can report a delayed write error. It runs on failure too, but an earlier error
    // message is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot close " + tmp.filename().string() + ": " + errnoText();
    }
    if (ok && ::rename(tmp.c_str(), file_.c_str()) != 0) {
        ok = false;
        error = "cannot replace " + file_.filename().string() + ": " + errnoText();
    }
    // The old settings file is still in place here; only the temporary one is removed.
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable; not every file system allows this.
    int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing here does not fail the save, as the new file already has its name.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
#ifdef __EMSCRIPTEN__
    // The page's files live in memory: copy them to the browser's store (the page's pre.js).
    EM_ASM({ if (Module.ssPersist) Module.ssPersist(); });
#endif
    return true;
}

// One shared store, built on first use but not opened: until open() is called, save() fails.
KeyStore& keyStore() {
    static KeyStore store;
    return store;
}

// The first usable source wins: the override variable, XDG_DATA_HOME, HOME, the password database,
// then a folder in the working directory. Nothing is created here. The override is taken as given,
// even when relative.
fs::path defaultDataDir() {
    // An unset variable and an empty one are treated alike.
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    if (auto dir = env("SNACKSHACK_DATA_DIR"); !dir.empty()) return dir;
#ifdef __EMSCRIPTEN__
    return "/data";  // the browser's persistent store, mounted by the page
#endif
    // Relative XDG paths are to be ignored.
    if (auto xdg = env("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "snackshack";
    std::string home = env("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) {
        log::write("settings: no home directory; keeping data in ./snackshack-data");
        return fs::path("snackshack-data");
    }
    return fs::path(home) / ".local" / "share" / "snackshack";
}

}  // namespace eng
