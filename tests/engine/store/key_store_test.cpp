/*
 * Drives a `KeyStore` through real files in a scratch directory and checks what a later open reads
 * back. Most tests follow one path: write or damage `settings.json`, open the store, then compare
 * its values, its dirty flag, the captured log lines and the bytes on disk. The fixture's paths
 * are shared by the helpers, and reopening stands in for a restart. A log capture has to exist
 * before the call it judges, and is cleared where one test judges several. The last test covers
 * how the default data folder is picked from environment variables.
 */
#include "engine/store/key_store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/store/temp_dir.hpp"

namespace {
namespace fs = std::filesystem;
using eng::KeyStore;

// Directory iteration has no fixed order, so the result is sorted. `rfind(prefix, 0) == 0` tests
// only position 0, which makes it a starts-with check. The folder must exist, because this form of
// `directory_iterator` throws otherwise.
std::vector<fs::path> asideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class KeyStoreTest : public ::testing::Test {
  protected:
    // Declaration order matters: `dir` is built from `tmp` and `file` from `dir`, and members are
    // initialised top to bottom.
    test::TempDir tmp;
    fs::path dir = tmp / "data";  // not created: the first save must make it
    fs::path file = dir / "settings.json";

    // Opens a fresh store on `dir`, as the next run of the game would.
    KeyStore reopen() {
        KeyStore s;
        s.open(dir);
        return s;
    }
};

TEST_F(KeyStoreTest, AllTypesSurviveSaveAndReopen) {
    // The values sit at the edges of float: the largest, the smallest normal one, and 16777217,
    // which is 2^24 + 1 and already rounds to 16777216 in this array. The comparison is exact, so
    // text that loses even the last bit fails.
    const float floats[] = {0.1f, -3.5f, 1e-30f, FLT_MAX, -FLT_MIN, 16777217.0f, 0.0f};
    {
        KeyStore s;
        s.open(dir);
        s.setInt("min", INT_MIN);
        s.setInt("max", INT_MAX);
        s.setInt("zero", 0);
        for (size_t i = 0; i < std::size(floats); ++i)
            s.setFloat("f" + std::to_string(i), floats[i]);
        s.setString("empty", "");
        s.setString("tricky", "quote\" back\\slash\nnew line \xc3\xa9 \xf0\x9f\x8d\x94");
        s.setString("ключ", "value under a non-ASCII key");
        ASSERT_TRUE(s.save());
        EXPECT_FALSE(s.dirty());
    }
    // Starts before the reopen, so a warning while loading the tricky values would be caught.
    eng::log::Capture capture;
    KeyStore s = reopen();
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(s.getInt("min"), INT_MIN);
    EXPECT_EQ(s.getInt("max"), INT_MAX);
    // `hasKey` tells a stored 0 from an absent key, which a getter falling back to 0 could not.
    // The defaults 42.0f and "default" below do the same job for floats and for the empty string.
    EXPECT_TRUE(s.hasKey("zero"));
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(s.getFloat("f" + std::to_string(i), 42.0f), floats[i]) << i;
    EXPECT_EQ(s.getString("empty", "default"), "");
    EXPECT_EQ(s.getString("tricky"), "quote\" back\\slash\nnew line \xc3\xa9 \xf0\x9f\x8d\x94");
    EXPECT_EQ(s.getString("ключ"), "value under a non-ASCII key");
    EXPECT_FALSE(s.dirty());

    // People read this file: typed sections, and floats written short.
    auto doc = nlohmann::json::parse(test::readFile(file));
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["ints"]["max"], INT_MAX);
    EXPECT_EQ(doc["strings"]["empty"], "");
    // Widened to double, 0.1f would print as 0.10000000149011612. The trailing comma in the search
    // text rules out such longer digits.
    EXPECT_NE(test::readFile(file).find("\"f0\": 0.1,"), std::string::npos);
}

