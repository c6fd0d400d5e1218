// settings.json: any text gives integers and texts or a reason.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/services/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto values =
        services::SettingsStore::parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!values && error.empty()) std::abort();
    return 0;
}
