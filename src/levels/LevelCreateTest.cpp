#include "levels/LevelCreateTest.h"

#include "levels/LevelGenerator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

void LevelCreateTest::onStart() {
    const LevelBatch batch = generateBatch(engine().random());
    ::engine::Log::info(batch.bare);
    ::engine::Log::info(batch.annotated);
    // A folder we cannot write to is worth a line in the log, not a crash of the scene.
    if (const auto failure = appendBatch(batch, outputFolder)) ::engine::Log::error(*failure);
}
