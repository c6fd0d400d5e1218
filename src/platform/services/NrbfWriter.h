#pragma once

#include <cstdint>
#include <vector>

#include "platform/services/NrbfValue.h"

namespace nrbf {

// Encodes doc.root the way BinaryFormatter lays out the same graph: header, each library before
// its first use, the root's class record with member types, referenced objects and arrays after
// their referrer in the order first met, structs (valueType) inline, one record per distinct
// string and references to it after, ClassWithId for later objects of a class already described,
// null runs compressed, MessageEnd. Members without declared types get the type their value
// implies. Throws std::invalid_argument for a graph the format cannot hold (the root is not an
// object or array, or a member's declared type does not fit its value).
std::vector<uint8_t> write(const Document& doc);
void write(const Document& doc, std::vector<uint8_t>& out);  // appends

}  // namespace nrbf
