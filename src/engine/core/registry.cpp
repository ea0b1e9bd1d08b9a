/*
 * Keeps the table of component types with their fields and operations, and converts JSON into the
 * values those fields and operations take. Types are added first; the first lookup then merges
 * inherited members into each type. Codecs read plain values at once but defer anything that names
 * an object, since its path is resolved in a later step. A Call ends up holding a target, an
 * operation name and a typed argument, and ArgOf unpacks that argument when the operation runs.
 */
#include "engine/core/registry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "engine/core/log.hpp"

namespace eng {

// The phrases are worded to complete the sentence "operation argument should be ..." in
// valueFromJson.
const char* argKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "nothing";
        case ArgKind::Int: return "an integer";
        case ArgKind::Float: return "a number";
        case ArgKind::String: return "a string";
        case ArgKind::Bool: return "true or false";
        case ArgKind::Sprite: return "a sprite name";
        case ArgKind::Object: return "an object path";
    }
    return "?";
}

// The result points into the fields vector, so it is valid until that vector changes; merge
// replaces the vector once per type.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

Registry& Registry::get() {
    static Registry r;
    return r;
}

TypeInfo& Registry::add(std::string name, std::type_index type, std::unique_ptr<Component> (*make)()) {
    // Adding the same C++ type again returns the existing entry, and the new name and factory are
    // ignored.
    for (auto& t : types_)
        if (t->type == type) return *t;
    // A repeated name is reported but still added; find by name then returns the earlier entry.
    for (auto& t : types_)
        if (t->name == name) std::fprintf(stderr, "component type name registered twice: %s\n", name.c_str());
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = type;
    info->make = make;
    // Entries are held by unique_ptr, so references handed out earlier survive growth of the
    // vector.
    types_.push_back(std::move(info));
    // Makes the next lookup run the merge again, which then does work just for types not yet
    // merged.
    finalized_ = false;
    return *types_.back();
}

void Registry::merge(TypeInfo& t) const {
    if (t.merged) return;
    // Set before the recursion, so a type reached again through its bases returns at once and its
    // inherited members are not added twice.
    t.merged = true;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    for (auto& b : t.bases) {
        auto it = std::find_if(types_.begin(), types_.end(), [&](auto& x) { return x->type == b; });
        // A base that was not registered contributes nothing and is not an error.
        if (it == types_.end()) continue;
        // The base must be complete before its lists are copied, so that members from its own
        // bases come along.
        merge(**it);
        for (auto& f : (*it)->fields) fields.push_back(f);
        for (auto& o : (*it)->ops) ops.push_back(o);
    }
    // An own item replaces an inherited one of the same name in place, otherwise it goes at the
    // end. Inherited [a, b] with own [b, c] becomes [a, own b, c], so base order is kept.
    auto over = [](auto& list, auto& own) {
        for (auto& item : own) {
            auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.name == item.name; });
            if (it != list.end()) *it = item;
            else list.push_back(item);
        }
    };
    over(fields, t.fields);
    over(ops, t.ops);
    t.fields = std::move(fields);
    t.ops = std::move(ops);
}

void Registry::finalize() const {
    if (finalized_) return;
    finalized_ = true;
    for (auto& t : types_) merge(*t);
}

const TypeInfo* Registry::find(std::string_view name) const {
    finalize();
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* Registry::find(std::type_index type) const {
    finalize();
    for (auto& t : types_)
        if (t->type == type) return t.get();
    return nullptr;
}

std::vector<const TypeInfo*> Registry::all() const {
    // Each lookup finalizes first, so callers see inherited members without having to ask for the
    // merge.
    finalize();
    std::vector<const TypeInfo*> out;
    for (auto& t : types_) out.push_back(t.get());
    return out;
}

const TypeInfo& typeInfoFor(std::type_index type, const char* fallbackName,
                            std::unique_ptr<Component> (*make)()) {
    // Once the fallback entry below has been added, later calls for the same type find it here.
    if (const TypeInfo* t = Registry::get().find(type)) return *t;
    // Unregistered (test or run-time only) types get an entry without fields or operations.
    return Registry::get().add(fallbackName, type, make);
}

// ----------------------------------------------------------------------------------- codecs

namespace detail {
// Finite as a float: 1e300 would become infinity and poison every sum and conversion after it.
bool floatOf(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

bool intOf(const json& j, int& out) {
    // Tested first because the JSON library also counts unsigned numbers as integers, and a huge
    // one read as int64_t would turn negative and could slip past the range check.
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const auto i = j.get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(i);
        return true;
    }
    if (!j.is_number_float()) return false;
    const double d = j.get<double>();
    // The range is checked before the cast, which would be undefined outside it. A whole number
    // such as 3.0 is accepted as 3, while 3.5 and NaN are refused.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) ||
        d != std::floor(d))
        return false;
    out = static_cast<int>(d);
    return true;
}

bool readNumber(const json& j, float& out, LoadContext& ctx) {
    if (!j.is_number()) {
        ctx.error("expected a number");
        return false;
    }
    if (!floatOf(j, out)) {
        ctx.error("number out of range");
        return false;
    }
    return true;
}

// Accepts between minN and n numbers and writes as many as the list holds, leaving the rest of out
// alone. n must be at most 4, the size of the local buffer.
bool readFloats(const json& j, float* out, int n, int minN, LoadContext& ctx) {
    if (!j.is_array() || static_cast<int>(j.size()) < minN || static_cast<int>(j.size()) > n) {
        ctx.error(minN == n ? "expected a list of " + std::to_string(n) + " numbers"
                            : "expected a list of " + std::to_string(minN) + " to " +
                                  std::to_string(n) + " numbers");
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.error("expected numbers");
            return false;
        }
    }
    // Values are collected here first, so a bad number late in the list leaves out untouched.
    float v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!floatOf(j[i], v[i])) {
            ctx.error("number out of range");
            return false;
        }
    }
    std::copy(v, v + j.size(), out);
    return true;
}
}  // namespace detail

