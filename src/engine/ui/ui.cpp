/*
 * Lays out canvases and rectangles, orders graphics for drawing and finds the one under a screen
 * point. A root canvas scales its object to the screen, and each RectTransform computes its
 * rectangle from its parent's on demand. drawList flattens the active canvases into one
 * back-to-front list; raycast walks the same list backwards, so what is drawn on top is hit first.
 * The transform stores local positions, and anchored ones are derived from them, so a resize that
 * should keep children anchored goes through ui::resizeKeepingChildren. After the screen or camera
 * changes, layout must run before positions are read.
 */
#include "engine/ui/ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/world.hpp"
#include "engine/resources/resources.hpp"
#include "engine/ui/screen.hpp"

namespace eng {

// ------------------------------------------------------------------------------------- Camera

namespace {
// Stands in when no scene has an active, enabled camera. position() recognises it by address,
// because it has no object whose transform could be asked.
Camera& defaultCamera() {
    // Not in any scene: only its numbers are used.
    static Camera c;
    return c;
}

// Depth first, the object before its children; an inactive object hides its whole subtree from the
// search.
const Camera* findCamera(Object& o) {
    if (!o.activeInHierarchy()) return nullptr;
    if (auto* c = o.getComponent<Camera>(); c && c->enabled()) return c;
    for (size_t i = 0; i < o.childCount(); ++i)
        if (auto* c = findCamera(*o.child(i))) return c;
    return nullptr;
}
}  // namespace

// Never null. The active scene is searched before the persistent one, and the search runs afresh
// on every call, so enabling or disabling a camera takes effect at once.
const Camera* Camera::main() {
    for (Scene* s : {&world::activeScene(), &world::persistentScene()})
        for (auto& r : s->roots)
            if (auto* c = findCamera(*r)) return c;
    return &defaultCamera();
}

Vec3 Camera::position() const {
    if (this == &defaultCamera()) return {0, 0, -100};
    return object().transform().position();
}

// The height is the fixed measure and the width follows the screen's shape: a view height of 10 on
// 1280 x 720 gives about 17.78.
float Camera::viewWidth() const {
    return viewHeight() * static_cast<float>(screen::width()) / static_cast<float>(screen::height());
}

// s.z is the distance in front of the camera along z; the camera's rotation plays no part. With
// the camera at x = 0 and a view width of 16, pixel x = 960 of 1280 is (0.75 - 0.5) * 16 = 4 world
// units.
Vec3 Camera::screenToWorld(Vec3 s) const {
    Vec3 p = position();
    float w = static_cast<float>(screen::width()), h = static_cast<float>(screen::height());
    return {p.x + (s.x / w - 0.5f) * viewWidth(), p.y + (s.y / h - 0.5f) * viewHeight(), p.z + s.z};
}

// The inverse of screenToWorld: z comes back as the distance from the camera, so a round trip
// keeps the depth.
Vec3 Camera::worldToScreen(Vec3 world) const {
    Vec3 p = position();
    float w = static_cast<float>(screen::width()), h = static_cast<float>(screen::height());
    return {((world.x - p.x) / viewWidth() + 0.5f) * w, ((world.y - p.y) / viewHeight() + 0.5f) * h,
            world.z - p.z};
}

ENG_COMPONENT(Camera) {
    t.field("orthographicSize", &Camera::orthographicSize);
    t.field("backgroundColor", &Camera::backgroundColor);
}

// ------------------------------------------------------------------------------ RectTransform

namespace {
RectTransform* rectOf(const Object* o) { return o ? o->getComponent<RectTransform>() : nullptr; }
}  // namespace

void RectTransform::Awake() {
    // kUnset in x alone marks that no position was loaded. Putting it back afterwards keeps a
    // second Awake from moving the object again.
    if (anchoredPositionOnLoad.x != kUnset) {
        setAnchoredPosition(anchoredPositionOnLoad);
        anchoredPositionOnLoad = {kUnset, kUnset};
    }
}

Rect RectTransform::parentRect() const {
    if (RectTransform* p = rectOf(object().parent())) return p->rect();
    // Without a parent rectangle the anchors contribute nothing, and the size is just sizeDelta.
    return {0, 0, 0, 0};
}

// In the object's own space, with the pivot at the origin. Anchors 0 to 1 in a parent 800 wide
// with sizeDelta.x -20 give a width of 780, and pivot 0.5 puts x at -390. Each call climbs the
// chain of parent rectangles, so nothing can go stale, but the cost grows with depth.
Rect RectTransform::rect() const {
    Rect pr = parentRect();
    float w = (anchorMax.x - anchorMin.x) * pr.width + sizeDelta.x;
    float h = (anchorMax.y - anchorMin.y) * pr.height + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

// Solves rect() for sizeDelta: to be 100 wide with anchors 0 to 1 in a parent 800 wide it stores
// -700. The local position is left alone.
void RectTransform::setSize(Vec2 s) {
    Rect pr = parentRect();
    sizeDelta = {s.x - (anchorMax.x - anchorMin.x) * pr.width, s.y - (anchorMax.y - anchorMin.y) * pr.height};
}

namespace {
Vec2 anchorReference(const RectTransform& rt) {
    Rect pr = rt.parentRect();
    return {pr.x + pr.width * (rt.anchorMin.x + (rt.anchorMax.x - rt.anchorMin.x) * rt.pivot.x),
            pr.y + pr.height * (rt.anchorMin.y + (rt.anchorMax.y - rt.anchorMin.y) * rt.pivot.y)};
}
}  // namespace

// Derived, not stored: it changes by itself when the parent is resized or the anchors or pivot are
// edited, while the object stays where it is.
Vec2 RectTransform::anchoredPosition() const {
    Vec3 lp = object().transform().localPosition();
    return Vec2{lp.x, lp.y} - anchorReference(*this);
}

void RectTransform::setAnchoredPosition(Vec2 p) {
    Vec2 ref = anchorReference(*this);
    Vec3 lp = object().transform().localPosition();
    // Depth is not part of an anchored position, so the old z is carried over.
    object().transform().setLocalPosition({ref.x + p.x, ref.y + p.y, lp.z});
}

void RectTransform::worldCorners(Vec3 out[4]) const {
    Rect r = rect();
    Affine m = object().transform().worldMatrix();
    // Corner order is bottom-left, top-left, top-right, bottom-right.
    out[0] = m.apply({r.x, r.y, 0});
    out[1] = m.apply({r.x, r.y + r.height, 0});
    out[2] = m.apply({r.x + r.width, r.y + r.height, 0});
    out[3] = m.apply({r.x + r.width, r.y, 0});
}

ENG_COMPONENT(RectTransform) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("sizeDelta", &RectTransform::sizeDelta);
    // Loads into a holding field, because turning it into a local position needs the parent's
    // rectangle; Awake does that.
    t.field("anchoredPosition", &RectTransform::anchoredPositionOnLoad);
}

// ------------------------------------------------------------------------------------- Canvas

void Canvas::Awake() {
    // Must come before layout, which stores the canvas size in this component.
    if (!object().getComponent<RectTransform>()) object().addComponent<RectTransform>();
    if (isRoot()) layout();
}

// A canvas above counts even when it is disabled.
bool Canvas::isRoot() const {
    for (Object* p = object().parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return false;
    return true;
}

// The loop does not stop at the first canvas found, so the topmost one wins.
const Canvas& Canvas::rootCanvas() const {
    const Canvas* root = this;
    for (Object* p = object().parent(); p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) root = c;
    return *root;
}

// Screen pixels per canvas unit. "expand" takes the smaller ratio, so the whole reference area
// fits. Otherwise the two ratios are blended as powers of two: at 2560 x 720 with reference 1280 x
// 720 the logs are 1 and 0, so a match of 0 gives 2, 1 gives 1 and 0.5 gives about 1.41.
float Canvas::scaleFactor() const {
    float w = static_cast<float>(screen::width()), h = static_cast<float>(screen::height());
    if (screenMatchMode == "expand") return std::min(w / referenceResolution.x, h / referenceResolution.y);
    float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * matchWidthOrHeight);
}

void Canvas::layout() {
    if (!isRoot()) return;
    float sf = scaleFactor();
    Vec2 size{static_cast<float>(screen::width()) / sf, static_cast<float>(screen::height()) / sf};
    Transform& t = object().transform();
    if (overlay()) {
        // Overlay canvases use pixels as world units, which is why toScreen and fromScreen can
        // pass x and y straight through.
        t.setPosition({screen::width() * 0.5f, screen::height() * 0.5f, 0});
        t.setLocalScale({sf, sf, 1});
    } else {
        const Camera* cam = Camera::main();
        // Makes the canvas height fill the camera's view: a view height of 10 and 720 canvas units
        // give a scale of 1/72.
        float s = cam->viewHeight() / size.y;
        Vec3 cp = cam->position();
        t.setPosition({cp.x, cp.y, cp.z + planeDistance});
        t.setLocalScale({s, s, 1});
    }
    t.setLocalEulerAngles({0, 0, 0});
    auto* rt = object().getComponent<RectTransform>();
    // Position and scale are refreshed on every call because the camera may have moved; the
    // rectangle is touched only when the size really changed.
    if (!rt || size == laidOut_) return;
    // A size of zero means no layout has run yet. There is then no earlier canvas size that the
    // children's anchored positions could be kept against, so the size is simply set.
    bool first = laidOut_ == Vec2{0, 0};
    auto apply = [&] {
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = size;
    };
    if (first) apply();
    else ui::resizeKeepingChildren(object(), apply);
    laidOut_ = size;
}

// The root's mode decides; a nested canvas's own renderMode is not consulted.
Vec2 Canvas::toScreen(Vec3 world) const {
    const Canvas& root = rootCanvas();
    if (root.overlay()) return {world.x, world.y};
    Vec3 s = Camera::main()->worldToScreen(world);
    return {s.x, s.y};
}

Vec3 Canvas::fromScreen(Vec2 s) const {
    const Canvas& root = rootCanvas();
    if (root.overlay()) return {s.x, s.y, 0};
    // Uses the depth at which layout placed the canvas, so the point lies on the canvas plane.
    return Camera::main()->screenToWorld({s.x, s.y, root.planeDistance});
}

ENG_COMPONENT(Canvas) {
    t.field("renderMode", &Canvas::renderMode);
    t.field("planeDistance", &Canvas::planeDistance);
    t.field("sortingOrder", &Canvas::sortingOrder);
    t.field("overrideSorting", &Canvas::overrideSorting);
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("screenMatchMode", &Canvas::screenMatchMode);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

// ------------------------------------------------------------------------------------ Graphic

void Graphic::Awake() {
    if (!object().getComponent<RectTransform>()) object().addComponent<RectTransform>();
}

// The nearest canvas, starting with the graphic's own object, unlike rootCanvas, which goes to the
// top.
Canvas* Graphic::canvas() const {
    for (Object* o = &object(); o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) return c;
    return nullptr;
}

RectTransform* Graphic::rectTransform() const { return object().getComponent<RectTransform>(); }

namespace {
// The point in the graphic's rect space, and (u, v) within the rect.
bool localHit(const Graphic& g, Vec2 screen, Vec2& uv) {
    Vec2 local;
    if (!ui::screenToLocal(g.object(), screen, local)) return false;
    RectTransform* rt = g.rectTransform();
    if (!rt) return false;
    Rect r = rt->rect();
    // An empty rectangle cannot be hit, and uv below would divide by zero.
    if (r.width <= 0 || r.height <= 0) return false;
    if (local.x < r.x || local.y < r.y || local.x > r.x + r.width || local.y > r.y + r.height) return false;
    uv = {(local.x - r.x) / r.width, (local.y - r.y) / r.height};
    return true;
}

// Every enabled filter on the graphic's own object must agree; filters on its parents are not
// asked.
bool filtersAllow(const Graphic& g, Vec2 screen) {
    for (auto& c : g.object().components())
        if (auto* f = dynamic_cast<const RaycastFilter*>(c.get()))
            if (c->enabled() && !f->isRaycastLocationValid(screen)) return false;
    return true;
}

// While null, images are hit by their rectangle alone.
ui::AlphaSampler gSampler = nullptr;
}  // namespace

bool Graphic::hitTest(Vec2 screen) const {
    Vec2 uv;
    return localHit(*this, screen, uv) && filtersAllow(*this, screen);
}

// -------------------------------------------------------------------------------------- Image

void Image::Awake() {
    Graphic::Awake();
    auto* rt = rectTransform();
    // A zero sizeDelta means "no size given" only when the anchors coincide; with stretched
    // anchors it means filling them exactly, and must stay.
    if (rt && sprite && rt->sizeDelta == Vec2{0, 0} && rt->anchorMin == rt->anchorMax) setNativeSize();
}

void Image::setNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !sprite) return;
    // Once the anchors meet, sizeDelta is the whole size, whatever the parent measures.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = {sprite.width(), sprite.height()};
}

