// The command line: one argument per line of the input.
#include <vector>

#include "app/options.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first element stands where the program name goes, so the input's lines begin at index 1.
    std::vector<std::string> args{"snackshack"};
    std::string cur;
    for (char c : fuzzing::text(data, size)) {
        if (c == '\n') {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Text after the last newline is an argument too, even an empty one: "a\n" gives "a" and "".
    args.push_back(cur);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change from here on.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    app::Options o;
    std::string error;
    (void)app::parse(static_cast<int>(args.size()), argv.data(), o, error);
    return 0;
}
