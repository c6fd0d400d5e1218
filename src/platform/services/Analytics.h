#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace services {

// One named parameter of an event: a text or an integer.
struct EventParameter {
    std::string name;
    std::variant<std::string, std::int64_t> value;

    EventParameter(std::string n, std::string text) : name(std::move(n)), value(std::move(text)) {}
    EventParameter(std::string n, const char* text) : name(std::move(n)), value(std::string(text)) {}
    EventParameter(std::string n, std::int64_t number) : name(std::move(n)), value(number) {}
    EventParameter(std::string n, int number) : name(std::move(n)), value(std::int64_t{number}) {}

    bool operator==(const EventParameter&) const = default;
};

// The analytics event logger. A phone build puts a vendor's SDK behind this.
class Analytics {
public:
    virtual ~Analytics() = default;

    // Parameters keep their order. Nothing is kept while collection is off.
    virtual void logEvent(std::string_view name, std::vector<EventParameter> parameters = {}) = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual bool collectionEnabled() const = 0;
    // Forgets the anonymous id that the events carry and takes a new one. Loggers without an
    // id of their own have nothing to do.
    virtual void resetInstallId() {}
};

}  // namespace services
