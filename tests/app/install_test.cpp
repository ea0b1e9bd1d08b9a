// The game installed the two ways a player gets it (an install prefix, the Debian package),
// moved elsewhere and started from another folder: it finds its data beside itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/game_run.hpp"
#include "engine/resources/json_read.hpp"

namespace fs = std::filesystem;

namespace {

// Each test works in its own folder under the temp directory, named by process id and test name,
// so parallel runs do not collide.
class InstallTest : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("snackshack-install-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a folder left by a run that died before TearDown may still be
        // there; it is emptied first.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // Returns the raw std::system status, where 0 means success. The redirect is appended to the
    // text, so in a pipeline it applies to the last command only, and each call overwrites
    // log.txt.
    int sh(const std::string& cmd) { return std::system((cmd + " >" + (root / "log.txt").string() + " 2>&1").c_str()); }

    // What an installed tree must hold, and how it must run once moved.
    void expectPlayable(const fs::path& prefix) {
        for (const char* f : {"bin/snackshack", "share/applications/snackshack.desktop",
                              "share/icons/hicolor/scalable/apps/snackshack.svg",
                              "share/snackshack/assets/build.json", "share/snackshack/sounds/AudioClip/bgm.ogg"})
            EXPECT_TRUE(fs::exists(prefix / f)) << f;
        size_t wavs = 0;
        // The comparison adds 1 for a .wav file and 0 otherwise.
        for (auto& e : fs::recursive_directory_iterator(prefix)) wavs += e.path().extension() == ".wav";
        EXPECT_EQ(wavs, 0u) << "the clips go in encoded";
        // and the data files minified, each the same document as in the source tree.
        for (const char* f : {"scenes/Main.json", "Sprite/bg_menu.svg"}) {
            const fs::path installed = prefix / "share/snackshack/assets" / f, source = fs::path(SS_ASSETS_DIR) / f;
            // Strictly smaller: a file copied over unchanged would have equal size and fail.
            EXPECT_LT(fs::file_size(installed), fs::file_size(source)) << f;
        }
        std::string error;
        auto slurp = [](const fs::path& p) {
            std::ifstream in(p);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        // Parsed values are compared, not text, so the whitespace dropped by minifying does not
        // count as a difference.
        EXPECT_EQ(eng::readJson(slurp(prefix / "share/snackshack/assets/scenes/Main.json"), error),
                  eng::readJson(slurp(fs::path(SS_ASSETS_DIR) / "scenes/Main.json"), error));

        const fs::path moved = root / "elsewhere";
        // After the rename nothing exists at the install path, so a run that still relied on that
        // absolute path would not find its files.
        fs::rename(prefix, moved);
        // runGame puts its arguments after this text and hands it to a shell, so the "cd /" takes
        // effect first and paths relative to the working directory cannot help the game.
        const std::string exe = "cd / && " + (moved / "bin/snackshack").string();
        auto run = testing_support::runGame(
            "--headless --seconds 4 --trace --data-dir " + (root / "data").string(), "", exe);
        EXPECT_EQ(run.exitCode, 0) << run.all();
        EXPECT_EQ(run.err.find("resource not found"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("not a WAV or Ogg"), std::string::npos) << run.err;
        EXPECT_EQ(run.first("scene"), "0.000 scene Loading") << run.all();
        EXPECT_TRUE(run.has(" loop bgm")) << run.all();

        // The data it read is the moved tree's, not the build tree's: change it and it shows.
        const fs::path share = moved / "share/snackshack";
        {
            std::ifstream in(share / "assets/build.json");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const size_t at = text.find("\"Loading\",");
            ASSERT_NE(at, std::string::npos);
            // The comma goes with the name so the list stays valid JSON. With "Loading" out, the
            // next scene moves to the front, and the second run must open with "Main" at 0.000.
            text.erase(at, std::string("\"Loading\",").size());
            // The temporary stream closes at the end of the statement, so the new text is on disk
            // before the game starts again.
            std::ofstream(share / "assets/build.json") << text;
        }
        fs::remove(share / "sounds/AudioClip/bgm.ogg");
        run = testing_support::runGame("--headless --seconds 4 --trace --data-dir " + (root / "data").string(), "", exe);
        EXPECT_EQ(run.first("scene"), "0.000 scene Main") << run.all();
        // With the clip deleted, the error output must mention it; silence would mean the sound
        // came from another folder.
        EXPECT_NE(run.err.find("bgm"), std::string::npos) << run.err;
    }

    fs::path root;
};

TEST_F(InstallTest, APrefixInstallRunsFromAnywhere) {
    const fs::path prefix = root / "prefix";
    // Installs from the existing build tree, with --prefix replacing the configured destination so
    // that nothing is written outside the test folder.
    ASSERT_EQ(sh(std::string(SS_CMAKE_COMMAND) + " --install " + SS_BINARY_DIR + " --prefix " + prefix.string()), 0);
    expectPlayable(prefix);
}

TEST_F(InstallTest, TheDebianPackageUnpackedRunsFromAnywhere) {
    // Not every machine has the Debian tools, so their absence skips the test instead of failing
    // it.
    if (std::system("command -v dpkg-deb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dpkg-deb";
    const fs::path out = root / "package";
    ASSERT_EQ(sh(std::string(SS_CPACK_COMMAND) + " -G DEB --config " + SS_BINARY_DIR + "/CPackConfig.cmake -B " +
                 out.string()),
              0);
    // Stays empty when packaging produced no .deb, which the assertion after the loop catches
    // before the path reaches a command.
    fs::path deb;
    for (auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty());
    const fs::path unpacked = root / "unpacked";
    // -x only extracts the files: no root rights are needed and the system's package database is
    // untouched.
    ASSERT_EQ(sh("dpkg-deb -x " + deb.string() + " " + unpacked.string()), 0);
    // Depends names what the game links, so a fresh machine pulls it in.
    ASSERT_EQ(sh("dpkg-deb -f " + deb.string() + " Depends | grep -q libsdl2-mixer"), 0);
    // The package lays its files out under usr, so that folder plays the part of the install
    // prefix.
    expectPlayable(unpacked / "usr");
}

}  // namespace
