#pragma once

#include <string>
#include <vector>

#include "platform/services/NrbfValue.h"

// Identifiers of the claimed challenges in claiming order ("/chlngs_test_v1.dat"), stored as a
// List<string>.
struct Challenges {
    std::vector<std::string> list;
};

nrbf::Document toNrbf(const Challenges& record);
// A null entry (only another writer can store one) reads as an empty identifier.
bool fromNrbf(const nrbf::Value& root, Challenges& record, std::string& error);
