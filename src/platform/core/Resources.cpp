/*
 * Keeps four separate maps from path to value, so one path may name both a material and a sprite.
 * Adding under a path already in use replaces the value, and the finders return pointers into the
 * maps rather than copies.
 */
#include "platform/core/Resources.h"

namespace engine {
namespace {

template <class Map>
const typename Map::mapped_type* lookup(const Map& map, std::string_view path) {
    // The maps' std::less<> compares a string_view with the keys directly, without building a
    // string.
    auto it = map.find(path);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

void Resources::addTemplate(std::string path, Template t) {
    // Replacing assigns within the existing map node, so a pointer found earlier stays valid and
    // sees the new value.
    templates_.insert_or_assign(std::move(path), std::move(t));
}
void Resources::addMaterial(std::string path, Material m) {
    materials_.insert_or_assign(std::move(path), std::move(m));
}
void Resources::addSprite(std::string path, Sprite s) { sprites_.insert_or_assign(std::move(path), std::move(s)); }
void Resources::addText(std::string path, std::string text) {
    texts_.insert_or_assign(std::move(path), std::move(text));
}

const Template* Resources::findTemplate(std::string_view path) const { return lookup(templates_, path); }
const Material* Resources::findMaterial(std::string_view path) const { return lookup(materials_, path); }
const Sprite* Resources::findSprite(std::string_view path) const { return lookup(sprites_, path); }
const std::string* Resources::findText(std::string_view path) const { return lookup(texts_, path); }

}  // namespace engine
