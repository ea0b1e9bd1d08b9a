// The food-type chooser: the lists and their content height, the previews and the stored choices,
// the tab pop, the panel whose children pop in one by one; and the real "Wing_4" scene played by
// a child.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "cooking/wings/change_list_type.hpp"
#include "cooking/wings/show_food_types.hpp"
#include "cooking/wings/wing_end.hpp"
#include "engine/core/scenes.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/event_system.hpp"
#include "wings_fixture.hpp"

namespace {

using namespace eng;
using game::wings::ChangeListType;
using game::wings::ShowFoodTypes;

// Builds a small chooser by hand, a canvas with a viewport, its content and a preview, so the
// lists can be filled with items of chosen heights. The controller sits on the preview object and
// gets its references here, before a frame has run.
class ChooserLists : public wings_support::WingsUnitTest {
  protected:
    void SetUp() override {
        WingsUnitTest::SetUp();
        picture("bucket_red", 240, 280);
        picture("bucket_blue", 240, 280);
        // The two snack pictures differ in size, 150 by 190 against 210 by 160, so a preview that
        // takes the size of its picture can be told from one that keeps its frame.
        picture("snack_corn", 150, 190);
        picture("snack_rings", 210, 160);
        picture("sauce_red", 140, 120);
        picture("sauce_gold", 140, 120);
        picture("served", 260, 150);
        Object* canvas = Object::create("Canvas");
        canvas->addComponent<Canvas>();
        Object* viewport = Object::create("viewport", canvas);
        viewport->addComponent<RectTransform>()->sizeDelta = {260, 540};
        content = Object::create("content", viewport);
        auto* rt = content->addComponent<RectTransform>();
        // Both anchors and the pivot lie on the top edge, so the content spans the viewport's
        // width and a change of height extends it downwards, leaving its top in place.
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        preview = Object::create("preview", canvas);
        ctl = preview->addComponent<ChangeListType>();
        ctl->food = Ref<Image>(image("food", preview, "Sprite/served", {260, 150}));
        ctl->bucketSprite = Ref<Image>(image("bucket", preview, "Sprite/bucket_red", {240, 280}));
        ctl->snacksSprite = Ref<Image>(image("snack", preview, "Sprite/snack_corn", {150, 190}));
        ctl->saucesSprite = Ref<Image>(image("sauce", preview, "Sprite/sauce_red", {140, 120}));
        ctl->content = Ref<Object>(content);
    }
    // Items of the given heights in one list.
    void fill(std::vector<Ref<Object>>& list, const char* word, const std::vector<float>& heights) {
        for (float h : heights) {
            // The number in the name is the list's length before the item is added, so names start
            // at 0 and follow the order in the list: bucket_0, bucket_1 and so on.
            Image* item = image(word + std::to_string(list.size()), content, "", {200, h});
            list.push_back(Ref<Object>(&item->object()));
        }
    }
    float contentHeight() const { return content->getComponent<RectTransform>()->size().y; }

