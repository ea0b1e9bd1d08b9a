#pragma once
// Saved progress and switches: a small typed key-value store kept in "settings.json".
//
// Types: a key holds exactly one value, an int, a float or a string. Setting a key with another
// type replaces the old value. A get of a different type than the stored one returns the
// default: there is no conversion, so getInt("volume") on a float key gives the default.
//
// File: {"version":1,"ints":{..},"floats":{..},"strings":{..}}, indented, keys sorted.
// Saving writes "settings.json.tmp", fsyncs it and renames it over "settings.json", so a crash
// mid-save leaves either the old or the new file, never a truncated one. A leftover .tmp from
// such a crash is never read; the next save overwrites it.
//
// Damaged files are never deleted or overwritten. A file that cannot be read or parsed, or has
// the wrong shape (root not an object, missing or unknown version, a section that is not an
// object), is renamed to "settings.json.corrupt-<unix time>" (plus "-N" when that name is taken)
// with one log line, and the store starts empty. A file that is fine except for some entries
// (a value of the wrong type, an int out of range, a key in two sections, an unknown top-level
// field) is also kept aside under that name, since its dropped entries exist nowhere else; the
// good entries are loaded and written straight back to a clean "settings.json".
//
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace eng {

class KeyStore {
  public:
    // Loads "settings.json" in `dir` (a missing file is an empty store). Unsaved changes made
    // before the call are dropped. The directory is created on the first save.
    void open(const std::filesystem::path& dir);

    bool hasKey(const std::string& key) const;
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    void setInt(const std::string& key, int value);
    // NaN and infinities cannot be written to JSON: they are refused with a log line.
    void setFloat(const std::string& key, float value);
    // Invalid UTF-8 is stored with replacement characters (logged), as the file will hold it.
    void setString(const std::string& key, const std::string& value);

    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes the file atomically. On failure: false, one log line, the previous file untouched.
    bool save();
    // True when there are changes since the last load or successful save.
    bool dirty() const { return dirty_; }
    // The settings file path; empty before open().
    const std::filesystem::path& file() const { return file_; }

  private:
    using Value = std::variant<int, float, std::string>;
    void set(const std::string& key, Value value);
    void load();
    bool keepAside(std::filesystem::path& aside, std::string& error);
    bool writeFile(std::string& error);

    std::filesystem::path dir_, file_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    // The file on disk could not be moved aside: saving over it would lose it.
    bool pendingAside_ = false;
};

// The process's store; the engine opens it at start-up and saves it on an orderly exit.
KeyStore& keyStore();

// $SNACKSHACK_DATA_DIR if set, else $XDG_DATA_HOME/snackshack, else $HOME/.local/share/snackshack.
std::filesystem::path defaultDataDir();

}  // namespace eng