void Codec<Color>::read(const json& j, Color& v, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha starts opaque and the six-digit form keeps it: "#ff8000" gives 1, about 0.502, 0
        // and 1.
        unsigned r = 0, g = 0, b = 0, a = 255;
        bool ok = false;
        if (s.size() == 7 && s[0] == '#') ok = std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3;
        if (s.size() == 9 && s[0] == '#') ok = std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4;
        if (!ok) return ctx.error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        v = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    // A three-number list leaves the fourth entry at 1, so the colour is opaque.
    float f[4] = {1, 1, 1, 1};
    if (detail::readFloats(j, f, 4, 3, ctx)) v = {f[0], f[1], f[2], f[3]};
}

void Codec<Ref<Object>>::read(const json& j, Ref<Object>& v, LoadContext& ctx) {
    // Null and the empty path both leave the reference as it was, without an error.
    if (j.is_null()) return;
    if (!j.is_string()) return ctx.error("expected an object path");
    std::string path = j.get<std::string>();
    if (path.empty()) return;
    std::string where = ctx.where;
    // The deferred step writes through this address, so the Ref must not move or be destroyed
    // before that step runs.
    Ref<Object>* slot = &v;
    ctx.defer([slot, path, where](LoadContext& c) {
        Object* o = c.resolve(path);
        if (!o) {
            // By the time the step runs, the context may describe another place, so the saved
            // position is put back for the message.
            c.where = where;
            return c.error("no object at path \"" + path + "\"");
        }
        *slot = Ref<Object>(o);
    });
}

namespace {
// Object paths are resolved immediately here, so this has to run once objects can be found;
// Codec<Call> calls it from its deferred step. Cases that break out of the switch share the type
// error at the end, while those with their own message return directly.
bool valueFromJson(const json& j, ArgKind kind, Value& out, LoadContext& ctx) {
    switch (kind) {
        case ArgKind::None:
            if (!j.is_null()) ctx.error("operation takes no argument");
            out = std::monostate{};
            return j.is_null();
        case ArgKind::Int: {
            int i = 0;
            // The first test is stricter than intOf alone: 3.0 is refused as an operation argument
            // although intOf would take it.
            if (!j.is_number_integer() || !detail::intOf(j, i)) break;
            out = i;
            return true;
        }
        case ArgKind::Float: {
            float f = 0;
            if (!detail::floatOf(j, f)) break;
            out = f;
            return true;
        }
        case ArgKind::String:
            if (!j.is_string()) break;
            out = j.get<std::string>();
            return true;
        case ArgKind::Bool:
            if (!j.is_boolean()) break;
            out = j.get<bool>();
            return true;
        case ArgKind::Sprite:
            if (!j.is_string() && !j.is_null()) break;
            // Null means a default Sprite; a name is looked up through the context.
            out = j.is_null() ? Sprite() : ctx.sprite(j.get<std::string>());
            return true;
        case ArgKind::Object:
            if (j.is_null()) {
                out = Ref<Object>();
                return true;
            }
            if (!j.is_string()) break;
            if (Object* o = ctx.resolve(j.get<std::string>())) {
                out = Ref<Object>(o);
                return true;
            }
            ctx.error("no object at path \"" + j.get<std::string>() + "\"");
            return false;
    }
    ctx.error(std::string("operation argument should be ") + argKindName(kind));
    return false;
}
}  // namespace

