#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace services {

// The dependency check's result; 0 means every dependency of the remote services is there.
enum class DependencyStatus : int {
    Available = 0,
    NetworkUnavailable = 1,          // the HTTP stack could not start
    SecureTransportUnavailable = 2,  // the TLS library could not start
    UnavailableOther = 3,
};
const char* dependencyStatusName(DependencyStatus status);

// How an asynchronous task ended.
enum class TaskEnd { Completed, Canceled, Faulted };

enum class FetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { None, Throttled, Error };

struct FetchInfo {
    using TimePoint = std::chrono::system_clock::time_point;
    FetchStatus lastFetchStatus = FetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
    TimePoint throttledEndTime{};  // meaningful when the reason is Throttled
    TimePoint fetchTime{};         // of the last successful fetch
};

// A default is an integer or a floating-point number.
using ConfigNumber = std::variant<std::int64_t, double>;
struct ConfigDefault {
    std::string key;
    ConfigNumber value;
};

// The remote configuration service's client: defaults, a fetch of the service's values, and
// their activation. A phone build puts a vendor's SDK behind this.
//
// Asynchronous results (`then`) run on the main thread, through the engine's queue.
class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;

    virtual void checkDependencies(std::function<void(DependencyStatus)> then) = 0;
    virtual void setDefaults(std::vector<ConfigDefault> defaults) = 0;
    // Asks the service unless values fetched within `cacheExpiry` are held; zero always asks.
    virtual void fetch(std::chrono::seconds cacheExpiry, std::function<void(TaskEnd)> then) = 0;
    virtual FetchInfo fetchInfo() const = 0;
    // The fetched values become the active ones; false when nothing new was fetched.
    virtual bool activate() = 0;

    // The active value, else the default. As a number: NaN when the key has no value or its
    // value is not a number, so a caller's range check catches it.
    virtual double getDouble(std::string_view key) const = 0;
    virtual std::string getString(std::string_view key) const = 0;
};

}  // namespace services
