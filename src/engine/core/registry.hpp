#pragma once
// The component registry: each component type registers, next to its own code, its type name,
// the fields scene data may set and the operations scene data may bind.
//
//   ENG_COMPONENT(WashStep) {
//       t.field("stepObjs", &WashStep::stepObjs);
//       t.op("AllDone", &WashStep::AllDone);
//   }
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"
#include "engine/core/value.hpp"

namespace eng {

using json = nlohmann::json;

// What a string field names, so the checker can verify it exists.
enum class Names { Nothing, Clip, Prefab, Text, Sprite };

// Handed to field readers by the scene loader (and by the checker, which only collects errors).
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Reports a problem with the value being read; the loader prefixes file and path.
    virtual void error(const std::string& message) = 0;
    // Resolves an object path once every object of the file exists; `assign` reports misses.
    virtual void defer(std::function<void(LoadContext&)> fn) = 0;
    // Available inside deferred calls: the object at a path ("" or null → none).
    virtual Object* resolve(const std::string& path) = 0;
    virtual Sprite sprite(const std::string& name) = 0;
    virtual void checkNamed(Names kind, const std::string& name) = 0;
    // Where the value being read sits in the file, for messages.
    std::string where;
};

// Maps references of a copied subtree onto the copy (identity outside it).
using Remap = std::function<Handled*(Handled*)>;

// A bound operation: the scene's button click lists and pointer-event bindings.
struct Call {
    Ref<Component> target;
    std::string op;
    Value arg;
    void operator()() const;
};
using CallList = std::vector<Call>;
void invokeAll(const CallList& calls);

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const json&, LoadContext&)> read;
    std::function<void(const Component& from, Component& to, const Remap&)> copy;
};

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const Value&)> call;
};

// What a type's code does to its object's pictures that its scene data cannot tell, so they can be
// rasterised before the scene opens (render/scene_pictures.hpp): the local scales it gives the
// object as it starts or is enabled, and the pictures it shows by name.
struct PictureHints {
    bool scaled = false;
    Vec3 lo{1, 1, 1}, hi{1, 1, 1};  // smallest and largest local scale, per axis
    // Sprites (shown in the object's rectangle, or at their own size where it has no image) and
    // prefabs it makes, from the component's scene data.
    std::function<void(const json& component, std::vector<std::string>& names)> shows;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::unique_ptr<Component> (*make)() = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<std::type_index> bases;
    bool merged = false;
    PictureHints pictures;
    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
};

class Registry {
public:
    static Registry& get();
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    TypeInfo& add(std::string name, std::type_index type, std::unique_ptr<Component> (*make)());
    std::vector<const TypeInfo*> all() const;

private:
    void finalize() const;
    void merge(TypeInfo& t) const;
    std::vector<std::unique_ptr<TypeInfo>> types_;
    mutable bool finalized_ = false;
};

// ------------------------------------------------------------------------------ field codecs

template <class T, class = void>
struct Codec;

namespace detail {
bool readNumber(const json& j, float& out, LoadContext& ctx);
bool readFloats(const json& j, float* out, int n, int minN, LoadContext& ctx);
// A whole number that fits an int (1e20 does not: converting it would be undefined).
bool intOf(const json& j, int& out);
}  // namespace detail