namespace {
// One axis of a nine-patch: a position in the drawn rectangle (0..size) to one in the sprite
// (0..native), corners kept, middle stretched, borders shrunk together when they do not fit.
float slicedAxis(float x, float size, float native, float lo, float hi) {
    // Shrinks the borders when they do not fit: two borders of 20 in a size of 20 give k = 0.5, so
    // each is drawn 10 wide and x = 5 maps to 10 in the sprite.
    float k = lo + hi > size && lo + hi > 0 ? size / (lo + hi) : 1;
    float l = lo * k, h = hi * k;
    if (x <= l) return k > 0 ? x / k : 0;
    if (x >= size - h) return native - (size - x) / (k > 0 ? k : 1);
    float mid = size - l - h;
    // The middle: with size 200, native 60 and borders of 20, x = 100 is halfway through the
    // stretched 160, so it maps to 20 + 0.5 * 20 = 30.
    return lo + (mid > 0 ? (x - l) / mid : 0) * (native - lo - hi);
}
}  // namespace

// Where a point of the rectangle (uv 0..1) falls on the sprite as it is drawn; false when the
// drawing does not cover it (letterboxed or not yet filled).
bool Image::spriteUv(Vec2 rectUv, Vec2& out) const {
    auto* rt = rectTransform();
    if (!rt || !sprite) return false;
    Rect r = rt->rect();
    float sw = sprite.width(), sh = sprite.height();
    if (sw <= 0 || sh <= 0) return false;
    float x = rectUv.x * r.width, y = rectUv.y * r.height;
    if (type == "sliced") {
        const float* b = sprite.info()->border;  // left, bottom, right, top
        out = {slicedAxis(x, r.width, sw, b[0], b[2]) / sw, slicedAxis(y, r.height, sh, b[1], b[3]) / sh};
        return true;
    }
    if (type == "tiled") {
        // Tiles repeat from the bottom-left at native size: x = 150 with a sprite 64 wide falls 22
        // into the third tile.
        out = {std::fmod(x, sw) / sw, std::fmod(y, sh) / sh};
        return true;
    }
    if (type == "filled") {
        float along = fillMethod == "vertical" ? rectUv.y : rectUv.x;
        // Origin 1 fills from the far end: with fillAmount 0.25 only positions from 0.75 up are
        // covered.
        if (fillOrigin == 1) along = 1 - along;
        if (along > fillAmount) return false;
    }
    if (preserveAspect && type != "filled") {
        // Fits the sprite whole and centres it. A 100 x 100 sprite in a 200 x 100 rectangle leaves
        // 50 free on each side: x = 40 misses, and x = 75 maps to 0.25.
        float scale = std::min(r.width / sw, r.height / sh);
        float dw = sw * scale, dh = sh * scale;
        float ox = (r.width - dw) / 2, oy = (r.height - dh) / 2;
        if (x < ox || x > ox + dw || y < oy || y > oy + dh) return false;
        out = {(x - ox) / dw, (y - oy) / dh};
        return true;
    }
    out = rectUv;
    return true;
}

