#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine::render {

using ClipTable = std::map<std::string, std::vector<float>, std::less<>>;

// Every clip of kClipNames. Synthesizing them takes about a tenth of a second, so a launch keeps
// them in `folder` (a cache folder; empty: none) and the next reads them back: the file is used
// only when it was written from this same synthesis (its key covers the synthesis's source, the
// sample rate and the names) and its samples check out against the checksum it carries; anything
// else is synthesized again and the file written anew. `fromFile`, when given, says which.
ClipTable loadClips(const std::string& folder, bool* fromFile = nullptr);

// The file loadClips keeps in `folder`.
std::string clipFilePath(const std::string& folder);

}  // namespace engine::render