template <>
struct Codec<bool> {
    static void read(const json& j, bool& v, LoadContext& ctx) {
        if (j.is_boolean()) v = j.get<bool>();
        else ctx.error("expected true or false");
    }
};
template <>
struct Codec<int> {
    static void read(const json& j, int& v, LoadContext& ctx) {
        if (!detail::intOf(j, v)) ctx.error("expected an integer that fits in 32 bits");
    }
};
template <>
struct Codec<float> {
    static void read(const json& j, float& v, LoadContext& ctx) { detail::readNumber(j, v, ctx); }
};
template <>
struct Codec<std::string> {
    static void read(const json& j, std::string& v, LoadContext& ctx) {
        if (j.is_string()) v = j.get<std::string>();
        else ctx.error("expected a string");
    }
};
template <>
struct Codec<Vec2> {
    static void read(const json& j, Vec2& v, LoadContext& ctx) { detail::readFloats(j, &v.x, 2, 2, ctx); }
};
template <>
struct Codec<Vec3> {
    static void read(const json& j, Vec3& v, LoadContext& ctx) {
        float f[3] = {0, 0, 0};
        if (detail::readFloats(j, f, 3, 2, ctx)) v = {f[0], f[1], f[2]};
    }
};
template <>
struct Codec<Rect> {
    static void read(const json& j, Rect& v, LoadContext& ctx) { detail::readFloats(j, &v.x, 4, 4, ctx); }
};
template <>
struct Codec<Color> {
    // [r, g, b, a] in 0..1 (a optional) or "#rrggbb" / "#rrggbbaa".
    static void read(const json& j, Color& v, LoadContext& ctx);
};
template <>
struct Codec<Sprite> {
    static void read(const json& j, Sprite& v, LoadContext& ctx) {
        if (j.is_null()) v = Sprite();
        else if (j.is_string()) v = j.get<std::string>().empty() ? Sprite() : ctx.sprite(j.get<std::string>());
        else ctx.error("expected a sprite name");
    }
};
template <>
struct Codec<Ref<Object>> {
    static void read(const json& j, Ref<Object>& v, LoadContext& ctx);
    static void copy(const Ref<Object>& from, Ref<Object>& to, const Remap& remap) {
        to = Ref<Object>(static_cast<Object*>(remap(from.get())));
    }
};
// References to a component: the path of its object; the component is found by type.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(const json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) return;
        if (!j.is_string()) return ctx.error("expected an object path");
        std::string path = j.get<std::string>();
        if (path.empty()) return;
        std::string where = ctx.where;
        Ref<T>* slot = &v;
        ctx.defer([slot, path, where](LoadContext& c) {
            Object* o = c.resolve(path);
            if (!o) {
                c.where = where;
                return c.error("no object at path \"" + path + "\"");
            }
            T* comp = o->getComponent<T>();
            if (!comp) {
                c.where = where;
                return c.error("object \"" + path + "\" has no " + std::string(typeid(T).name()));
            }
            *slot = Ref<T>(comp);
        });
    }
    static void copy(const Ref<T>& from, Ref<T>& to, const Remap& remap) {
        to = Ref<T>(static_cast<T*>(static_cast<Component*>(remap(from.get()))));
    }
};
template <>
struct Codec<Call> {
    static void read(const json& j, Call& v, LoadContext& ctx);
    static void copy(const Call& from, Call& to, const Remap& remap);
};
template <class T>
struct Codec<std::vector<T>> {
    static void read(const json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) return ctx.error("expected a list");
        v.clear();
        v.resize(j.size());  // sized once: deferred reference reads keep element addresses
        std::string base = ctx.where;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.where = base + "[" + std::to_string(i) + "]";
            Codec<T>::read(j[i], v[i], ctx);
        }
        ctx.where = base;
    }
    static void copy(const std::vector<T>& from, std::vector<T>& to, const Remap& remap);
};

template <class T, class = void>
struct HasCopy : std::false_type {};
template <class T>
struct HasCopy<T, std::void_t<decltype(Codec<T>::copy(std::declval<const T&>(), std::declval<T&>(),
                                                      std::declval<const Remap&>()))>>
    : std::true_type {};

template <class T>
void copyValue(const T& from, T& to, const Remap& remap) {
    if constexpr (HasCopy<T>::value) Codec<T>::copy(from, to, remap);
    else to = from;
}

template <class T>
void Codec<std::vector<T>>::copy(const std::vector<T>& from, std::vector<T>& to, const Remap& remap) {
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) copyValue(from[i], to[i], remap);
}

// ------------------------------------------------------------------------------- operations

