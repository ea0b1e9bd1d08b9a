/*
 * Takes a picture of the camera's view, puts it on an image of the scene and saves a copy as a
 * PNG. MealPhoto drives the whole course: it clears its own controls from the view, asks
 * PrintScreen to render, brings up the mask and flash, then reads the pixels back through
 * picture() and writes them. PrintScreen owns the picture, so the image on screen and the file
 * come from the same rendering.
 */
#include "shell/print_screen.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "shell/my_utils.hpp"

namespace game {

using namespace eng;

// Defined here, where RenderTexture is a complete type; the header only declares it, which is not
// enough for the unique_ptr to delete it.
PrintScreen::PrintScreen() = default;
PrintScreen::~PrintScreen() = default;

int PrintScreen::captureWidth(int screenW, int screenH) {
    // Zero tells the caller that there is no usable size, and also keeps the division from meeting
    // a zero height.
    if (screenW <= 0 || screenH <= 0) return 0;
    // Widened before multiplying so the product cannot overflow an int. A 1920 by 1080 screen
    // gives 1228800 / 1080, cut down to 1137.
    return static_cast<int>(static_cast<long long>(screenW) * 640 / screenH);
}

void PrintScreen::PrintScreenAndShow() {
    int w = captureWidth(screen::width(), screen::height());
    render::Renderer* r = render::Renderer::current();
    if (!r || w <= 0) {
        log::write("PrintScreen: nothing can draw the picture");
        return;
    }
    auto picture = r->renderCamera(w, 640);
    if (!picture) return;  // the renderer said why
    // The older picture goes once the newer one is shown.
    picture_ = std::move(picture);
    Object* shown = showImage.get();
    // The picture is already stored, so it can still be saved when the scene has no image to show
    // it on.
    if (!shown) return;
    if (auto* img = shown->getComponent<Image>()) img->sprite = picture_->sprite();
    // The size follows the picture to keep its shape; at the 0.8 scale below, 640 units of height
    // show as 512.
    if (auto* rt = shown->getComponent<RectTransform>()) rt->setSize({static_cast<float>(w), 640});
    shown->transform().setLocalScale({0.8f, 0.8f, 1});
}

void PirntScreenMask::ShowMask() { object().setActive(true); }
void PirntScreenMask::HideMask() { object().setActive(false); }

// Uses local time to the second. The first photo of a second has no count, the next ends in "-2",
// then "-3".
std::string MealPhoto::freeName(const std::string& dir) {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "meal-%Y%m%d-%H%M%S", &tm);
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string name = std::string(stamp) + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
        fs::path p = fs::path(dir) / name;
        // A name also counts as taken while its ".part" file exists. A failed lookup reads as free
        // instead of throwing.
        if (!fs::exists(p, ec) && !fs::exists(p.string() + ".part", ec)) return p.string();
    }
}

void MealPhoto::TakePhoto() {
    auto* ps = printScreen ? printScreen->getComponent<PrintScreen>() : nullptr;
    if (!ps) return;
    MyUtils::playSound(shutterClip);
    Object* btn = button.get();
    // Remembered so that a button already hidden before the photo is not brought up by it.
    bool btnShown = btn && btn->activeSelf();
    if (btn) btn->setActive(false);
    // A mask left from an earlier photo must be gone before the rendering, or it would be in the
    // new picture.
    if (Object* m = mask.get()) m->setActive(false);
    ps->PrintScreenAndShow();
    if (btn && btnShown) btn->setActive(true);
    if (Object* m = mask.get()) {
        if (auto* pm = m->getComponent<PirntScreenMask>())
            pm->ShowMask();
        else
            m->setActive(true);
    }
    // Raised only after the rendering, so the white image is not in the photo; it starts opaque
    // and is switched off after half a second.
    if (Object* f = flash.get()) {
        f->setActive(true);
        if (auto* img = f->getComponent<Image>()) {
            img->color.a = 1;
            Ref<Object> ref(f);
            tweens::fade(*img, 0, 0.5f).onComplete([ref] {
                if (Object* o = ref.get()) o->setActive(false);
            });
        }
    }
    const render::RenderTexture* pic = ps->picture();
    if (!pic || pic->pixels().empty()) return;
    namespace fs = std::filesystem;
    fs::path dir = fs::path(MyUtils::getDataPath()) / "photos";
    // Takes the error instead of letting it throw; lastFile_ changes only when the write below
    // succeeds.
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string file = freeName(dir.string());
    if (render::writePng(file, pic->pixels().data(), pic->width(), pic->height())) lastFile_ = file;
}

// Only the mask is hidden; the picture and the saved file stay.
void MealPhoto::ClosePhoto() {
    if (Object* m = mask.get()) {
        if (auto* pm = m->getComponent<PirntScreenMask>())
            pm->HideMask();
        else
            m->setActive(false);
    }
}

ENG_COMPONENT(PrintScreen) {
    t.field("showImage", &PrintScreen::showImage);
    t.op("PrintScreenAndShow", &PrintScreen::PrintScreenAndShow);
}
ENG_COMPONENT(PirntScreenMask) {
    t.op("ShowMask", &PirntScreenMask::ShowMask);
    t.op("HideMask", &PirntScreenMask::HideMask);
}
ENG_COMPONENT(MealPhoto) {
    t.field("printScreen", &MealPhoto::printScreen);
    t.field("mask", &MealPhoto::mask);
    t.field("flash", &MealPhoto::flash);
    t.field("button", &MealPhoto::button);
    t.field("shutterClip", &MealPhoto::shutterClip);
    t.op("TakePhoto", &MealPhoto::TakePhoto);
    t.op("ClosePhoto", &MealPhoto::ClosePhoto);
}

}  // namespace game
