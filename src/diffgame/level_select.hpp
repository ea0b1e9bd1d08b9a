#pragma once
// The difference game's level select: four pages of up to 60 level buttons, the page overview
// with its locks, and the once-a-run reading of the level table. DiffEntryScript shows the
// game's entry button only when ads are enabled.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"

namespace game {

// Reads "data" into Settings::allLevel unless it is there already.
void ensureLevelTable();
// What a start of the application resets: the level chosen, the view, the table.
void resetDiffRunState();

class LevelSelectScript : public eng::Component {
  public:
    static constexpr int kPageSize = 60;
    static constexpr int kPages = 4;

    int current_level = 0;
    int unlock_index = 0;
    eng::Ref<eng::Object> bigLevelGroup;
    eng::Ref<eng::Object> smallLevelGroup;
    float lastScreenWidth = 0, lastScreenHeight = 0;
    eng::Ref<eng::Object> btn_level;
    std::vector<eng::Sprite> btn_sprits;  // finished, current, locked
    eng::Ref<eng::Object> dialog;
    eng::Color grey{108 / 255.0f, 108 / 255.0f, 108 / 255.0f, 1};

    void Awake() override;
    void Update() override;

    void onBigLevelClick(int index);
    void back();
    void closeDialog();

  private:
    void scaleWorld();
    void init();
    void initData();
    void showDialog();
    void changeToBigLevel();
    void changeToSmallLevel(int index);
    void choose(int lev);
};

class DiffEntryScript : public eng::Component {
  public:
    eng::Ref<eng::Object> btn_entry;
    eng::Ref<eng::Object> dialog;  // kept for the scene data; unused
    void Start() override;
};

// Tells the renderer what the game screen of `level` will show (its pictures, its number), to
// make while the level select runs.
void sayLevelAhead(int level);
// The same for the level select's pages (the number and the picture of every button).
void sayLevelSelectAhead(const std::vector<eng::Sprite>& buttonSprites);

// Sets an object's scale so its rectangle covers its parent's (stretched), as both difference
// screens do.
void fitToParent(eng::Object& o);

}  // namespace game
