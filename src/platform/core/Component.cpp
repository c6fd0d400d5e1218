/*
 * Reaches through the owning object, so these need owner_ set: a component still unattached has it
 * null.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform; }
Engine& Component::engine() const { return owner_->engine(); }
void Component::startRoutine(Routine routine) { engine().startRoutine(*this, std::move(routine)); }

}  // namespace engine