TEST_F(KeyStoreTest, GetsOfMissingKeysOrAnotherTypeReturnTheDefault) {
    KeyStore s = reopen();
    EXPECT_EQ(s.getInt("nope", 7), 7);
    EXPECT_EQ(s.getFloat("nope", 2.5f), 2.5f);
    EXPECT_EQ(s.getString("nope", "d"), "d");

    // One key is taken through int, float and string. A set with another type drops the old value,
    // so a getter of the former type falls back to its default instead of finding a stale entry.
    s.setInt("k", 3);
    EXPECT_EQ(s.getFloat("k", -1.0f), -1.0f);  // no int-to-float conversion
    EXPECT_EQ(s.getString("k", "d"), "d");
    s.setFloat("k", 3.5f);  // replaces the int
    EXPECT_EQ(s.getInt("k", -1), -1);
    EXPECT_EQ(s.getFloat("k"), 3.5f);
    s.setString("k", "3");
    EXPECT_EQ(s.getFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(s.getInt("k", -1), -1);
    ASSERT_TRUE(s.save());

    // One typed value per key on disk too.
    KeyStore again = reopen();
    EXPECT_EQ(again.getString("k"), "3");
    EXPECT_EQ(again.getInt("k", -1), -1);
    auto doc = nlohmann::json::parse(test::readFile(file));
    EXPECT_FALSE(doc["ints"].contains("k"));
    EXPECT_FALSE(doc["floats"].contains("k"));
}

TEST_F(KeyStoreTest, DeletesPersistAndDirtyTracksRealChanges) {
    KeyStore s = reopen();
    EXPECT_FALSE(s.dirty());
    s.setInt("a", 1);
    s.setString("b", "x");
    s.setFloat("c", 1.0f);
    EXPECT_TRUE(s.dirty());
    ASSERT_TRUE(s.save());

    // Dirty follows content, not calls: setting 1 over 1 or deleting an absent key leaves nothing
    // to write.
    s.setInt("a", 1);  // same value
    s.deleteKey("missing");
    EXPECT_FALSE(s.dirty());

    s.deleteKey("a");
    EXPECT_TRUE(s.dirty());
    EXPECT_FALSE(s.hasKey("a"));
    ASSERT_TRUE(s.save());
    KeyStore after = reopen();
    EXPECT_FALSE(after.hasKey("a"));
    EXPECT_EQ(after.getString("b"), "x");

    after.deleteAll();
    EXPECT_TRUE(after.dirty());
    EXPECT_FALSE(after.hasKey("b"));
    ASSERT_TRUE(after.save());
    KeyStore empty = reopen();
    EXPECT_FALSE(empty.hasKey("b"));
    EXPECT_FALSE(empty.hasKey("c"));
}

TEST_F(KeyStoreTest, ValuesJsonCannotHoldAreRefusedOrRepairedWithALogLine) {
    KeyStore s = reopen();
    s.setFloat("f", 1.0f);
    eng::log::Capture capture;
    // Both calls are refused with one line each, and the earlier 1.0 stays in place. A refused set
    // doesn't clear the key.
    s.setFloat("f", std::nanf(""));
    s.setFloat("f", INFINITY);
    EXPECT_EQ(capture.count("not finite"), 2u);
    EXPECT_EQ(s.getFloat("f"), 1.0f);

    capture.clear();
    // The byte ff can't occur in UTF-8. It is swapped for U+FFFD (ef bf bd) at set time, so memory
    // and file agree before any save.
    s.setString("s", "ok\xff!");
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(s.getString("s"), "ok\xef\xbf\xbd!");  // what the file will hold
    // Keys are refused where values are repaired. Here c3 opens a two-byte sequence whose second
    // byte is missing.
    s.setInt("bad\xc3", 1);
    EXPECT_EQ(capture.lines().size(), 2u);
    EXPECT_FALSE(s.hasKey("bad\xc3"));

    ASSERT_TRUE(s.save());
    EXPECT_EQ(reopen().getString("s"), "ok\xef\xbf\xbd!");
}

// Without an open there is no folder to write to, so save has to report failure.
TEST_F(KeyStoreTest, SaveBeforeOpenFailsWithALogLine) {
    KeyStore s;
    s.setInt("a", 1);
    eng::log::Capture capture;
    EXPECT_FALSE(s.save());
    EXPECT_EQ(capture.lines().size(), 1u);
}

// Each way of making the write fail must leave what was on disk exactly as it was.
TEST_F(KeyStoreTest, FailedSaveReturnsFalseAndLeavesTheOldFileIntact) {
    struct Case {
        const char* what;
        // Runs after a good save of level 3, and breaks the folder for the save of level 4.
        void (*sabotage)(const fs::path& dir);
        fs::path (*guarded)(const fs::path& dir);  // what must survive unchanged
    };
    const Case cases[] = {
        {"temp name taken by a directory",
         [](const fs::path& d) { test::writeFile(d / "settings.json.tmp" / "x", "keep"); },
         [](const fs::path& d) { return d / "settings.json"; }},
        {"target replaced by a directory",
         [](const fs::path& d) {
             // The file has to go first, since `writeFile` then creates a directory of the same
             // name. The entry inside keeps that directory from being empty.
             fs::remove(d / "settings.json");
             test::writeFile(d / "settings.json" / "inside", "keep");
         },
         [](const fs::path& d) { return d / "settings.json" / "inside"; }},
        {"directory path is a file",
         [](const fs::path& d) {
             fs::remove_all(d);
             test::writeFile(d, "a file where the data folder should be");
         },
         [](const fs::path& d) { return d; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case may have left a file or a directory at this path; `remove_all` handles
        // both, and the next save creates the folder again.
        fs::remove_all(dir);
        KeyStore s = reopen();
        s.setInt("level", 3);
        ASSERT_TRUE(s.save());
        s.setInt("level", 4);
        c.sabotage(dir);
        // Read after the sabotage, because in two of the cases the guarded file is made by it.
        std::string before = test::readFile(c.guarded(dir));

        eng::log::Capture capture;
        EXPECT_FALSE(s.save());
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count("settings"), 1u);
        EXPECT_EQ(test::readFile(c.guarded(dir)), before);
        // A failed save keeps both the new value and the dirty flag, so a later save can try
        // again.
        EXPECT_TRUE(s.dirty());
        EXPECT_EQ(s.getInt("level"), 4);
    }
}

TEST_F(KeyStoreTest, FailedSaveInAReadOnlyDirectoryKeepsTheOldFile) {
    KeyStore s = reopen();
    s.setInt("level", 3);
    ASSERT_TRUE(s.save());
    std::string before = test::readFile(file);
    // Read and exec still let files be opened by name, but none can be created or renamed in the
    // folder. The mode of `settings.json` is untouched, so a save that fell back to writing it in
    // place would succeed and fail this test.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(dir.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced (root)";

    s.setInt("level", 4);
    eng::log::Capture capture;
    EXPECT_FALSE(s.save());
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_TRUE(s.dirty());
}

// The open can't rename the broken file, so the store must remember that it is still there. Until
// the move works, each save here is refused rather than destroying the only copy.
TEST_F(KeyStoreTest, CorruptFileThatCannotBeMovedAsideIsNeverSavedOver) {
    test::writeFile(file, "{broken");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(dir.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced (root)";

    eng::log::Capture capture;
    KeyStore s = reopen();
    EXPECT_EQ(capture.lines().size(), 1u);
    s.setInt("a", 1);
    EXPECT_FALSE(s.save());
    EXPECT_EQ(test::readFile(file), "{broken");

    // Once the folder is writable again the old file goes aside first.
    fs::permissions(dir, fs::perms::owner_all);
    // The same store object retries the move inside save; no second open is needed.
    EXPECT_TRUE(s.save());
    auto aside = asideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(aside[0]), "{broken");
    EXPECT_EQ(reopen().getInt("a"), 1);
}

TEST_F(KeyStoreTest, LeftoverTempFileFromACrashIsIgnoredAndReplaced) {
    {
        KeyStore s = reopen();
        s.setInt("coins", 12);
        ASSERT_TRUE(s.save());
    }
    test::writeFile(dir / "settings.json.tmp", "{\"version\":1,\"ints\":{\"coi");
    // Stays active to the end of the test, so the closing check covers the later opens and the
    // save too.
    eng::log::Capture capture;
    KeyStore s = reopen();
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(s.getInt("coins"), 12);
    s.setInt("coins", 13);
    ASSERT_TRUE(s.save());
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
    EXPECT_EQ(reopen().getInt("coins"), 13);

    // A crash before the first rename: only the temp file exists. It is never promoted.
    fs::remove(file);
    // This leftover is complete, valid JSON, unlike the one above. The store ignores it because of
    // its name, not because parsing fails.
    test::writeFile(dir / "settings.json.tmp", "{\"version\":1,\"ints\":{\"coins\":99}}");
    KeyStore fresh = reopen();
    EXPECT_FALSE(fresh.hasKey("coins"));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(KeyStoreTest, UnreadableFileIsKeptAsideByteForByteAndTheStoreStartsEmpty) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated JSON", "{\"version\":1,\"ints\":{\"level\":3"},
        {"not an object", "[1,2,3]"},
        {"a bare string", "\"level\""},
        {"empty file", ""},
        {"binary garbage", std::string("\x89\x00\xff\x01{\x1b\xfe", 7)},
        {"no version", "{\"ints\":{\"level\":3}}"},
        {"version of the wrong type", "{\"version\":\"1\",\"ints\":{\"level\":3}}"},
        {"newer version", "{\"version\":2,\"ints\":{\"level\":3}}"},
        {"section of the wrong type", "{\"version\":1,\"ints\":[3]}"},
        {"section of the wrong type after a good one",
         "{\"version\":1,\"ints\":{\"level\":3},\"strings\":\"x\"}"},
        // Printing such a value for the log once overflowed the stack at every start.
        {"a version nested 70000 deep",
         "{\"version\":" + std::string(70000, '[') + std::string(70000, ']') + "}"},
        {"a version too long for one log line",
         "{\"version\":\"" + std::string(100000, 'x') + "\",\"ints\":{\"level\":3}}"},
        {"a valid file past the size limit",
         "{\"version\":1,\"ints\":{\"level\":3}}" + std::string(1 << 20, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Also clears the previous case's aside file, which the count of one below relies on.
        fs::remove_all(dir);
        test::writeFile(file, c.bytes);

        eng::log::Capture capture;
        KeyStore s = reopen();
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_NE(capture.lines()[0].find(file.string()), std::string::npos);
        // Bounds the line even for the 100000-character version, so the offending value can't be
        // logged in full.
        EXPECT_LT(capture.lines()[0].size(), 400u);
        auto aside = asideFiles(dir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(capture.lines()[0].find(aside[0].filename().string()), std::string::npos);
        EXPECT_EQ(test::readFile(aside[0]), c.bytes);
        EXPECT_FALSE(fs::exists(file));
        // Loading is all or nothing at this level: where `ints` is valid but `strings` is not,
        // level 3 must not leak into the store.
        EXPECT_FALSE(s.hasKey("level"));
        EXPECT_FALSE(s.dirty());

        s.setInt("fresh", 1);
        ASSERT_TRUE(s.save());
        capture.clear();
        EXPECT_EQ(reopen().getInt("fresh"), 1);
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_EQ(test::readFile(aside[0]), c.bytes);
    }
}

// The move works on whatever holds the name, and a directory takes its contents along.
TEST_F(KeyStoreTest, DirectoryInPlaceOfTheFileIsKeptAsideToo) {
    test::writeFile(file / "inside", "keep");
    eng::log::Capture capture;
    KeyStore s = reopen();
    EXPECT_EQ(capture.lines().size(), 1u);
    auto aside = asideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(aside[0] / "inside"), "keep");
    s.setInt("a", 1);
    EXPECT_TRUE(s.save());
}

TEST_F(KeyStoreTest, BadEntriesAreDroppedButTheGoodOnesKeptAndTheOriginalSaved) {
    // 9999999999 exceeds INT_MAX (2147483647) and 1e300 exceeds FLT_MAX (about 3.4e38). A whole
    // number is accepted as a float, so 2 loads as 2.0, but 2.5 is not cut down to an int.
    const std::string original = R"({
  "version": 1,
  "ints": {"level": 3, "half": 2.5, "huge": 9999999999, "word": "x", "neg": -4},
  "floats": {"speed": 1.5, "whole": 2, "text": "fast", "overflow": 1e300},
  "strings": {"name": "Pip", "number": 5, "level": "dup"},
  "extra": true
})";
    test::writeFile(file, original);
    eng::log::Capture capture;
    KeyStore s = reopen();

    ASSERT_EQ(capture.lines().size(), 1u);
    // Three ints (half, huge, word), two floats (text, overflow), two strings (number and the
    // second level) and the unknown section `extra` make 8.
    EXPECT_TRUE(capture.contains("dropped 8"));
    auto aside = asideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(aside[0]), original);

    EXPECT_EQ(s.getInt("level"), 3);  // the int came first; the string duplicate was dropped
    EXPECT_EQ(s.getInt("neg"), -4);
    EXPECT_EQ(s.getFloat("speed"), 1.5f);
    EXPECT_EQ(s.getFloat("whole"), 2.0f);
    EXPECT_EQ(s.getString("name"), "Pip");
    for (const char* gone : {"half", "huge", "word", "text", "overflow", "number"})
        EXPECT_FALSE(s.hasKey(gone)) << gone;

    // The good entries were written straight back, so a crash now loses nothing.
    EXPECT_FALSE(s.dirty());
    capture.clear();
    KeyStore again = reopen();
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(again.getString("name"), "Pip");
    // The rewritten file loads without complaint, so the second open moves nothing aside.
    EXPECT_EQ(asideFiles(dir).size(), 1u);
}

