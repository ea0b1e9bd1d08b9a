// --script files.
#include <sstream>

#include "app/script.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The stream keeps its own copy of the bytes, so the temporary string may go.
    std::istringstream in{std::string(fuzzing::text(data, size))};
    std::vector<app::ScriptEvent> events;
    std::string error;
    // Points are converted only when the whole script was accepted.
    if (app::parseScript(in, events, error))
        for (auto& e : events) (void)app::referenceToScreen(e.point);
    return 0;
}