void Codec<Call>::read(const json& j, Call& v, LoadContext& ctx) {
    if (!j.is_object()) return ctx.error("expected {\"target\": path, \"op\": name}");
    // Unknown keys are errors, so a misspelt "arg" is reported instead of being silently dropped.
    for (auto& [key, val] : j.items())
        if (key != "target" && key != "component" && key != "op" && key != "arg")
            return ctx.error("unknown key \"" + key + "\" in a binding");
    if (!j.contains("target") || !j["target"].is_string() || !j.contains("op") || !j["op"].is_string())
        return ctx.error("a binding needs a \"target\" path and an \"op\" name");
    std::string path = j["target"].get<std::string>();
    std::string op = j["op"].get<std::string>();
    std::string component = j.contains("component") && j["component"].is_string()
                                ? j["component"].get<std::string>()
                                : "";
    // A missing argument becomes JSON null, which suits operations that take none and also passes
    // for sprite and object arguments.
    json arg = j.contains("arg") ? j["arg"] : json();
    std::string where = ctx.where;
    Call* slot = &v;
    // Captures copies of everything, because the JSON may be gone when this runs. The Call behind
    // slot has to stay at its address until then.
    ctx.defer([=](LoadContext& c) {
        c.where = where;
        Object* o = c.resolve(path);
        if (!o) return c.error("no object at path \"" + path + "\"");
        Component* target = nullptr;
        // With a component name, the first component of that type is taken. Without one, the first
        // that has the operation wins, so component order decides between several candidates.
        for (auto& comp : o->components()) {
            if (!component.empty() && comp->typeName() != component) continue;
            if (component.empty() && !comp->hasOp(op)) continue;
            target = comp.get();
            break;
        }
        if (!target)
            return c.error(component.empty()
                               ? "no component of \"" + path + "\" has operation " + op
                               : "object \"" + path + "\" has no " + component);
        // The operation's declared argument kind is needed before the JSON argument can be
        // converted.
        const OpInfo* info = target->type().op(op);
        if (!info) return c.error(component + " has no operation " + op);
        Value value;
        if (!valueFromJson(arg, info->arg, value, c)) return;
        // Written after all checks have passed, so a failed binding leaves the Call unchanged.
        slot->target = Ref<Component>(target);
        slot->op = op;
        slot->arg = std::move(value);
    });
}

void Codec<Call>::copy(const Call& from, Call& to, const Remap& remap) {
    to.target = Ref<Component>(static_cast<Component*>(remap(from.target.get())));
    to.op = from.op;
    to.arg = from.arg;
    // An object held as the argument needs remapping just like the target, or the copy would keep
    // pointing at the source's object.
    if (auto* ref = std::get_if<Ref<Object>>(&from.arg))
        to.arg = Ref<Object>(static_cast<Object*>(remap(ref->get())));
}

void Call::operator()() const {
    Component* c = target.get();
    // An unset binding, or one whose target no longer exists, does nothing.
    if (!c || op.empty()) return;
    c->callOp(op, arg);
}

void invokeAll(const CallList& calls) {
    // A call may change the list (a run-time action removing itself): iterate a copy.
    if (calls.empty()) return;
    // Calls removed from the original list during the loop still run in this pass.
    CallList copy = calls;
    for (auto& call : copy) call();
}

// ------------------------------------------------------------------------------- arguments

namespace {
template <class T>
T argOr(const Value& v, T def) {
    // A value of another type gives the default, with no conversion or error; the int and float
    // readers handle each other's type before coming here.
    if (auto* p = std::get_if<T>(&v)) return *p;
    return def;
}
}  // namespace

int ArgOf<int>::get(const Value& v) {
    if (auto* f = std::get_if<float>(&v)) {
        // Out of range or not a number: converting would be undefined.
        if (!(*f > -2147483648.0f && *f < 2147483648.0f)) return 0;
        // Truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        return static_cast<int>(*f);
    }
    return argOr<int>(v, 0);
}
float ArgOf<float>::get(const Value& v) {
    // Lets an operation that takes a float accept a stored integer; large integers may be rounded.
    if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
    return argOr<float>(v, 0.0f);
}
bool ArgOf<bool>::get(const Value& v) { return argOr<bool>(v, false); }
std::string ArgOf<std::string>::get(const Value& v) { return argOr<std::string>(v, ""); }
Sprite ArgOf<Sprite>::get(const Value& v) { return argOr<Sprite>(v, Sprite()); }
// Gives a plain pointer, null when the value holds no object reference, so operations must be
// ready for null.
Object* ArgOf<Object*>::get(const Value& v) { return argOr<Ref<Object>>(v, Ref<Object>()).get(); }

}  // namespace eng
