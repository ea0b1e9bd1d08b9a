#pragma once
// Small helpers the screens share: touch switches, shuffling, dialogs, points and rectangles,
// particle bursts and short forms of the audio calls.
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/sprite.hpp"
#include "engine/ui/ui.hpp"

namespace eng {
class Object;
}

namespace game {

struct MyUtils {
    static void setTouchEnabled(eng::Object& o, bool on);
    static bool isTouchEnabled(eng::Object& o);
    static std::string getDataPath();

    // Fisher-Yates from the end, with the shared generator.
    template <class T>
    static void Shuffle(std::vector<T>& deck) {
        for (size_t i = deck.size(); i-- > 1;) {
            size_t j = nextIndex(i);
            std::swap(deck[i], deck[j]);
        }
    }
    // Uniform in [0, i], inclusive; deterministic for a seed on every standard library.
    static size_t nextIndex(size_t i);
    static void seed(uint64_t s);

    static float getDistance(float x1, float y1, float x2, float y2);
    // Rectangle with its centre at (x, y): lower edges inclusive, upper edges exclusive.
    static bool isPointInRect(eng::Rect rect, int x, int y);

    static void showDialog(eng::Object& dialog);
    static void closeDialog(eng::Object& dialog);
    static void changeDrawable(eng::Object& o, const eng::Sprite& sprite);
    static void delay(eng::Object& o, float time, std::function<void()> callback);
    // Pointer position in the local space of the object's rectangle.
    static eng::Vec2 getPoint(const eng::PointerData& data, eng::Object& o);
    static eng::Object* playParticleAt(eng::Object& templ, eng::Object& parent, float x, float y);

    static void playSound(const std::string& key);
    static void playBgm(const std::string& key);
    static void stopBgm();
    static void playBtnClick() { playSound("diff_click"); }
};

}  // namespace game