    Object* content = nullptr;
    Object* preview = nullptr;
    ChangeListType* ctl = nullptr;
};

// An item takes its own height plus 30: three of 100 give 3 * 130 = 390, and 80 with 120 gives 110
// + 150 = 260. An empty list gives 0.
TEST_F(ChooserLists, ShownListSetsTheContentHeightAndHidesTheOthers) {
    struct Case {
        const char* what;
        std::vector<float> buckets, snacks, sauces;
        int list;
        float height;
    } cases[] = {
        {"three items 100 tall", {100, 100, 100}, {80}, {}, 0, 390},
        {"a list with no items", {100, 100}, {90}, {}, 2, 0},
        {"items of their own heights", {100}, {80, 120}, {60}, 1, 260},
        {"the last list", {100}, {}, {60, 60, 60, 60}, 2, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto* l : {&ctl->buckets, &ctl->snacks, &ctl->sauces}) {
            for (auto& r : *l) Object::destroy(r.get());
            l->clear();
        }
        // Runs a frame between removing the old items and adding new ones. On the first pass it is
        // also the controller's first frame, which picks list 0 by itself, so choosing list 0
        // below has to measure the list again even though it is already the current one.
        frame();
        fill(ctl->buckets, "bucket_", c.buckets);
        fill(ctl->snacks, "snack_", c.snacks);
        fill(ctl->sauces, "sauce_", c.sauces);
        content->transform().setLocalPosition({0, 400, 0});  // scrolled down before the tap
        ctl->setListType(c.list);
        EXPECT_EQ(ctl->listType(), c.list);
        EXPECT_FLOAT_EQ(contentHeight(), c.height);
        EXPECT_EQ(content->transform().localPosition(), (Vec3{0, -30, 0})) << "back at the top";
        const std::vector<Ref<Object>>* lists[3] = {&ctl->buckets, &ctl->snacks, &ctl->sauces};
        // An item is on exactly when its list is the chosen one. Checking the three lists together
        // catches both an item left hidden and one left showing from another list.
        for (int l = 0; l < 3; ++l)
            for (auto& item : *lists[l]) EXPECT_EQ(item->activeSelf(), l == c.list) << item->name;
    }
}

TEST_F(ChooserLists, FirstFrameStoresTheFourDefaultsAndShowsTheBuckets) {
    fill(ctl->buckets, "bucket_", {100, 100, 100});
    fill(ctl->snacks, "snack_", {100});
    // -1 stands for no list chosen yet. The choice of list 0 comes with the first frame and not
    // with adding the component, which leaves time to fill the lists before they are measured.
    EXPECT_EQ(ctl->listType(), -1);
    frame();
    EXPECT_EQ(ctl->listType(), 0);
    EXPECT_FLOAT_EQ(contentHeight(), 390);
    // A second store opened on the same directory sees just what was written there, while the
    // controller's own store would also show values held in memory.
    KeyStore reread;
    reread.open(data_);  // saved, not only held: the choice survives the game being killed
    EXPECT_EQ(reread.getString("food"), "served");
    // The stored value is the picture's name without its "Sprite/" prefix: the preview set to
    // Sprite/bucket_red in SetUp is saved as bucket_red.
    EXPECT_EQ(reread.getString("bucket"), "bucket_red");
    EXPECT_EQ(reread.getString("snack"), "snack_corn");
    EXPECT_EQ(reread.getString("sauce"), "sauce_red");
}

TEST_F(ChooserLists, EachChoiceShowsItsPictureAndStoresANameTheFinaleLoads) {
    // The first frame stores the defaults. It has to pass before the choices are made, or it would
    // come after them.
    frame();
    Image* bucket = ctl->bucketSprite.get();
    Image* snack = ctl->snacksSprite.get();
    Image* sauce = ctl->saucesSprite.get();
    ChangeListType* c = ctl;
    struct Row {
        const char* key;
        // Wraps the three differently named methods in one signature, so a single loop can check
        // the picture, the saved key and the loaded sprite for each kind of choice.
        std::function<void(Sprite)> choose;
        Image* img;
        const char* sprite;
    } rows[] = {
        {"bucket", [c](Sprite s) { c->ChangBucketSprite(s); }, bucket, "Sprite/bucket_blue"},
        {"snack", [c](Sprite s) { c->ChangSnacksSprite(s); }, snack, "Sprite/snack_rings"},
        {"sauce", [c](Sprite s) { c->ChangSaucesSprite(s); }, sauce, "Sprite/sauce_gold"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        Sprite s = Sprite::load(r.sprite);
        r.choose(s);
        EXPECT_EQ(r.img->sprite, s);
        KeyStore reread;
        reread.open(data_);
        // Goes the whole way round: the saved bucket_blue gets its prefix back and must load the
        // very sprite that was chosen. choiceSprite() has to reach the same result from the key
        // alone.
        EXPECT_EQ(Sprite::load("Sprite/" + reread.getString(r.key)), s);
        EXPECT_EQ(game::wings::choiceSprite(r.key), s);
    }
    // Only the snack preview takes the size of its new picture; the others keep their frames.
    EXPECT_EQ(sizeOf(*snack), (Vec2{210, 160}));
    EXPECT_EQ(sizeOf(*bucket), (Vec2{240, 280}));
    EXPECT_EQ(sizeOf(*sauce), (Vec2{140, 120}));
}

TEST_F(ChooserLists, ATappedTabSquashesAndComesBack) {
    Object* tab = Object::create("tab_snack", content->parent());
    frame();
    // ChangType() is given a list number and no tab; the tab to squash is the one selected in the
    // UI. The selection must therefore be set before the call.
    ui::setSelected(tab);
    ctl->ChangType(1);
    EXPECT_EQ(ctl->listType(), 1);
    double t0 = Time::time();
    float smallest = 1;
    // Follows the scale for 0.6 s and keeps the smallest value seen, since the squash is over by
    // the end and the final scale alone would not show that it happened.
    while (Time::time() < t0 + 0.6) {
        frame();
        smallest = std::min(smallest, tab->transform().localScale().x);
    }
    EXPECT_NEAR(smallest, 0.7f, 1e-4);
    EXPECT_EQ(tab->transform().localScale(), (Vec3{1, 1, 1}));
    ui::setSelected(nullptr);
    ctl->ChangType(2);  // from the keyboard or a script: no tab to pop, the list still changes
    EXPECT_EQ(ctl->listType(), 2);
}

class PanelReveal : public testing_support::EngineTest {};

// When each of five children is switched on, and that each pops down to 0.7 and back.
TEST_F(PanelReveal, FiveChildrenPopIn0_1SecondApartEveryTimeThePanelIsShown) {
    Object* panel = Object::create("panel");
    std::vector<Object*> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(Object::create("item_" + std::to_string(i), panel));
    // Switched off before the component is added, so the first showing starts with setActive(true)
    // below, at a known time, just like the second.
    panel->setActive(false);
    panel->addComponent<ShowFoodTypes>();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first showing" : "shown again");
        double shownAt = Time::time();
        panel->setActive(true);
        std::vector<double> on(5, -1);
        std::vector<float> smallest(5, 1);
        for (int f = 0; f < 60; ++f) {
            // Looks at the children before running the frame. In the first round no time has
            // passed since setActive(true), so the first child must already be on for its time to
            // equal shownAt.
            for (int i = 0; i < 5; ++i) {
                if (kids[i]->activeSelf() && on[i] < 0) on[i] = Time::time();
                smallest[i] = std::min(smallest[i], kids[i]->transform().localScale().x);
            }
            frame();
        }
        EXPECT_NEAR(on[0], shownAt, 1e-9) << "the first child shows at once";
        for (int i = 1; i < 5; ++i) EXPECT_NEAR(on[i] - on[i - 1], 0.1, dt + 1e-6) << i;
        // Each gap may be off by a frame, but so may the whole: the four gaps must still add up to
        // 0.4 s within one frame. A reveal that rounds every gap up to the next frame would drift
        // and fail here.
        EXPECT_NEAR(on[4] - on[0], 0.4, dt + 1e-6);
        for (int i = 0; i < 5; ++i) {
            // The smallest scale is read once a frame and may miss the exact turning point, hence
            // the 0.02 of slack around 0.7.
            EXPECT_NEAR(smallest[i], 0.7f, 0.02f) << i;
            EXPECT_EQ(kids[i]->transform().localScale(), (Vec3{1, 1, 1})) << i;
        }
        // Hiding the panel has to reset the reveal. If the children stayed switched on, the second
        // pass would find them all on at shownAt and the gaps would be 0 instead of 0.1.
        panel->setActive(false);
        frame();
    }
}

}  // namespace

