#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/Ref.h"

namespace engine {
class Engine;
}
class StairCreator;

// Counts the runs that have ended: one per scene load, however often its run ended, since a
// continue resumes the same run. Done once the last run asked for has its result screen up.
class EndedRuns {
public:
    EndedRuns(engine::Engine& e, int wanted) : e_(e), wanted_(wanted) {}

    // After each frame.
    bool reached();
    int ended() const { return ended_; }

private:
    engine::Engine& e_;
    const int wanted_;
    engine::Ref<StairCreator> run_;
    bool counted_ = false;
    int ended_ = 0;
    double shownAt_ = -1.0;
};

// The run and the saved progress as one JSON object: the game's --summary line.
nlohmann::json summaryOf(engine::Engine& e, const EndedRuns& runs);
