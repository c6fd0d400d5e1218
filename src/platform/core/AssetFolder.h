#pragma once

#include <optional>
#include <string>

namespace engine {

// The folder of the game's data files (the level text, the UI font): share/ringhop beside the
// folder that holds the executable, as installed under a prefix and as the build lays it out.
// Nothing when it isn't there.
std::optional<std::string> assetFolder();

// Names the folder outright, for a build whose files are not beside an executable (the web
// page's packed files). Called before anything looks for a file.
void useAssetFolder(std::string folder);

// A file in that folder, or the bare name when the folder can't be found (the caller's read then
// fails with a message naming it).
std::string assetPath(const std::string& name);

}  // namespace engine
