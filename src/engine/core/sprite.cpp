/*
 * Looks pictures up by name and reports their name and size, with an empty name and zero size for
 * an unset sprite.
 */
#include "engine/core/sprite.hpp"

#include "engine/resources/resources.hpp"

namespace eng {

Sprite Sprite::load(std::string_view name) { return Sprite(res::sprite(name)); }

const std::string& Sprite::name() const {
    static const std::string none;
    return info_ ? info_->name : none;
}
float Sprite::width() const { return info_ ? info_->width : 0.0f; }
float Sprite::height() const { return info_ ? info_->height : 0.0f; }

}  // namespace eng