bool Image::hitTest(Vec2 screen) const {
    Vec2 uv;
    if (!localHit(*this, screen, uv)) return false;
    // The threshold is compared at the point of the sprite that is drawn there, so stretched,
    // tiled or letterboxed images are tested as they look. Parts that the drawing leaves uncovered
    // count as misses.
    if (alphaHitTestMinimumThreshold > 0 && sprite && gSampler) {
        Vec2 suv;
        if (!spriteUv(uv, suv)) return false;
        if (gSampler(sprite, suv.x, suv.y) < alphaHitTestMinimumThreshold) return false;
    }
    return filtersAllow(*this, screen);
}

ENG_COMPONENT(Graphic) {
    t.field("color", &Graphic::color);
    t.field("raycastTarget", &Graphic::raycastTarget);
}

ENG_COMPONENT(Image) {
    t.inherit<Graphic>();
    t.field("sprite", &Image::sprite);
    t.field("imageType", &Image::type);  // "type" names the component in scene files
    t.field("fillAmount", &Image::fillAmount);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("preserveAspect", &Image::preserveAspect);
    t.field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold);
    t.op("SetNativeSize", &Image::setNativeSize);
}

// Picks the smallest size with the sprite's aspect that covers the parent. For a parent of 800 x
// 600 and aspect 2 it compares 800 with 1200 and 600 with 400, giving 1200 x 600. Only the anchors
// and size are set; the position is left alone.
void AspectCover::fit() {
    auto* img = object().getComponent<Image>();
    auto* rt = object().getComponent<RectTransform>();
    if (!img || !rt || !img->sprite || img->sprite.height() <= 0) return;
    Rect pr = rt->parentRect();
    if (pr.width <= 0 || pr.height <= 0) return;
    float aspect = img->sprite.width() / img->sprite.height();
    Vec2 size{std::max(pr.width, pr.height * aspect), std::max(pr.height, pr.width / aspect)};
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->sizeDelta = size;
}

