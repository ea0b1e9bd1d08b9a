/*
 * Runs the level select of the difference game: it shows either the overview of pages or one page
 * of level buttons, and opens the game scene for the level chosen. The level table is owned by a
 * static in this code, while Settings::allLevel is the raw pointer through which it is read, so
 * the two are set and cleared together. Awake fits the screen, picks the view from the player's
 * progress, then tells the renderer which pictures and numbers are coming. Levels are counted from
 * zero here and shown to the player plus one.
 */
#include "diffgame/level_select.hpp"

#include <algorithm>
#include <memory>

#include "ads/ad_manager.hpp"
#include "diffgame/lvl_data.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"
#include "engine/render/ahead.hpp"
#include "engine/resources/resources.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "shell/my_utils.hpp"
#include "shell/settings.hpp"

namespace game {

using namespace eng;

namespace {
// The owner sits in a function-local static, which is built at the first call, and is returned by
// reference so that callers can fill or empty it.
std::unique_ptr<std::vector<LvlData>>& tableStore() {
    static std::unique_ptr<std::vector<LvlData>> t;
    return t;
}

// Where the two screens show what their code sets (paths in their files), for the renderer to
// make before they show.
constexpr const char* kButtonTemplate = "Canvas/select/btn_level";
constexpr const char* kButtonPage = "Canvas/select/small";
constexpr const char* kLeftPicture = "Canvas/game/leftImage";
constexpr const char* kRightPicture = "Canvas/game/rightImage";
constexpr const char* kLevelNumber = "Canvas/game/level/level_text";

// These labels run from "1" to MAX_LEVEL and must stay the same texts that changeToSmallLevel
// writes on the buttons.
std::vector<std::string> levelNumbers() {
    std::vector<std::string> out;
    for (int i = 1; i <= Settings::MAX_LEVEL; ++i) out.push_back(std::to_string(i));
    return out;
}

// Both screens scale themselves to the canvas, and a page of the grid can be any page.
const bool kSaidAhead = [] {
    // The lambda runs once, when this constant is initialised. It passes no button sprites,
    // because those belong to the scene; sayLevelSelectAhead passes them once the component has
    // them.
    render::ahead::fitsParent("LevelSelectScript");
    render::ahead::fitsParent("DiffGameScript");
    render::ahead::copies("LevelSelect", kButtonTemplate, kButtonPage, levelNumbers(), {});
    return true;
}();
}  // namespace

namespace {
// The level last said ahead, of which table.
int g_saidLevel = -1;
const std::vector<LvlData>* g_saidOf = nullptr;
// The level and the table must both match. The initial -1 is no valid index, so it cannot hide the
// first real level.
bool levelSaid(int level) { return level == g_saidLevel && Settings::allLevel == g_saidOf; }
}  // namespace

void sayLevelAhead(int level) {
    ensureLevelTable();
    // Said already: only read again (a level select opening or a game screen's way on).
    if (levelSaid(level)) {
        render::ahead::soon("DiffGame");
        return;
    }
    // This check protects the indexing below and comes before the level is recorded, so an
    // unplayable level is not remembered as said and a later call tests it again.
    if (!levelPlayable(Settings::allLevel, level, 9)) return;
    g_saidLevel = level;
    g_saidOf = Settings::allLevel;
    std::vector<std::string> patches;
    for (const std::string& name : (*Settings::allLevel)[static_cast<size_t>(level)].filenames)
        patches.push_back("Sprite/diff/target/" + name);
    // Full pictures are numbered from 201: level 0 uses lvl201 and is shown as "1", level 59 uses
    // lvl260 and is shown as "60".
    const std::string full = "Sprite/diff/target/full/lvl" + std::to_string(level + 201);
    render::ahead::sprites("DiffGame", kLeftPicture, {full});
    render::ahead::sprites("DiffGame", kRightPicture, {full});
    render::ahead::sprites("DiffGame", kRightPicture, std::move(patches), true);
    render::ahead::texts("DiffGame", kLevelNumber, {std::to_string(level + 1)});
}

void sayLevelSelectAhead(const std::vector<Sprite>& buttonSprites) {
    static std::vector<std::string> said;
    std::vector<std::string> sprites;
    for (const Sprite& b : buttonSprites)
        if (b) sprites.push_back(b.name());
    // Opening the screen again with the same sprites announces nothing new. An empty list equals
    // the initial value and also ends here.
    if (sprites == said) return;
    // The copy is taken before the move below, which would otherwise leave nothing reliable to
    // compare with next time.
    said = sprites;
    render::ahead::copies("LevelSelect", kButtonTemplate, kButtonPage, levelNumbers(), std::move(sprites));
}

void ensureLevelTable() {
    if (Settings::allLevel) return;
    auto text = res::text("data");
    // Settings::allLevel is still null at this point, so the next call tries the reading again.
    if (!text) return;  // the resources have said why
    LevelTable t = readLevels(*text);
    // A fault in the text is logged but does not discard the levels read before it. The shorter
    // table is still published, and levelPlayable turns down the indices past its end.
    if (!t.error.empty())
        log::write("level data: " + t.error + " (" + std::to_string(t.levels.size()) +
                   " levels read)");
    tableStore() = std::make_unique<std::vector<LvlData>>(std::move(t.levels));
    Settings::allLevel = tableStore().get();
}

void resetDiffRunState() {
    Settings::current_level = 0;
    Settings::showBigLevel = false;
    // The pointer is cleared before the vector is freed, so Settings::allLevel does not point at a
    // destroyed table.
    Settings::allLevel = nullptr;
    tableStore().reset();
}

void fitToParent(Object& o) {
    auto* rt = o.getComponent<RectTransform>();
    if (!rt) return;
    Rect own = rt->rect();
    Rect parent = rt->parentRect();
    // An empty rectangle would give a division by zero or a zero scale, so the object keeps the
    // scale it has.
    if (own.width <= 0 || own.height <= 0 || parent.width <= 0 || parent.height <= 0) return;
    // Each axis gets its own ratio: a 1000 by 500 object in a 1500 by 1000 parent is scaled by 1.5
    // and 2.
    o.transform().setLocalScale({parent.width / own.width, parent.height / own.height, 1});
}

namespace {
// On a level's button: the press says the level ahead, so its game screen is made while the
// finger is still down (the click that opens it comes on the release).
class LevelPress : public Component, public PointerHandler {
  public:
    int level = 0;
    // Down is the one event accepted, which is why onPointer does not look at the type.
    bool handles(PointerEventType type) const override { return type == PointerEventType::Down; }
    void onPointer(PointerEventType, const PointerData&) override {
        // The level said at the opening (the newest) is on its way already.
        if (!levelSaid(level)) sayLevelAhead(level);
    }
};
}  // namespace

// ------------------------------------------------------------------------- LevelSelectScript

void LevelSelectScript::Awake() {
    // The order matters: init reads current_level, which initData then uses to announce the newest
    // level.
    scaleWorld();
    init();
    initData();
}

void LevelSelectScript::Update() {
    // Both sides are converted from int in the same way, so they differ only after a real size
    // change and the layout is not redone on every frame.
    if (lastScreenWidth != static_cast<float>(screen::width()) ||
        lastScreenHeight != static_cast<float>(screen::height()))
        scaleWorld();
}

// The canvas already maps the screen to canvas units, so "the screen" is the canvas's rectangle.
void LevelSelectScript::scaleWorld() {
    lastScreenWidth = static_cast<float>(screen::width());
    lastScreenHeight = static_cast<float>(screen::height());
    // The canvases are laid out first because fitToParent works from the rectangles as they stand.
    ui::layoutCanvases();
    fitToParent(object());
}

void LevelSelectScript::init() {
    if (AdManager* ads = AdManager::instance) {
        ads->setBannerVisibility(true);
        ads->setBannerBottom(true);
    }
    current_level = Settings::getCurrentLevel();
    // Integer division gives the page of the newest level: 59 is on page 0 and 60 on page 1. The
    // clamp matters once the last page is finished, as 240 / 60 gives 4 and is held at 3.
    unlock_index = std::clamp(current_level / kPageSize, 0, kPages - 1);
    if (Object* big = bigLevelGroup.get())
        for (int i = 0; i <= unlock_index; ++i)
            if (Object* lock = big->find("BigLevel" + std::to_string(i) + "/lock"))
                lock->setActive(false);
    // The view is kept in Settings rather than in the component, so a newly created level select
    // can open on the view last used.
    if (Settings::showBigLevel)
        changeToBigLevel();
    else
        changeToSmallLevel(unlock_index);
}

// Naming kSaidAhead below counts as a use of a constant that exists only for what its initialiser
// does.
void LevelSelectScript::initData() {
    ensureLevelTable();
    (void)kSaidAhead;
    // The level a child most likely picks next is the newest one.
    sayLevelAhead(current_level);
    sayLevelSelectAhead(btn_sprits);
}

void LevelSelectScript::showDialog() {
    if (Object* d = dialog.get()) MyUtils::showDialog(*d);
}

void LevelSelectScript::closeDialog() {
    MyUtils::playBtnClick();
    if (Object* d = dialog.get()) MyUtils::closeDialog(*d);
}

// Leaving a page destroys its buttons, because changeToSmallLevel creates a new set on every
// visit.
void LevelSelectScript::changeToBigLevel() {
    Settings::showBigLevel = true;
    if (Object* big = bigLevelGroup.get()) big->setActive(true);
    if (Object* small = smallLevelGroup.get()) {
        small->setActive(false);
        for (size_t i = 0; i < small->childCount(); ++i) Object::destroy(small->child(i));
    }
}

void LevelSelectScript::changeToSmallLevel(int index) {
    // A locked page is refused before any state changes, so the current view stays in place behind
    // the dialog.
    if (index > unlock_index) {
        showDialog();
        return;
    }
    Settings::showBigLevel = false;
    Object* small = smallLevelGroup.get();
    Object* templ = btn_level.get();
    if (Object* big = bigLevelGroup.get()) big->setActive(false);
    if (!small || !templ) return;
    small->setActive(true);
    // A scene that lists fewer than three sprites yields an empty Sprite here instead of an index
    // out of range.
    auto sprite = [&](size_t i) { return i < btn_sprits.size() ? btn_sprits[i] : Sprite{}; };
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 12; ++c) {
            // Five rows of twelve fill the kPageSize of 60. Page 1, row 2, column 3 gives 60 + 24
            // + 3 = 87, which is shown as "88" and placed at x 400, y 385.
            int lev = index * kPageSize + r * 12 + c;
            // The break leaves just this row, but lev keeps growing, so the following rows stop at
            // their first column.
            if (lev + 1 > Settings::MAX_LEVEL) break;
            Object* b = Object::instantiate(*templ, small);
            b->transform().setLocalPosition({70.0f + 110.0f * c, 605.0f - 110.0f * r, 0});
            b->name = "level_" + std::to_string(lev + 1);
            b->setActive(true);
            Object* text = b->find("Text");
            Object* image = b->find("Image");
            if (Text* t = text ? text->getComponent<Text>() : nullptr)
                t->text = std::to_string(lev + 1);
            Image* img = image ? image->getComponent<Image>() : nullptr;
            if (lev > current_level) {
                if (img) img->sprite = sprite(2);
                if (Text* t = text ? text->getComponent<Text>() : nullptr) t->color = grey;
                // Skipping the rest leaves a locked button without LevelPress and without a click
                // listener from here.
                continue;
            }
            if (lev == current_level) {
                if (img) img->sprite = sprite(1);
                // The defaults have to be set before rotateBy makes its tween, which takes them as
                // they stand. Incremental looping carries the angle on from loop to loop, so 180
                // degrees in 3 seconds becomes a steady full turn every 6. The defaults stay in
                // force for tweens made later.
                tw::setDefaultLoopType(tw::LoopType::Incremental);
                tw::setDefaultEase(tw::Ease::Linear);
                if (image) tweens::rotateBy(*image, {0, 0, 180}, 3).setLoops(-1);
            } else if (img) {
                img->sprite = sprite(0);
            }
            b->addComponent<LevelPress>()->level = lev;
            if (auto* button = b->getComponent<Button>()) {
                // The listener keeps a Ref and resolves it at click time, so a click does nothing
                // once the component is gone.
                Ref<LevelSelectScript> self(this);
                button->addListener([self, lev] {
                    if (LevelSelectScript* s = self.get()) s->choose(lev);
                });
            }
        }
    }
}

