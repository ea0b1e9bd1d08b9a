#pragma once
// Engine-internal: the objects of destroyed copies (Object::instantiate), kept by original.
#include <memory>

namespace eng {

class Object;

struct CopyPool {
    // A destroyed object leaving the hierarchy (torn down and detached). The root of a copy
    // whose original still lives is kept: its components freed, its objects' references
    // nulled. True when kept (obj is then empty).
    static bool keep(std::unique_ptr<Object>& obj);
    // Everything kept is freed (the scene changes; tests).
    static void clear();
    // A kept copy of `original` (detached, no components, new identities), or null.
    static std::unique_ptr<Object> take(const Object& original);

  private:
    static void strip(Object& o);
    static void renew(Object& o);
};

}  // namespace eng