ENG_COMPONENT(AspectCover) {}

ENG_COMPONENT(Text) {
    t.inherit<Graphic>();
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("alignment", &Text::alignment);
    t.field("bold", &Text::bold);
    t.field("outlineColor", &Text::outlineColor);
    t.field("outlineWidth", &Text::outlineWidth);
}

// ------------------------------------------------------------------------------------- Slider

void Slider::Awake() { setValue(initialValue); }

// Works for reversed ranges too: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25. An empty
// range counts as 0 instead of dividing by zero.
float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setValue(float v) {
    float before = value_;
    // std::clamp needs its bounds in order, hence the min and max for a reversed range.
    value_ = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    placeFill();
    // Runs after the fill is placed, so listeners see the slider finished. An unchanged value
    // stays silent, which also ends the recursion when a listener sets the same value again.
    if (value_ != before) invokeAll(onValueChanged);
}

void Slider::placeFill() {
    Object* fill = fillRect.get();
    if (!fill) return;
    auto* rt = fill->getComponent<RectTransform>();
    if (!rt) return;
    // Whatever hangs on the fill (a handle at its end) keeps its anchored place as it grows.
    ui::resizeKeepingChildren(*fill, [&] { anchorFill(*rt); });
}

// Moves the anchors along the slider's direction only and keeps those across it. With n = 0.25,
// rightToLeft spans 0.75 to 1. Any unknown direction name is taken as top to bottom.
void Slider::anchorFill(RectTransform& rtRef) {
    RectTransform* rt = &rtRef;
    float n = normalizedValue();
    if (direction == "leftToRight") {
        rt->anchorMin = {0, rt->anchorMin.y};
        rt->anchorMax = {n, rt->anchorMax.y};
    } else if (direction == "rightToLeft") {
        rt->anchorMin = {1 - n, rt->anchorMin.y};
        rt->anchorMax = {1, rt->anchorMax.y};
    } else if (direction == "bottomToTop") {
        rt->anchorMin = {rt->anchorMin.x, 0};
        rt->anchorMax = {rt->anchorMax.x, n};
    } else {
        rt->anchorMin = {rt->anchorMin.x, 1 - n};
        rt->anchorMax = {rt->anchorMax.x, 1};
    }
    // The fill spans its anchors exactly.
    rt->setAnchoredPosition({0, 0});
}

