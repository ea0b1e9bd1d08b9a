/*
 * Parses JSON behind a depth check, and turns parser errors and values into short ASCII for logs.
 * readJson scans the raw text with tooDeep before the parser builds anything, because the parsed
 * value nests as deep as its brackets do.
 */
#include "engine/resources/json_read.hpp"

namespace eng {

namespace {

// Depth of [ and { outside strings; stops counting once past the bound.
bool tooDeep(std::string_view text, bool comments) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString && comments && c == '/' && i + 1 < text.size()) {
            if (text[i + 1] == '/') {
                // Leaves i on the line break, which the loop's ++i then steps over. A comment
                // running to the end of the text holds no more brackets, so the scan is done.
                i = text.find('\n', i);
                if (i == text.npos) return false;
                continue;
            }
            if (text[i + 1] == '*') {
                i = text.find("*/", i + 2);
                if (i == text.npos) return false;
                ++i;
                continue;
            }
        }
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    return out;
}

}  // namespace

std::optional<nlohmann::json> readJson(std::string_view text, std::string& error, bool comments) {
    if (tooDeep(text, comments)) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text, nullptr, true, comments);
    } catch (const nlohmann::json::exception& e) {
        std::string what = e.what();
        if (auto end = what.find("] "); what.rfind("[json.", 0) == 0 && end != what.npos)
            what.erase(0, end + 2);
        error = printable(what.size() > 200 ? what.substr(0, 200) + "..." : what);
        return std::nullopt;
    }
}

std::string shortJson(const nlohmann::json& value, size_t max) {
    std::string text = value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    // With max 60, a dump of 75 characters keeps 57 and gains "...", 60 in all.
    if (text.size() > max) text = text.substr(0, max > 3 ? max - 3 : 0) + "...";
    return printable(text);
}

}  // namespace eng