namespace {

using wings_support::WingsSceneTest;

class ChooserScene : public WingsSceneTest {
  protected:
    ChooserScene() : WingsSceneTest("Wing_4") {}
};

// A bucket, a snack and a sauce chosen, then on to the finale, which shows exactly those three
// with rays and steam at 1 s, and back to the food chooser.
TEST_F(ChooserScene, ABucketASnackAndASauceChosenAreWhatTheFinaleServes) {
    KeyStore& ks = keyStore();
    EXPECT_EQ(ks.getString("bucket"), "bucket_0") << "the defaults are stored before any tap";
    EXPECT_EQ(ks.getString("snack"), "snack_0");
    EXPECT_EQ(ks.getString("sauce"), "sauce_0");
    EXPECT_EQ(ks.getString("food"), "wings_served");
    ASSERT_NO_FATAL_FAILURE(waitForTabs());
    EXPECT_TRUE(item("bucket_0")->activeSelf());
    EXPECT_FALSE(item("snack_0")->activeSelf());

    ASSERT_NO_FATAL_FAILURE(choose("tab_snack", "snack_2"));
    // Choosing a snack goes through its tab, which also takes the bucket list off the screen.
    EXPECT_FALSE(item("bucket_0")->activeSelf());
    EXPECT_EQ(shown("Canvas/preview/snack"), "Sprite/snack_2");
    EXPECT_EQ(at("Canvas/preview/snack")->getComponent<RectTransform>()->size(), (Vec2{160, 190}));
    ASSERT_NO_FATAL_FAILURE(choose("tab_sauce", "sauce_3"));
    ASSERT_NO_FATAL_FAILURE(choose("tab_bucket", "bucket_1"));
    EXPECT_EQ(shown("Canvas/preview/bucket"), "Sprite/bucket_1");
    EXPECT_EQ(shown("Canvas/preview/sauce"), "Sprite/sauce_3");
    EXPECT_EQ(ks.getString("bucket"), "bucket_1");
    EXPECT_EQ(ks.getString("snack"), "snack_2");
    EXPECT_EQ(ks.getString("sauce"), "sauce_3");

    tapObject(at("Canvas/next"));
    ASSERT_TRUE(until([] { return scenes::activeName() == "Wing_5"; }, 5));
    // Takes the opening time from the trace and not from the clock after the wait, so the one
    // second until the rays appear is measured from the scene change itself.
    double opened = timeOf("scene Wing_5");
    EXPECT_EQ(count("sound end"), 1u);
    Object* meal = at("Canvas/meal");
    ASSERT_TRUE(meal);
    std::vector<std::string> served;
    // Children without an Image are passed over, so the list holds just the pictures of the meal.
    // Comparing the whole list also fixes their order, and with it which picture is drawn over
    // which: bucket, then snack, then sauce.
    for (size_t i = 0; i < meal->childCount(); ++i)
        if (auto* img = meal->child(i)->getComponent<Image>()) served.push_back(img->sprite.name());
    EXPECT_EQ(served, (std::vector<std::string>{"Sprite/bucket_1", "Sprite/snack_2", "Sprite/sauce_3"}));
    Object* rays = at("Canvas/rays");
    Object* smoke = at("Canvas/meal/smoke");
    ASSERT_TRUE(until([&] { return rays->activeSelf(); }, 90));
    EXPECT_NEAR(Time::time() - opened, 1, dt + 1e-6);
    EXPECT_TRUE(smoke->activeSelf());
    frames(60);
    tapObject(at("Canvas/next"));
    ASSERT_TRUE(until([] { return scenes::activeName() == "ChooseFoodType"; }, 5));
}

// Clumsy hands: a press that slides off an item chooses nothing; a tap where a hidden list's
// item sits takes the shown one; tabs tapped again and again keep one list on show.
TEST_F(ChooserScene, APressThatSlidesOffChoosesNothingAndHiddenItemsNeverAnswer) {
    ASSERT_NO_FATAL_FAILURE(waitForTabs());
    Object* bucket2 = item("bucket_2");
    hand.press(screenOf(*bucket2));
    // Moves 420 to the left with the finger still down, so the release falls outside the item
    // where the press began.
    hand.moveTo(screenOf(*bucket2) + Vec2{-420, 0}, 10);
    hand.release();
    frame();
    EXPECT_EQ(keyStore().getString("bucket"), "bucket_0");
    EXPECT_EQ(shown("Canvas/preview/bucket"), "Sprite/bucket_0");

    for (int i = 0; i < 3; ++i) tapObject(at("Canvas/tabs/tab_sauce"));
    tapObject(item("sauce_1"));  // where bucket_1 and snack_1 sit too, hidden
    EXPECT_EQ(keyStore().getString("sauce"), "sauce_1");
    EXPECT_EQ(keyStore().getString("bucket"), "bucket_0");
    EXPECT_EQ(keyStore().getString("snack"), "snack_0");
    // Gives the pops from the repeated taps time to end. Pops that overlap must still bring the
    // tab back to exactly full size, which the last check looks at.
    frames(30);
    for (const char* word : {"bucket_", "snack_"})
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(item(word + std::to_string(i))->activeSelf());
    EXPECT_EQ(at("Canvas/tabs/tab_sauce")->transform().localScale(), (Vec3{1, 1, 1}));
}

TEST_F(ChooserScene, HalfWayTheBackButtonLeadsToTheFoodChooserAndTheBackKeyToTheMenu) {
    struct Case {
        const char* how;
        const char* scene;
    } cases[] = {{"button", "ChooseFoodType"}, {"key", "Main"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(scenes::activateNow("Wing_4"));
        frame();
        ASSERT_NO_FATAL_FAILURE(waitForTabs());
        ASSERT_NO_FATAL_FAILURE(choose("tab_snack", "snack_3"));
        // Starts a choice that is not completed. snack_1 is pressed but not tapped, so snack_3 has
        // to remain the stored one whichever way the scene is left.
        hand.press(screenOf(*item("snack_1")));
        if (std::string(c.how) == "button") {
            // Slid off the item onto the back button, let go, then a proper tap on it.
            hand.moveTo(screenOf(*at("Canvas/back")), 8);
            hand.release();
            hand.tap(screenOf(*at("Canvas/back")));
        } else {  // still holding the item

            input::pushKey(input::Key::Escape);
        }
        frames(2);
        EXPECT_EQ(scenes::activeName(), c.scene);
        // After the key the finger is still down, and it lifts here with the next scene already
        // open. That late release must not count as choosing snack_1.
        hand.release();
        frames(30);
        EXPECT_EQ(keyStore().getString("snack"), "snack_3") << "the last choice made stays";
        // Nothing of the chooser keeps sounding; only the menu's music may start.
        for (auto& l : trace)
            if (l.text != "loop bgm") {
                // rfind with position 0 gives 0 exactly when the text begins with "loop ", so a
                // traced loop other than the menu's music fails here.
                EXPECT_NE(l.text.rfind("loop ", 0), 0u) << l.text;
            }
    }
}

TEST(ChooserRun, TheScriptChoosesAndLeavesForTheFinale) {
    std::string script = testing_support::readScript("wings_4.script");
    ASSERT_FALSE(script.empty());
    auto data = testing_support::makeTempDir("wing4-run");
    auto r = testing_support::runGame("--headless --trace --scene Wing_4 --seconds 8 --data-dir " + data.string(),
                                      script);
    KeyStore stored;
    // Read after the game has ended, so it shows what the run left on disk. It has to be opened
    // before the directory is removed; the values checked below come from what was loaded here.
    stored.open(data);
    // Comes before the first ASSERT on the run, so the temporary directory is removed even when
    // the game exits with an error.
    std::filesystem::remove_all(data);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.first("scene"), "0.000 scene Wing_4");
    EXPECT_EQ(stored.getString("bucket"), "bucket_2") << r.all();
    EXPECT_EQ(stored.getString("snack"), "snack_1");
    EXPECT_EQ(stored.getString("sauce"), "sauce_2");
    EXPECT_EQ(r.count("sound pop"), 3u) << "one pop for each choice";
    EXPECT_TRUE(r.has("scene Wing_5")) << r.all();
    EXPECT_TRUE(r.has("sound end")) << r.all();
    EXPECT_FALSE(r.has("wings finale:")) << r.all();
}

}  // namespace
