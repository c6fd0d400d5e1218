/*
 * Keeps each event logged while collection is on in one growing list, only counts those logged
 * while it is off, and copies matches out by exact name.
 */
#include "platform/services/AnalyticsRecorder.h"

namespace services {

void AnalyticsRecorder::logEvent(std::string_view name, std::vector<EventParameter> parameters) {
    if (!enabled_) {
        ++dropped_;
        return;
    }
    events_.push_back({std::string(name), std::move(parameters)});
}

std::vector<AnalyticsRecorder::Event> AnalyticsRecorder::named(std::string_view name) const {
    std::vector<Event> found;
    for (const Event& e : events_)
        if (e.name == name) found.push_back(e);
    return found;
}

}  // namespace services
