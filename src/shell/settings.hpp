#pragma once
// The difference game's process-wide state and the ad-break state codes.
#include <vector>

namespace game {

struct LvlData;  // a level of the difference game (its own module)

struct Settings {
    static constexpr int GAME_PAUSE = 0;
    static constexpr int GAME_PASS = 1;
    static constexpr int GAME_FAIL = 2;
    static constexpr int DIFF_GAME_EXIT = 3;
    static constexpr int DIFF_GAME_SUCCESS = 4;
    static constexpr int DIFF_GAME_FAIL = 5;
    static constexpr int MAX_LEVEL = 233;

    static inline int current_level = 0;
    static inline bool showBigLevel = false;
    static inline std::vector<LvlData>* allLevel = nullptr;

    // The highest open level, from the settings store ("current_level", 0 when absent).
    static int getCurrentLevel();
    // Stores the highest open level and writes the store to disk at once.
    static void saveLevel(int lev);
};

}  // namespace game
