#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Color.h"

namespace engine {

class GameObject;

// A named factory of an object tree: the engine makes the root object and the build function
// fills it with components and children.
struct Template {
    std::string name;
    std::function<void(GameObject& root)> build;
};

// A surface: a base colour and the name of a look that the renderer knows how to draw
// (a pattern such as stripes or a face); an empty look is a plain lit colour.
struct Material {
    std::string name;
    Color color;
    std::string look;
    Color secondary{0, 0, 0, 1};
};

// A picture by name; the renderer draws it from its look name. A sprite without a look is a
// plain panel in its tint (multiplied with the image's own colour).
struct Sprite {
    std::string name;
    std::string look;
    Color tint{1, 1, 1, 1};
};

// Everything loadable by resource path: templates, materials, sprites and texts.
class Resources {
public:
    void addTemplate(std::string path, Template t);
    void addMaterial(std::string path, Material m);
    void addSprite(std::string path, Sprite s);
    void addText(std::string path, std::string text);

    // Null when nothing is registered under the path.
    const Template* findTemplate(std::string_view path) const;
    const Material* findMaterial(std::string_view path) const;
    const Sprite* findSprite(std::string_view path) const;
    const std::string* findText(std::string_view path) const;

    const std::map<std::string, Material, std::less<>>& materials() const { return materials_; }
    const std::map<std::string, Sprite, std::less<>>& sprites() const { return sprites_; }

private:
    std::map<std::string, Template, std::less<>> templates_;
    std::map<std::string, Material, std::less<>> materials_;
    std::map<std::string, Sprite, std::less<>> sprites_;
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace engine