TEST_F(KeyStoreTest, KeptAsideFilesAreNeverOverwritten) {
    fs::create_directories(dir);
    // Occupy every name the next few seconds could produce.
    long now = static_cast<long>(std::time(nullptr));
    // From now - 1 to now + 5 inclusive is seven names, hence the 7 below. Both bad files need a
    // name outside this set, and they usually fall in the same second, so they must avoid each
    // other as well.
    for (long t = now - 1; t <= now + 5; ++t)
        test::writeFile(dir / ("settings.json.corrupt-" + std::to_string(t)), "older");

    eng::log::Capture capture;
    for (const char* bad : {"first bad", "second bad"}) {
        test::writeFile(file, bad);
        reopen();
    }
    std::vector<std::string> contents;
    for (auto& p : asideFiles(dir)) contents.push_back(test::readFile(p));
    EXPECT_EQ(std::count(contents.begin(), contents.end(), "older"), 7);
    EXPECT_EQ(std::count(contents.begin(), contents.end(), "first bad"), 1);
    EXPECT_EQ(std::count(contents.begin(), contents.end(), "second bad"), 1);
}

TEST(DefaultDataDir, FollowsTheEnvironmentInOrder) {
    struct Case {
        // An optional keeps unset apart from set but empty. The cases expect both to fall through
        // to the next variable.
        std::optional<std::string> own, xdg, home;
        fs::path expected;
    };
    // The first variable is used as it stands, while the other two get a subfolder appended. A
    // relative XDG path is skipped in favour of HOME.
    const Case cases[] = {
        {"/games/data", "/xdg", "/home/kid", "/games/data"},
        {std::nullopt, "/xdg", "/home/kid", "/xdg/snackshack"},
        {"", "/xdg", "/home/kid", "/xdg/snackshack"},
        {std::nullopt, std::nullopt, "/home/kid", "/home/kid/.local/share/snackshack"},
        {std::nullopt, "", "/home/kid", "/home/kid/.local/share/snackshack"},
        {std::nullopt, "relative/xdg", "/home/kid", "/home/kid/.local/share/snackshack"},
    };
    const char* names[] = {"SNACKSHACK_DATA_DIR", "XDG_DATA_HOME", "HOME"};
    // Copies the text, since the pointer from `getenv` may not survive a later `setenv`.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    auto apply = [&](const std::optional<std::string>* values) {
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                ::setenv(names[i], values[i]->c_str(), 1);
            else
                ::unsetenv(names[i]);
        }
    };
    for (const auto& c : cases) {
        // Must keep the order of `names`, as `apply` pairs them by index.
        const std::optional<std::string> values[] = {c.own, c.xdg, c.home};
        apply(values);
        EXPECT_EQ(eng::defaultDataDir(), c.expected) << c.expected;
    }
    // Puts the environment back for later tests in this process. The loop uses EXPECT, which
    // doesn't return early, so a mismatch still reaches this line.
    apply(saved);
}

}  // namespace