ENG_COMPONENT(Slider) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("fillRect", &Slider::fillRect);
    t.field("direction", &Slider::direction);
    // Goes to initialValue so that Awake can send it through setValue, which clamps it and places
    // the fill.
    t.field("value", &Slider::initialValue);
    t.field("onValueChanged", &Slider::onValueChanged);
    t.op("SetValue", &Slider::setValue);
}

// ------------------------------------------------------------------------------------- Button

int Button::addListener(Callback<void()> fn) {
    // Ids count up and are not reused, so removing an old id cannot hit a newer listener.
    listeners_.push_back({nextId_, std::move(fn)});
    return nextId_++;
}

void Button::removeListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Button::removeAllListeners() { listeners_.clear(); }

// The bound onClick list runs first, then the listeners. A listener removed during the click still
// gets this call, and one added during it waits for the next. interactable is checked in
// onPointer, not here.
void Button::click() {
    invokeAll(onClick);
    // A listener may remove listeners: call a copy.
    auto copy = listeners_;
    for (auto& l : copy) l.fn();
}

bool Button::handles(PointerEventType type) const {
    return type == PointerEventType::Down || type == PointerEventType::Up || type == PointerEventType::Click;
}

void Button::onPointer(PointerEventType type, const PointerData&) {
    if (!interactable) return;
    switch (type) {
        case PointerEventType::Down:
            // A repeated Down while pressed must not record the already shrunken scale as the rest
            // scale.
            if (pressScale != 1 && !pressed_) {
                restScale_ = transform().localScale();
                tweens::scale(object(), Vec3::scale(restScale_, {pressScale, pressScale, 1}), 0.08f)
                    .setEase(tw::Ease::OutQuad);
            }
            pressed_ = true;
            break;
        case PointerEventType::Up:
            if (pressScale != 1 && pressed_)
                tweens::scale(object(), restScale_, 0.18f).setEase(tw::Ease::OutBack);
            pressed_ = false;
            break;
        case PointerEventType::Click:
            click();
            break;
        default:
            break;
    }
}

