/*
 * Pushes made-up SDL events and checks what the platform turns them into: pointer events, key
 * presses and the quit flag. The helpers mouse(), finger() and key() only fill SDL's queue;
 * nothing is translated until pumpEvents() runs. The platform lives for the whole suite and the
 * input queue is shared too, so state is cleared before and after each test.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/render/render_fixture.hpp"
#include "engine/ui/input.hpp"

using namespace eng;

namespace {

class PlatformTest : public testing_support::RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Events already waiting, such as those from opening the platform, would otherwise mix
        // with the ones a test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        input::reset();
    }
    void TearDown() override {
        input::reset();
        // The quit flag is kept by the shared platform and would still be set in the next test.
        platform().clearQuit();
        RenderTest::TearDown();
    }
    static void mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so only the member that belongs to the event's type may be filled.
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    // SDL gives finger positions as fractions of the window, 0 to 1 with y down, not as pixels.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static void key(SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
    }
    std::vector<input::PointerEvent> pump() {
        platform().pumpEvents();
        // A copy, taken before the queue is emptied, so that a later pump() returns only newer
        // events. Key presses stay in the queue.
        auto out = input::queue().pointers;
        input::queue().pointers.clear();
        return out;
    }
};

TEST_F(PlatformTest, OpensAtTheRequestedSizeAndSetsTheScreen) {
    EXPECT_EQ(platform().width(), 1280);
    EXPECT_EQ(platform().height(), 720);
    EXPECT_EQ(screen::width(), 1280);
    EXPECT_TRUE(platform().headless());
}

TEST_F(PlatformTest, MouseBecomesPointerMinusOneWithYUp) {
    mouse(SDL_MOUSEBUTTONDOWN, 100, 20);
    mouse(SDL_MOUSEMOTION, 110, 30);
    mouse(SDL_MOUSEBUTTONUP, 110, 30);
    mouse(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT);  // not the primary button
    mouse(SDL_MOUSEBUTTONDOWN, 7, 7, SDL_TOUCH_MOUSEID);    // a finger's echo
    mouse(SDL_MOUSEMOTION, 7, 7, SDL_TOUCH_MOUSEID);
    auto got = pump();
    // Six events went in; the right button and the two touch echoes give nothing.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, input::PointerKind::Down);
    EXPECT_EQ(got[0].pointerId, -1);
    // Positions are pixel centres with y turned upwards: (100, 20) becomes (100.5, 699.5).
    EXPECT_FLOAT_EQ(got[0].position.x, 100.5f);
    EXPECT_FLOAT_EQ(got[0].position.y, 720 - 20.5f);
    EXPECT_EQ(got[1].kind, input::PointerKind::Move);
    EXPECT_EQ(got[2].kind, input::PointerKind::Up);
    EXPECT_FLOAT_EQ(got[2].position.y, 720 - 30.5f);
}

TEST_F(PlatformTest, FingersAreNumberedByOrderOfTouch) {
    finger(SDL_FINGERDOWN, 501, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 502, 0.75f, 0.0f);
    finger(SDL_FINGERMOTION, 502, 0.5f, 1.0f);
    finger(SDL_FINGERUP, 501, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 503, 0.1f, 0.1f);    // takes the freed first index
    finger(SDL_FINGERMOTION, 999, 0.1f, 0.1f);  // never went down: ignored
    auto got = pump();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].pointerId, 0);
    // 0.25 of 1280 pixels is 320. For y, the top (0) becomes 720 and the bottom (1) becomes 0.
    EXPECT_FLOAT_EQ(got[0].position.x, 320);
    EXPECT_FLOAT_EQ(got[0].position.y, 360);
    EXPECT_EQ(got[1].pointerId, 1);
    EXPECT_FLOAT_EQ(got[1].position.y, 720);
    EXPECT_EQ(got[2].pointerId, 1);
    EXPECT_EQ(got[2].kind, input::PointerKind::Move);
    EXPECT_FLOAT_EQ(got[2].position.y, 0);
    EXPECT_EQ(got[3].pointerId, 0);
    EXPECT_EQ(got[3].kind, input::PointerKind::Up);
    // Finger 503 gets index 0, free since 501 was lifted, while 502 still holds 1.
    EXPECT_EQ(got[4].pointerId, 0);
    EXPECT_EQ(got[4].kind, input::PointerKind::Down);
}

TEST_F(PlatformTest, EscapeAndBackKeysAndQuit) {
    key(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_ESCAPE, true);  // held down: once
    key(SDL_SCANCODE_AC_BACK);
    key(SDL_SCANCODE_A);
    EXPECT_FALSE(platform().quitRequested());
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    platform().pumpEvents();
    // Escape and Back count once each; the repeated Escape and the A key add nothing.
    EXPECT_EQ(input::queue().keys.size(), 2u);
    EXPECT_TRUE(platform().quitRequested());
}

}  // namespace
