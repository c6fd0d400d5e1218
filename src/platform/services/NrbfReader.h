#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/NrbfValue.h"

namespace nrbf {

// Every stream is untrusted: these bound what one stream may make us build.
struct ReaderOptions {
    int maxDepth = 64;               // nested inline records (structs inside structs)
    size_t maxObjects = 100000;      // objects, arrays and strings defined by the stream
    size_t maxElements = 1u << 20;   // array slots across the stream
    // Member types of a class written without them (ClassWithMembers, SystemClassWithMembers):
    // such a stream leaves primitive members untyped, so the reader must know them out of band.
    // The reader knows List`1, Dictionary`2, KeyValuePair`2 and enums (value__) itself; this is
    // asked for the rest and may return nothing, in which case every member must be a record.
    std::function<std::optional<std::vector<TypeInfo>>(std::string_view className,
                                                       const std::vector<std::string>& memberNames)>
        memberTypes;
};

struct ReadResult {
    std::unique_ptr<Document> document;  // null on failure
    std::string error;                   // why the stream was rejected
    size_t consumed = 0;                 // bytes up to and including the MessageEnd record

    explicit operator bool() const { return document != nullptr; }
};

// Decodes one serialized object graph. Reading stops at the first MessageEnd; any bytes after it
// are ignored. Never throws.
ReadResult read(std::span<const uint8_t> bytes, const ReaderOptions& options = {});

}  // namespace nrbf
