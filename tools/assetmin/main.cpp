// assetmin: the assets folder as the game is installed with it, JSON and SVG minified.
//
//   assetmin --in DIR --out DIR [--stamp FILE]
//
// Mirrors IN into OUT: *.json compact, *.svg without comments and indentation, anything else
// copied. A file that does not read as JSON goes in unchanged, with a line saying so. Files are
// rewritten only when their content changes, and OUT loses what IN no longer has. The stamp is
// touched only when every file was written. Exit code 1 if a file failed, 2 on bad usage.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "assetmin/minify.hpp"

namespace {

namespace fs = std::filesystem;

bool readFile(const fs::path& p, std::string& text) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeIfChanged(const fs::path& p, const std::string& text) {
    std::string old;
    if (fs::exists(p) && readFile(p, old) && old == text) return true;
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    const fs::path part = p.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    fs::rename(part, p, ec);
    return !ec;
}

int usage(const char* why) {
    std::fprintf(stderr, "assetmin: %s\nusage: assetmin --in DIR --out DIR [--stamp FILE]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path in, out, stamp;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage(("missing value after " + a).c_str());
        if (a == "--in")
            in = argv[++i];
        else if (a == "--out")
            out = argv[++i];
        else if (a == "--stamp")
            stamp = argv[++i];
        else
            return usage(("unknown argument " + a).c_str());
    }
    if (in.empty() || out.empty()) return usage("--in and --out are required");
    std::error_code ec;
    if (!fs::is_directory(in, ec)) return usage(("no folder " + in.string()).c_str());
    int failed = 0;
    size_t before = 0, after = 0;
    std::set<fs::path> wanted;
    for (auto it = fs::recursive_directory_iterator(in, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path rel = fs::relative(it->path(), in);
        wanted.insert(rel);
        std::string text;
        if (!readFile(it->path(), text)) {
            std::fprintf(stderr, "assetmin: %s: cannot read\n", it->path().string().c_str());
            ++failed;
            continue;
        }
        before += text.size();
        const auto ext = it->path().extension();
        if (ext == ".json") {
            std::string error;
            if (auto small = assetmin::minifyJson(text, error))
                text = std::move(*small);
            else
                std::fprintf(stderr, "assetmin: %s: kept as it is (%s)\n", it->path().string().c_str(), error.c_str());
        } else if (ext == ".svg") {
            text = assetmin::minifySvg(text);
        }
        after += text.size();
        if (!writeIfChanged(out / rel, text)) {
            std::fprintf(stderr, "assetmin: %s: cannot write\n", (out / rel).string().c_str());
            ++failed;
        }
    }
    if (ec) {
        std::fprintf(stderr, "assetmin: %s: %s\n", in.string().c_str(), ec.message().c_str());
        return 1;
    }
    std::error_code walk;
    std::set<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(out, walk); !walk && it != fs::recursive_directory_iterator();
         it.increment(walk))
        if (it->is_regular_file() && !wanted.count(fs::relative(it->path(), out))) stale.insert(it->path());
    for (const auto& p : stale) fs::remove(p, walk);
    std::printf("assetmin: %zu bytes -> %zu\n", before, after);
    if (failed) return 1;
    if (!stamp.empty()) std::ofstream(stamp) << std::time(nullptr) << "\n";
    return 0;
}
