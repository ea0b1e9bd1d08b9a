#pragma once
// Runs the game executable headless, as outside tools do, and collects its trace.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct GameRun {
    int exitCode = -1;
    std::vector<std::string> lines;  // stdout, one trace line each
    std::string err;
    bool has(const std::string& fragment) const {
        for (auto& l : lines)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }
    // Game time of the first line containing `fragment`, or -1.
    double timeOf(const std::string& fragment) const {
        for (auto& l : lines)
            if (l.find(fragment) != std::string::npos) return std::stod(l);
        return -1;
    }
    // The first line of one kind ("scene", "sound", ...), whatever was logged before it.
    std::string first(const std::string& kind) const {
        for (auto& l : lines) {
            size_t sp = l.find(' ');
            if (sp != std::string::npos && l.compare(sp + 1, kind.size() + 1, kind + " ") == 0) return l;
        }
        return "";
    }
    size_t count(const std::string& fragment) const {
        size_t n = 0;
        for (auto& l : lines)
            if (l.find(fragment) != std::string::npos) ++n;
        return n;
    }
    std::string all() const {
        std::string s;
        for (auto& l : lines) s += l + "\n";
        return s + err;
    }
};

inline GameRun runGame(const std::string& args, const std::string& script = "", const std::string& exe = SS_GAME_EXE) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() / ("snackshack-run-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(counter++));
    std::filesystem::create_directories(dir);
    std::string cmd = exe + " " + args;
    if (!script.empty()) {
        std::ofstream(dir / "run.script") << script;
        cmd += " --script " + (dir / "run.script").string();
    }
    cmd += " 2>" + (dir / "stderr.txt").string();
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::string out;
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) r.lines.push_back(l);
    std::ifstream e(dir / "stderr.txt");
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    std::filesystem::remove_all(dir);
    return r;
}

// A script of tests/scripts by file name; empty when it cannot be read.
inline std::string readScript(const std::string& name) {
    std::ifstream in(std::string(SS_TEST_SCRIPTS) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Plays `scene` headless for `seconds` of game time with a script, in a data folder of its own.
inline GameRun runScene(const std::string& scene, double seconds, const std::string& script) {
    static int counter = 0;
    auto data = std::filesystem::temp_directory_path() /
                ("snackshack-scene-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(data);
    GameRun r = runGame("--headless --trace --scene " + scene + " --seconds " + std::to_string(seconds) +
                            " --data-dir " + data.string(),
                        script);
    std::filesystem::remove_all(data);
    return r;
}

}  // namespace testing_support
