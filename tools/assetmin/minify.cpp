/*
 * Shrinks JSON by parsing it and writing it out again, and SVG by one pass over its characters
 * without a parser. The SVG pass copies what matters into a new string and gives back the whole
 * input when a comment, CDATA section or quote is left open. A JSON failure comes back as nullopt
 * with its reason in `error`.
 */
#include "assetmin/minify.hpp"

#include "engine/resources/json_read.hpp"

namespace assetmin {

namespace {

// Does not depend on the locale, unlike std::isspace.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<std::string> minifyJson(std::string_view text, std::string& error) {
    auto doc = eng::readJson(text, error);
    if (!doc) return std::nullopt;
    try {
        return doc->dump();
    } catch (const nlohmann::json::exception& e) {  // a string that is not UTF-8
        error = e.what();
        return std::nullopt;
    }
}

std::string minifySvg(std::string_view s) {
    // A plain substring search: a match inside a comment also keeps the whole document, which
    // costs only size.
    if (s.find("<text") != s.npos || s.find("xml:space") != s.npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 4, "<!--") == 0) {
            const size_t end = s.find("-->", i + 4);
            if (end == s.npos) return std::string(s);  // not well-formed: leave it to the loader
            i = end + 3;
            continue;
        }
        // Copied whole with its markers, since a '<' or a run of spaces in there is content and
        // not markup.
        if (s.compare(i, 9, "<![CDATA[") == 0) {
            const size_t end = s.find("]]>", i + 9);
            if (end == s.npos) return std::string(s);
            out.append(s, i, end + 3 - i);
            i = end + 3;
            continue;
        }
        if (s[i] == '<') {
            // A tag: one space where there were several, none before its end.
            char quote = 0;
            for (; i < s.size(); ++i) {
                const char c = s[i];
                // Inside a quoted value spaces and '>' are kept as they are; only the same quote
                // character ends it.
                if (quote) {
                    if (c == quote) quote = 0;
                    out += c;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                    out += c;
                } else if (isSpace(c)) {
                    size_t j = i;
                    while (j < s.size() && isSpace(s[j])) ++j;
                    if (j < s.size() && s[j] != '>' && s[j] != '/' && s[j] != '?') out += ' ';
                    // Steps back by one because the loop adds one. In all, <a  b="1" /> becomes <a
                    // b="1"/>.
                    i = j - 1;
                } else {
                    out += c;
                    if (c == '>') {
                        ++i;
                        break;
                    }
                }
            }
            if (quote) return std::string(s);
            continue;
        }
        // Text between tags: dropped when it is only whitespace, kept as it is otherwise.
        size_t end = s.find('<', i);
        if (end == s.npos) end = s.size();
        bool blank = true;
        for (size_t j = i; j < end && blank; ++j) blank = isSpace(s[j]);
        if (!blank) out.append(s, i, end - i);
        i = end;
    }
    return out;
}

}  // namespace assetmin
