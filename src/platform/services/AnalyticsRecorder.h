#pragma once

#include <string>
#include <vector>

#include "platform/services/Analytics.h"

namespace services {

// Keeps every event collected, in order, for a test to read.
class AnalyticsRecorder : public Analytics {
public:
    struct Event {
        std::string name;
        std::vector<EventParameter> parameters;
        bool operator==(const Event&) const = default;
    };

    void logEvent(std::string_view name, std::vector<EventParameter> parameters = {}) override;
    void setCollectionEnabled(bool enabled) override { enabled_ = enabled; }
    bool collectionEnabled() const override { return enabled_; }
    void resetInstallId() override { ++idResets_; }

    const std::vector<Event>& events() const { return events_; }
    // The events of that name, in order.
    std::vector<Event> named(std::string_view name) const;
    int droppedWhileOff() const { return dropped_; }
    void clear() { events_.clear(); }
    int idResets() const { return idResets_; }

private:
    std::vector<Event> events_;
    bool enabled_ = false;
    int dropped_ = 0;
    int idResets_ = 0;
};

}  // namespace services