ENG_COMPONENT(Button) {
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.field("pressScale", &Button::pressScale);
    t.op("Click", &Button::click);
}

// ------------------------------------------------------------------------------- EventTrigger

namespace {
const CallList& listFor(const EventTrigger& e, PointerEventType type) {
    switch (type) {
        case PointerEventType::Down: return e.down;
        case PointerEventType::Up: return e.up;
        case PointerEventType::Drag: return e.drag;
        case PointerEventType::Enter: return e.enter;
        case PointerEventType::Exit: return e.exit;
        case PointerEventType::Click: return e.click;
    }
    return e.down;
}
}  // namespace

// Like the usual engines' trigger component, it claims every pointer event, bound or not, so an
// item's presses never fall through to what lies behind it.
bool EventTrigger::handles(PointerEventType) const { return true; }

namespace {
// Set only while an EventTrigger is answering an event; null otherwise.
const PointerData* g_currentPointer = nullptr;
}

void EventTrigger::onPointer(PointerEventType type, const PointerData& data) {
    // Bound operations take no event argument; they ask for the event they are answering.
    const PointerData* outer = g_currentPointer;
    // Bound operations may dispatch another event from within this one. The destructor puts the
    // outer event back on every way out, so currentPointer() is right again for the operations
    // that follow. The pointer refers to the caller's data and must not be kept beyond the call.
    g_currentPointer = &data;
    struct Restore {
        const PointerData* was;
        ~Restore() { g_currentPointer = was; }
    } restore{outer};
    invokeAll(listFor(*this, type));
}

const PointerData* ui::currentPointer() { return g_currentPointer; }

ENG_COMPONENT(EventTrigger) {
    t.field("down", &EventTrigger::down);
    t.field("up", &EventTrigger::up);
    t.field("drag", &EventTrigger::drag);
    t.field("enter", &EventTrigger::enter);
    t.field("exit", &EventTrigger::exit);
    t.field("click", &EventTrigger::click);
}

