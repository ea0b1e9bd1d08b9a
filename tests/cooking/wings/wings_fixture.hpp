#pragma once
// Small pictures and a settings store in temporary folders, for the chooser's and the finale's
// components built in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/object.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"

namespace wings_support {

class WingsUnitTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        data_ = testing_support::makeTempDir("wings-unit");
        eng::keyStore().open(data_);
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(data_);
    }
    // A plain picture "Sprite/<name>" of the given native size.
    void picture(const std::string& name, int w, int h) {
        std::string ws = std::to_string(w), hs = std::to_string(h);
        write("Sprite/" + name + ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + ws +
                                             "\" height=\"" + hs + "\" viewBox=\"0 0 " + ws + " " + hs +
                                             "\"><rect width=\"" + ws + "\" height=\"" + hs +
                                             "\" fill=\"#f6b93b\"/></svg>");
    }
    // An image object with an explicit size (as scene data gives one).
    static eng::Image* image(const std::string& name, eng::Object* parent, const std::string& sprite,
                             eng::Vec2 size) {
        eng::Object* o = eng::Object::create(name, parent);
        auto* rt = o->addComponent<eng::RectTransform>();
        rt->sizeDelta = size;
        auto* img = o->addComponent<eng::Image>();
        if (!sprite.empty()) img->setSprite(eng::Sprite::load(sprite));
        return img;
    }
    static eng::Vec2 sizeOf(const eng::Image& img) { return img.rectTransform()->size(); }

    std::filesystem::path data_;
};

}  // namespace wings_support

#include <fstream>
#include <sstream>
#include <vector>

#include "app/game_run.hpp"
#include "cooking/scene_fixture.hpp"
#include "cooking/wings/change_list_type.hpp"
#include "cooking/wings/wing_end.hpp"
#include "engine/core/world.hpp"

namespace wings_support {

// The chooser and the finale as real scenes, played with one hand on the pointer.
class WingsSceneTest : public testing_support::CookingSceneTest {
  protected:
    explicit WingsSceneTest(std::string scene) : CookingSceneTest({.name = std::move(scene), .dataTag = "wings"}) {}

    static eng::Object* at(const std::string& path) { return eng::world::findPath(path); }
    static eng::Object* item(const std::string& name) { return at("Canvas/list/viewport/content/" + name); }
    void tapObject(const eng::Object* o) {
        ASSERT_TRUE(o);
        hand.tap(screenOf(*o));
        frame();
    }
    // The tabs pop in one by one as the chooser opens; a child waits for them.
    void waitForTabs() {
        eng::Object* tabs = at("Canvas/tabs");
        ASSERT_TRUE(tabs);
        ASSERT_TRUE(until([&] {
            for (size_t i = 0; i < tabs->childCount(); ++i)
                if (!tabs->child(i)->activeSelf() || tabs->child(i)->transform().localScale().x < 1) return false;
            return true;
        }, 120));
    }
    // The tab, then the item: what a child taps to choose one thing.
    void choose(const std::string& tab, const std::string& name) {
        tapObject(at("Canvas/tabs/" + tab));
        frames(30);  // the tab's pop
        tapObject(item(name));
    }
    static std::string shown(const std::string& path) {
        eng::Object* o = at(path);
        auto* img = o ? o->getComponent<eng::Image>() : nullptr;
        return img ? img->sprite.name() : "";
    }
};

}  // namespace wings_support
