#pragma once
// A picture of what the main camera shows, displayed at once at 80 % on an image of the scene.
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"

namespace eng::render {
class RenderTexture;
}

namespace game {

class PrintScreen : public eng::Component {
public:
    eng::Ref<eng::Object> showImage;

    PrintScreen();
    ~PrintScreen() override;
    // The screen's shape at a height of 640 pixels.
    static int captureWidth(int screenW, int screenH);
    void PrintScreenAndShow();
    // The last picture taken; null before the first or when no renderer could take it.
    const eng::render::RenderTexture* picture() const { return picture_.get(); }

private:
    std::unique_ptr<eng::render::RenderTexture> picture_;
};

class PirntScreenMask : public eng::Component {
public:
    void ShowMask();
    void HideMask();
};

// The finale's camera button: a shutter sound and a flash, the picture shown over a dimmed
// screen, and a copy kept in the player's photos folder. A tap on the picture closes it.
class MealPhoto : public eng::Component {
public:
    eng::Ref<eng::Object> printScreen;  // carries PrintScreen
    eng::Ref<eng::Object> mask;         // carries PirntScreenMask; shown behind the picture
    eng::Ref<eng::Object> flash;        // a white image over everything
    eng::Ref<eng::Object> button;       // kept out of the picture
    std::string shutterClip = "shutter";

    void TakePhoto();
    void ClosePhoto();
    // Where the last photo was written; empty when none was.
    const std::string& lastFile() const { return lastFile_; }
    // A new file name under `dir` for a photo taken now ("meal-YYYYMMDD-HHMMSS.png", with a
    // count added when one of that second exists).
    static std::string freeName(const std::string& dir);

private:
    std::string lastFile_;
};

}  // namespace game