// -------------------------------------------------------------------------------- draw order

namespace ui {
namespace {

// A run of consecutive items that sort together, with end exclusive. One canvas can own several
// runs when nested canvases with their own order interrupt it.
struct Batch {
    const Canvas* root;
    int rank;   // camera canvases under overlay ones
    int order;  // sorting order
    size_t seq;
    size_t begin, end;  // range in the scratch list
};

// Kept between calls so that the vectors hold on to their capacity.
struct DrawScratch {
    std::vector<DrawItem> items;
    std::vector<DrawItem> sorted;
    std::vector<Batch> batches;
};
DrawScratch& scratch() {
    static DrawScratch s;
    return s;
}

void walk(Object& o, const Canvas* root, int rank, int order, DrawScratch& s);

// Expects the enclosing batch to be the last one. It closes that batch, collects the nested canvas
// into its own, then opens a continuation for the siblings that follow: two items, a nested canvas
// with three, then more give the ranges 0-2, 2-5 and 5 onwards.
void startBatch(Object& o, const Canvas* root, int rank, int order, DrawScratch& s) {
    size_t parentBatch = s.batches.size() - 1;
    s.batches[parentBatch].end = s.items.size();
    s.batches.push_back({root, rank, order, s.batches.size(), s.items.size(), s.items.size()});
    walk(o, root, rank, order, s);
    // Deeper overrides may have appended batches, so the open one is the last, not necessarily the
    // one pushed above.
    s.batches.back().end = s.items.size();
    // Resume the enclosing batch after the nested canvas.
    Batch outer = s.batches[parentBatch];
    // The continuation's later seq makes it draw over the nested canvas when their orders are
    // equal, as the hierarchy would.
    s.batches.push_back({outer.root, outer.rank, outer.order, s.batches.size(), s.items.size(), s.items.size()});
}

void walkChildren(Object& o, const Canvas* root, int rank, int order, DrawScratch& s) {
    for (size_t i = 0; i < o.childCount(); ++i) {
        Object& c = *o.child(i);
        if (!c.activeInHierarchy()) continue;
        auto* nested = c.getComponent<Canvas>();
        // A nested canvas that is disabled or does not override sorting gets no batch; its
        // graphics stay in the current one.
        if (nested && nested->enabled() && nested->overrideSorting)
            startBatch(c, root, rank, nested->sortingOrder, s);
        else
            walk(c, root, rank, order, s);
    }
}

// An object's own graphics go in before its children's, so children are drawn over their parent
// and later siblings over earlier ones.
void walk(Object& o, const Canvas* root, int rank, int order, DrawScratch& s) {
    for (auto& comp : o.components())
        if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->enabled()) s.items.push_back({g, root});
    walkChildren(o, root, rank, order, s);
}

void findRoots(Object& o, DrawScratch& s) {
    if (!o.activeInHierarchy()) return;
    if (auto* c = o.getComponent<Canvas>(); c && c->enabled()) {
        int rank = c->overlay() ? 1 : 0;
        s.batches.push_back({c, rank, c->sortingOrder, s.batches.size(), s.items.size(), s.items.size()});
        walk(o, c, rank, c->sortingOrder, s);
        s.batches.back().end = s.items.size();
        // walk has already covered everything below this canvas; searching on would list nested
        // canvases twice.
        return;
    }
    for (size_t i = 0; i < o.childCount(); ++i) findRoots(*o.child(i), s);
}

}  // namespace

// Rebuilt on every call into shared storage, so the returned reference holds only until the next
// call, and raycast makes one too.
const std::vector<DrawItem>& drawList() {
    auto& s = scratch();
    s.items.clear();
    s.sorted.clear();
    s.batches.clear();
    for (Scene* sc : {&world::activeScene(), &world::persistentScene()})
        for (size_t i = 0; i < sc->roots.size(); ++i) findRoots(*sc->roots[i], s);
    // seq is unique, so a plain sort keeps the order stable without the temporary buffer.
    std::sort(s.batches.begin(), s.batches.end(), [](const Batch& a, const Batch& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.order != b.order) return a.order < b.order;
        return a.seq < b.seq;
    });
    for (auto& b : s.batches)
        for (size_t i = b.begin; i < b.end; ++i) s.sorted.push_back(s.items[i]);
    return s.sorted;
}

