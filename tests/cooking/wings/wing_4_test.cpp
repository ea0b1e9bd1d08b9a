// The food-type chooser: the lists and their content height, the previews and the stored choices,
// the tab pop, the panel whose children pop in one by one; and the real "Wing_4" scene played by
// a child.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cooking/wings/change_list_type.hpp"
#include "cooking/wings/show_food_types.hpp"
#include "cooking/wings/wing_end.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/event_system.hpp"
#include "wings_fixture.hpp"

namespace {

using namespace eng;
using game::wings::ChangeListType;
using game::wings::ShowFoodTypes;

class ChooserLists : public wings_support::WingsUnitTest {
  protected:
    void SetUp() override {
        WingsUnitTest::SetUp();
        picture("bucket_red", 240, 280);
        picture("bucket_blue", 240, 280);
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
            Image* item = image(word + std::to_string(list.size()), content, "", {200, h});
            list.push_back(Ref<Object>(&item->object()));
        }
    }
    float contentHeight() const { return content->getComponent<RectTransform>()->size().y; }

    Object* content = nullptr;
    Object* preview = nullptr;
    ChangeListType* ctl = nullptr;
};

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
        for (int l = 0; l < 3; ++l)
            for (auto& item : *lists[l]) EXPECT_EQ(item->activeSelf(), l == c.list) << item->name;
    }
}

TEST_F(ChooserLists, FirstFrameStoresTheFourDefaultsAndShowsTheBuckets) {
    fill(ctl->buckets, "bucket_", {100, 100, 100});
    fill(ctl->snacks, "snack_", {100});
    EXPECT_EQ(ctl->listType(), -1);
    frame();
    EXPECT_EQ(ctl->listType(), 0);
    EXPECT_FLOAT_EQ(contentHeight(), 390);
    KeyStore reread;
    reread.open(data_);  // saved, not only held: the choice survives the game being killed
    EXPECT_EQ(reread.getString("food"), "served");
    EXPECT_EQ(reread.getString("bucket"), "bucket_red");
    EXPECT_EQ(reread.getString("snack"), "snack_corn");
    EXPECT_EQ(reread.getString("sauce"), "sauce_red");
}

TEST_F(ChooserLists, EachChoiceShowsItsPictureAndStoresANameTheFinaleLoads) {
    frame();
    Image* bucket = ctl->bucketSprite.get();
    Image* snack = ctl->snacksSprite.get();
    Image* sauce = ctl->saucesSprite.get();
    struct Row {
        const char* key;
        void (ChangeListType::*choose)(Sprite);
        Image* img;
        const char* sprite;
    } rows[] = {
        {"bucket", &ChangeListType::ChangBucketSprite, bucket, "Sprite/bucket_blue"},
        {"snack", &ChangeListType::ChangSnacksSprite, snack, "Sprite/snack_rings"},
        {"sauce", &ChangeListType::ChangSaucesSprite, sauce, "Sprite/sauce_gold"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        Sprite s = Sprite::load(r.sprite);
        (ctl->*r.choose)(s);
        EXPECT_EQ(r.img->sprite, s);
        KeyStore reread;
        reread.open(data_);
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
    ui::setSelected(tab);
    ctl->ChangType(1);
    EXPECT_EQ(ctl->listType(), 1);
    double t0 = Time::time();
    float smallest = 1;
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
    panel->setActive(false);
    panel->addComponent<ShowFoodTypes>();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first showing" : "shown again");
        double shownAt = Time::time();
        panel->setActive(true);
        std::vector<double> on(5, -1);
        std::vector<float> smallest(5, 1);
        for (int f = 0; f < 60; ++f) {
            for (int i = 0; i < 5; ++i) {
                if (kids[i]->activeSelf() && on[i] < 0) on[i] = Time::time();
                smallest[i] = std::min(smallest[i], kids[i]->transform().localScale().x);
            }
            frame();
        }
        EXPECT_NEAR(on[0], shownAt, 1e-9) << "the first child shows at once";
        for (int i = 1; i < 5; ++i) EXPECT_NEAR(on[i] - on[i - 1], 0.1, dt + 1e-6) << i;
        EXPECT_NEAR(on[4] - on[0], 0.4, dt + 1e-6);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(smallest[i], 0.7f, 0.02f) << i;
            EXPECT_EQ(kids[i]->transform().localScale(), (Vec3{1, 1, 1})) << i;
        }
        panel->setActive(false);
        frame();
    }
}

}  // namespace
