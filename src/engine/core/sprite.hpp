#pragma once
// A sprite as components hold it: a shared, cached resource (null when unset). Two sprites are
// equal when they are the same resource, so "is the tap showing its closed picture" is a compare.
#include <memory>
#include <string>
#include <string_view>

namespace eng {
namespace res {
struct SpriteInfo;
}

class Sprite {
public:
    Sprite() = default;
    explicit Sprite(std::shared_ptr<const res::SpriteInfo> info) : info_(std::move(info)) {}
    // Loads (cached) from the resources by name, e.g. "Sprite/oil_pop_0"; null when missing.
    static Sprite load(std::string_view name);

    explicit operator bool() const { return info_ != nullptr; }
    bool operator==(const Sprite& o) const { return info_ == o.info_; }
    const res::SpriteInfo* info() const { return info_.get(); }
    const std::shared_ptr<const res::SpriteInfo>& shared() const { return info_; }
    const std::string& name() const;
    float width() const;   // native size in canvas units
    float height() const;

private:
    std::shared_ptr<const res::SpriteInfo> info_;
};

}  // namespace eng
