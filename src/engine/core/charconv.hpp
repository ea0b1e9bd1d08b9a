#pragma once
// Floating-point text conversions. std::from_chars / std::to_chars for floats where the standard
// library has them; the web toolchain's library does not, so there they go through strtod and
// printf with the same acceptance (no leading space, '+' or hex) and round-tripping output.
#include <charconv>

#include <system_error>

#if defined(__cpp_lib_to_chars) || !defined(__EMSCRIPTEN__)
namespace eng {
template <class F>
std::from_chars_result fromChars(const char* first, const char* last, F& out) {
    return std::from_chars(first, last, out);
}
inline std::to_chars_result toChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}
}  // namespace eng
#else
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace eng {
template <class F>
std::from_chars_result fromChars(const char* first, const char* last, F& out) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (p == last || hex || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' ||
                              *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
        return {first, std::errc::invalid_argument};
    std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    F narrowed = static_cast<F>(v);
    if (errno == ERANGE || (v != 0 && narrowed == 0) ||
        (narrowed - narrowed != 0 && v - v == 0))  // finite text, infinite in F
        return {stop, std::errc::result_out_of_range};
    out = narrowed;
    return {stop, std::errc()};
}
inline std::to_chars_result toChars(char* first, char* last, float value) {
    char buf[32];
    int n = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    if (n <= 0 || n > last - first) return {last, std::errc::value_too_large};
    for (int i = 0; i < n; ++i) first[i] = buf[i];
    return {first + n, std::errc()};
}
}  // namespace eng
#endif