template <class A>
struct ArgOf;
template <> struct ArgOf<void> { static constexpr ArgKind kind = ArgKind::None; };
template <> struct ArgOf<int> { static constexpr ArgKind kind = ArgKind::Int; static int get(const Value& v); };
template <> struct ArgOf<float> { static constexpr ArgKind kind = ArgKind::Float; static float get(const Value& v); };
template <> struct ArgOf<bool> { static constexpr ArgKind kind = ArgKind::Bool; static bool get(const Value& v); };
template <> struct ArgOf<std::string> { static constexpr ArgKind kind = ArgKind::String; static std::string get(const Value& v); };
template <> struct ArgOf<Sprite> { static constexpr ArgKind kind = ArgKind::Sprite; static Sprite get(const Value& v); };
template <> struct ArgOf<Object*> { static constexpr ArgKind kind = ArgKind::Object; static Object* get(const Value& v); };

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F, class Owner>
        requires std::is_base_of_v<Owner, T>
    TypeBuilder& field(std::string name, F Owner::*member, Names names = Names::Nothing) {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member, names](Component& c, const json& j, LoadContext& ctx) {
            F& slot = static_cast<T&>(c).*member;
            Codec<F>::read(j, slot, ctx);
            (void)names;  // only string fields name resources
            if constexpr (std::is_same_v<F, std::string>) {
                if (names != Names::Nothing && !slot.empty()) ctx.checkNamed(names, slot);
            } else if constexpr (std::is_same_v<F, std::vector<std::string>>) {
                if (names != Names::Nothing)
                    for (auto& s : slot)
                        if (!s.empty()) ctx.checkNamed(names, s);
            }
        };
        f.copy = [member](const Component& from, Component& to, const Remap& remap) {
            copyValue(static_cast<const T&>(from).*member, static_cast<T&>(to).*member, remap);
        };
        replaceOrAdd(info_.fields, std::move(f));
        return *this;
    }

    template <class Owner>
        requires std::is_base_of_v<Owner, T>
    TypeBuilder& op(std::string name, void (Owner::*fn)()) {
        OpInfo o{std::move(name), ArgKind::None, [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }};
        replaceOrAdd(info_.ops, std::move(o));
        return *this;
    }
    template <class Owner, class A>
        requires std::is_base_of_v<Owner, T>
    TypeBuilder& op(std::string name, void (Owner::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        OpInfo o{std::move(name), ArgOf<Arg>::kind,
                 [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(ArgOf<Arg>::get(v)); }};
        replaceOrAdd(info_.ops, std::move(o));
        return *this;
    }
    // Any callable taking (T&) or (T&, Arg).
    TypeBuilder& opFn(std::string name, ArgKind kind, std::function<void(T&, const Value&)> fn) {
        OpInfo o{std::move(name), kind, [fn](Component& c, const Value& v) { fn(static_cast<T&>(c), v); }};
        replaceOrAdd(info_.ops, std::move(o));
        return *this;
    }

    // As it starts or is enabled, the type's code gives its object local scales between `lo` and
    // `hi` (tweens::reach gives a tween's, ease included).
    TypeBuilder& drawnScaled(Vec3 lo, Vec3 hi) {
        info_.pictures.scaled = true;
        info_.pictures.lo = lo;
        info_.pictures.hi = hi;
        return *this;
    }
    // Pictures the type's code shows that no field names (see PictureHints::shows).
    TypeBuilder& shows(std::function<void(const json& component, std::vector<std::string>& names)> fn) {
        info_.pictures.shows = std::move(fn);
        return *this;
    }

    // Takes over the fields and operations a registered base class declares (merged on first
    // use of the registry, once every file's registrations have run).
    template <class Base>
        requires std::is_base_of_v<Base, T>
    TypeBuilder& inherit() {
        info_.bases.push_back(typeid(Base));
        return *this;
    }

private:
    template <class V>
    static void replaceOrAdd(std::vector<V>& list, V item) {
        for (auto& e : list)
            if (e.name == item.name) {
                e = std::move(item);
                return;
            }
        list.push_back(std::move(item));
    }
    TypeInfo& info_;
};

template <class T>
struct Registration {
    Registration(const char* name, void (*describe)(TypeBuilder<T>&)) {
        TypeInfo& info = Registry::get().add(name, typeid(T), []() -> std::unique_ptr<Component> {
            return std::make_unique<T>();
        });
        TypeBuilder<T> builder(info);
        describe(builder);
    }
};

}  // namespace eng

// Registers a component type under its class name.
#define ENG_COMPONENT(Type)                                                   \
    static void engDescribe_##Type(::eng::TypeBuilder<Type>& t);              \
    static const ::eng::Registration<Type> engRegistration_##Type(#Type,      \
                                                                  &engDescribe_##Type); \
    static void engDescribe_##Type([[maybe_unused]] ::eng::TypeBuilder<Type>& t)
