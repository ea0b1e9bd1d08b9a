#pragma once
// User-interface widgets on canvases: cameras, canvases with reference-resolution scaling,
// rectangle transforms, images, texts, sliders, buttons, pointer-event bindings.
//
// Spaces: a camera canvas sits in the main camera's view at its plane distance, in world units
// (the canvas object's scale maps canvas units to world units: 0.1 at the reference 1280 × 720
// with the default camera). An overlay canvas is in screen pixels. Screen positions are pixels
// from the bottom-left corner.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/callback.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/sprite.hpp"

namespace eng {

class Canvas;

class Camera : public Component {
public:
    float orthographicSize = 36;  // half the view height in world units
    Color backgroundColor{0.96f, 0.92f, 0.84f, 1};

    // The first enabled camera in the active scene (or among survivors); a default camera at
    // (0, 0, -100) with the default size when there is none.
    static const Camera* main();
    Vec3 position() const;
    float viewHeight() const { return 2 * orthographicSize; }
    float viewWidth() const;
    // screen.z is the distance in front of the camera.
    Vec3 screenToWorld(Vec3 screen) const;
    Vec3 worldToScreen(Vec3 world) const;
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{0, 0};
    // Scene data only: applied to the local position on creation when given.
    Vec2 anchoredPositionOnLoad{kUnset, kUnset};
    static constexpr float kUnset = -1e30f;

    void Awake() override;
    // The rectangle in local units, relative to the pivot (x, y are its bottom-left corner).
    Rect rect() const;
    Vec2 size() const { return {rect().width, rect().height}; }
    void setSize(Vec2 size);  // keeps the anchors
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);
    // The parent's rectangle (a canvas or a rect transform), or an empty one at the origin.
    Rect parentRect() const;
    // Four corners in world space: bottom-left, top-left, top-right, bottom-right.
    void worldCorners(Vec3 out[4]) const;
};

class Canvas : public Component {
public:
    std::string renderMode = "camera";  // "camera" | "overlay"
    float planeDistance = 100;
    int sortingOrder = 0;
    bool overrideSorting = false;  // a nested canvas drawn at its own sorting order
    Vec2 referenceResolution{1280, 720};
    // "expand": the whole reference area is always on screen, a screen of another shape sees
    // more around it (tablets at 4:3, long phones); "match": scale by matchWidthOrHeight.
    std::string screenMatchMode = "expand";
    float matchWidthOrHeight = 1;  // with "match": 0 fits the width, 1 the height

    void Awake() override;
    bool isRoot() const;
    bool overlay() const { return renderMode == "overlay"; }
    const Canvas& rootCanvas() const;
    // Places a root canvas for the current screen: position, scale, size.
    void layout();
    float scaleFactor() const;
    // From this canvas's space (world units or pixels) to the screen, and back.
    Vec2 toScreen(Vec3 world) const;
    Vec3 fromScreen(Vec2 screen) const;

private:
    Vec2 laidOut_{0, 0};
};

// Anything drawn on a canvas that can take touches.
class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    // The nearest canvas above (or on) this object; null when none.
    Canvas* canvas() const;
    // Whether a screen point falls on this graphic (rect, alpha threshold, filters).
    virtual bool hitTest(Vec2 screen) const;
    RectTransform* rectTransform() const;
    void Awake() override;
};

// Lets a component veto touches on its object's graphic (locked items do).
class RaycastFilter {
public:
    virtual ~RaycastFilter() = default;
    virtual bool isRaycastLocationValid(Vec2 screen) const = 0;
};

class Image : public Graphic {
public:
    Sprite sprite;
    std::string type = "simple";  // "simple" | "sliced" | "tiled" | "filled"
    float fillAmount = 1;
    std::string fillMethod = "horizontal";  // "horizontal" | "vertical"
    int fillOrigin = 0;                     // 0: left / bottom, 1: right / top
    bool preserveAspect = false;
    // Touches on pixels with alpha below this are ignored (0: the whole rectangle counts).
    float alphaHitTestMinimumThreshold = 0;

