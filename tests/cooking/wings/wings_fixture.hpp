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
