#pragma once

#include <filesystem>

#include "platform/core/AssetFolder.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// A development tool, not part of play: on scene start it generates a batch of noise levels,
// logs them, and appends them to output_s and output_s2 beside the level text, as candidates
// for a new level text. ringhop-levels gen does the same from the command line.
class LevelCreateTest : public engine::Component {
public:
    engine::ObjectRef CircleStair;  // a ring template; not used
    engine::ObjectRef Cylinder;     // a tower root; not used

    // Where the two files go: the folder of the level text. Tests point it elsewhere so that
    // running them never writes into the game's assets.
    std::filesystem::path outputFolder = engine::assetFolder().value_or(".");

    void onStart() override;
};
