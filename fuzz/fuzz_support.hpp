/*
 * Gives a target one scratch folder per process, writes input files below it and views the
 * fuzzer's bytes as text.
 */
#pragma once
// What every fuzz target shares: quiet logs and a private scratch folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"

namespace fuzzing {

inline std::filesystem::path scratch() {
    // Built on the first call and then reused; mkdtemp fills in the X characters in place, hence
    // the writable array.
    static std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/snackshack-fuzz-XXXXXX";
        char* made = ::mkdtemp(tmpl);
        return std::filesystem::path(made ? made : "/tmp");
    }();
    return dir;
}

inline void quiet() { eng::log::setQuiet(true); }

inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    // Truncating keeps the tail of a longer earlier input out of this one.
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// No copy is made, so the view is good only as long as data is.
inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzzing
