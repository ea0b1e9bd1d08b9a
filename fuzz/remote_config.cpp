// The remote ad configuration as a server might send it: the first document applied, then the
// same bytes as the scrambled second one.
#include "ads/ad_control.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/store/key_store.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    eng::keyStore().open(fuzzing::scratch() / "data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(fuzzing::text(data, size));
    eng::Object* o = eng::Object::create("AdManager");
    auto* ac = o->addComponent<game::AdControl>();
    ac->DEBUG = true;  // the log lines are built from the served values too
    (void)ac->applyFirst(body);
    ac->applySecond(body);
    try {
        (void)game::AdControl::decrypt(body + "%");
    } catch (const game::AdControl::BadValue&) {
        // refused as documented
    }
    eng::engine::reset();
    game::AdControl::instance = nullptr;
    return 0;
}