    void Awake() override;
    void setSprite(Sprite s) { sprite = std::move(s); }
    void setNativeSize();
    bool hitTest(Vec2 screen) const override;
    bool spriteUv(Vec2 rectUv, Vec2& out) const;
};

// Keeps an image covering its parent's rectangle with the sprite's proportions (a backdrop on a
// screen of any shape: the picture is cropped, never stretched).
class AspectCover : public Component {
public:
    void Awake() override { fit(); }
    void Update() override { fit(); }
    void fit();
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 40;
    std::string alignment = "center";  // "left" | "center" | "right"
    bool bold = true;
    Color outlineColor{0, 0, 0, 0};  // alpha 0: no outline
    float outlineWidth = 0;
};

class Slider : public Component {
public:
    float minValue = 0, maxValue = 1;
    Ref<Object> fillRect;                // its anchors follow the value
    std::string direction = "leftToRight";  // "leftToRight" | "rightToLeft" | "bottomToTop" | "topToBottom"
    float initialValue = 0;
    CallList onValueChanged;  // after every change of the value

    void Awake() override;
    float value() const { return value_; }
    void setValue(float v);
    float normalizedValue() const;

private:
    void placeFill();
    void anchorFill(RectTransform& rt);
    float value_ = 0;
};

struct PointerData {
    Vec2 position;
    Vec2 pressPosition;
    Vec2 delta;
    int pointerId = -1;
    const Camera* camera = nullptr;  // the camera of the pressed graphic's canvas (null: overlay)
};

enum class PointerEventType { Down, Up, Drag, Enter, Exit, Click };

// Components that take pointer events. The event system sends each event to the first object,
// from the touched graphic up through its parents, that has a handler for it.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool handles(PointerEventType type) const = 0;
    virtual void onPointer(PointerEventType type, const PointerData& data) = 0;
};

class Button : public Component, public PointerHandler {
public:
    bool interactable = true;
    CallList onClick;
    float pressScale = 1;  // < 1: a short scale pop while pressed

    int addListener(Callback<void()> fn);
    void removeListener(int id);
    // Removes the run-time listeners; the scene's click list stays.
    void removeAllListeners();
    void click();

    bool handles(PointerEventType type) const override;
    void onPointer(PointerEventType type, const PointerData& data) override;

private:
    struct Listener {
        int id;
        Callback<void()> fn;
    };
    std::vector<Listener> listeners_;
    int nextId_ = 1;
    Vec3 restScale_{1, 1, 1};
    bool pressed_ = false;
};

class EventTrigger : public Component, public PointerHandler {
public:
    CallList down, up, drag, enter, exit, click;
    bool handles(PointerEventType type) const override;
    void onPointer(PointerEventType type, const PointerData& data) override;
};

namespace ui {

// Graphics in drawing order (bottom first): camera canvases, then overlay canvases, each by
// sorting order (nested override canvases by their own), within one in hierarchy order.
struct DrawItem {
    Graphic* graphic;
    const Canvas* canvas;  // the root canvas (space of the graphic's world coordinates)
};
const std::vector<DrawItem>& drawList();
// The topmost raycast target under a screen point; null when none.
Graphic* raycast(Vec2 screen);
// Lays out every root canvas for the current screen size.
void layoutCanvases();

// The pointer event an event trigger is dispatching, for the operations it calls; null
// outside such a call.
const PointerData* currentPointer();

// Screen position of a point given in an object's local space.
Vec2 localToScreen(const Object& o, Vec3 local);
// The screen centre of an object: the centre of its rectangle, or its position.
Vec2 screenCentre(const Object& o);
bool screenToLocal(const Object& o, Vec2 screen, Vec2& local);

// Runs `change` (which resizes o's rectangle) keeping every rect-transform descendant at its
// anchored position, as anchored layouts expect.
void resizeKeepingChildren(Object& o, const std::function<void()>& change);

// Alpha of a sprite at (u, v) in 0..1 (v up), provided by the renderer; 1 when unknown.
using AlphaSampler = float (*)(const Sprite& sprite, float u, float v);
void setAlphaSampler(AlphaSampler sampler);

}  // namespace ui
}  // namespace eng