Graphic* raycast(Vec2 screenPos) {
    const auto& list = drawList();
    // From the end, because the last item is drawn on top. Graphics that are not raycast targets
    // let the point through to those behind them.
    for (size_t i = list.size(); i-- > 0;) {
        Graphic* g = list[i].graphic;
        if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
        if (g->hitTest(screenPos)) return g;
    }
    return nullptr;
}

// Looks at the scenes' root objects only, not at canvases deeper in the hierarchy.
void layoutCanvases() {
    for (Scene* sc : {&world::activeScene(), &world::persistentScene()})
        for (size_t i = 0; i < sc->roots.size(); ++i) {
            Object& r = *sc->roots[i];
            if (auto* c = r.getComponent<Canvas>()) c->layout();
        }
}

namespace {
// Starts at the object itself and answers with the topmost canvas, the one whose mode and plane
// define the mapping.
const Canvas* canvasOf(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) return &c->rootCanvas();
    return nullptr;
}
}  // namespace

Vec2 localToScreen(const Object& o, Vec3 local) {
    Vec3 world = o.transform().worldMatrix().apply(local);
    if (const Canvas* c = canvasOf(o)) return c->toScreen(world);
    Vec3 s = Camera::main()->worldToScreen(world);
    return {s.x, s.y};
}

Vec2 screenCentre(const Object& o) {
    if (auto* rt = o.getComponent<RectTransform>()) {
        // The centre of the rectangle, not the pivot: with pivot (0, 0) and size 100 x 40 it is
        // local (50, 20).
        Rect r = rt->rect();
        return localToScreen(o, {r.x + r.width / 2, r.y + r.height / 2, 0});
    }
    return localToScreen(o, {0, 0, 0});
}

bool screenToLocal(const Object& o, Vec2 screenPos, Vec2& local) {
    Vec3 world;
    if (const Canvas* c = canvasOf(o)) {
        world = c->fromScreen(screenPos);
    } else {
        // Outside a canvas the point is taken 100 in front of the camera, which for the default
        // camera at z = -100 is the plane z = 0.
        world = Camera::main()->screenToWorld({screenPos.x, screenPos.y, 100});
    }
    Vec3 out;
    // On failure local keeps its old value, so callers must check the result.
    if (!o.transform().worldMatrix().inverseApply(world, out)) return false;
    local = {out.x, out.y};
    return true;
}

void setAlphaSampler(AlphaSampler sampler) { gSampler = sampler; }

namespace {
using Kept = std::vector<std::pair<RectTransform*, Vec2>>;
// Takes in every descendant, parents first, even below objects without a RectTransform: a resize
// passes down through stretched children and shifts their children's anchor points too.
void gatherAnchored(Object& p, Kept& keep) {
    for (size_t i = 0; i < p.childCount(); ++i) {
        Object& c = *p.child(i);
        if (auto* r = c.getComponent<RectTransform>()) keep.push_back({r, r->anchoredPosition()});
        gatherAnchored(c, keep);
    }
}
}  // namespace

// Records anchored positions, runs the change, then reapplies them. If a parent with a centred
// pivot grows from 200 to 300 wide, a child anchored 10 beyond its right edge moves from local x
// 110 to 160. The change must not destroy descendants, since raw pointers to them are held.
void resizeKeepingChildren(Object& o, const std::function<void()>& change) {
    // Parents before children, so each child's parent rectangle is final when it is placed.
    static Kept keep;  // reused: sliders move every frame
    // The shared list works as a stack: a nested call adds above base and trims back to it, so the
    // outer entries survive. Indexes are used because such a call may reallocate the list.
    size_t base = keep.size();
    gatherAnchored(o, keep);
    change();
    for (size_t i = base; i < keep.size(); ++i) keep[i].first->setAnchoredPosition(keep[i].second);
    keep.resize(base);
}

}  // namespace ui
}  // namespace eng