void LevelSelectScript::choose(int lev) {
    MyUtils::playBtnClick();
    // A level the table cannot fill would leave the game screen with nothing to find.
    ensureLevelTable();
    if (!levelPlayable(Settings::allLevel, lev, 9)) {
        log::write("level " + std::to_string(lev + 1) +
                   " has no level data; staying on the level select");
        return;
    }
    // This is the level being opened, unlike the component's own current_level, which holds the
    // newest one reached.
    Settings::current_level = lev;
    scenes::load("DiffGame");
}

void LevelSelectScript::onBigLevelClick(int index) {
    MyUtils::playBtnClick();
    changeToSmallLevel(index);
}

void LevelSelectScript::back() {
    MyUtils::playBtnClick();
    // Going back takes two steps: a page returns to the overview, and only the overview leaves the
    // scene. The banner setting made in init is therefore undone on the second step alone.
    if (!Settings::showBigLevel) {
        changeToBigLevel();
        return;
    }
    if (AdManager* ads = AdManager::instance) ads->setBannerBottom(false);
    scenes::load("ChooseFoodType");
}

// These strings connect the scene data to the members, so renaming a member must leave its string,
// odd spelling included, unchanged.
ENG_COMPONENT(LevelSelectScript) {
    t.field("bigLevelGroup", &LevelSelectScript::bigLevelGroup);
    t.field("smallLevelGroup", &LevelSelectScript::smallLevelGroup);
    t.field("btn_level", &LevelSelectScript::btn_level);
    t.field("btn_sprits", &LevelSelectScript::btn_sprits);
    t.field("dialog", &LevelSelectScript::dialog);
    t.field("grey", &LevelSelectScript::grey);
    t.op("onBigLevelClick", &LevelSelectScript::onBigLevelClick);
    t.op("back", &LevelSelectScript::back);
    t.op("closeDialog", &LevelSelectScript::closeDialog);
}

// --------------------------------------------------------------------------- DiffEntryScript

void DiffEntryScript::Start() {
    AdManager* ads = AdManager::instance;
    // With no AdManager the entry button is hidden as well, and there are no banner settings to
    // change.
    bool open = ads && ads->isAdOpen();
    if (Object* b = btn_entry.get()) b->setActive(open);
    if (ads) {
        ads->setBannerVisibility(ads->isAdOpen());
        ads->setBannerBottom(false);
    }
}

ENG_COMPONENT(DiffEntryScript) {
    t.field("btn_entry", &DiffEntryScript::btn_entry);
    t.field("dialog", &DiffEntryScript::dialog);
}

}  // namespace game
