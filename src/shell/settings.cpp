/*
 * Reads and writes the stored "current_level" key, apart from the static member of that name.
 */
#include "shell/settings.hpp"

#include "engine/store/key_store.hpp"

namespace game {

int Settings::getCurrentLevel() { return eng::keyStore().getInt("current_level", 0); }

void Settings::saveLevel(int lev) {
    eng::keyStore().setInt("current_level", lev);
    eng::keyStore().save();
}

}  // namespace game
