/*
 * Checks that a log capture keeps one flattened line per message, and that trace sinks get events
 * stamped by the installed clock until they are removed.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"

namespace {

TEST(Log, CaptureRecordsOneLinePerMessageWithNewlinesFlattened) {
    eng::log::Capture capture;
    eng::log::write("first");
    eng::log::write("two\nparts");
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[1], "two parts");
    EXPECT_TRUE(capture.contains("first"));
    // count gives matching lines, not occurrences: "two parts" has two t's but counts once, so the
    // total is 2, not 3.
    EXPECT_EQ(capture.count("t"), 2u);
}

TEST(Trace, SinksSeeEventsWithTheGameClock) {
    // Static, so that the clock lambda can read it without a capture.
    static double now = 1.5;
    eng::trace::setClock([] { return now; });
    std::vector<std::string> seen;
    int id = eng::trace::addSink([&](double t, const std::string& kind, const std::string& text) {
        seen.push_back(std::to_string(static_cast<int>(t * 10)) + " " + kind + " " + text);
    });
    eng::trace::event("scene", "Main");
    eng::trace::removeSink(id);
    eng::trace::event("scene", "Other");
    eng::trace::setClock(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "15 scene Main");
}

}  // namespace
