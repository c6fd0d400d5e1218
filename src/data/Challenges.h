#pragma once

#include <string>
#include <vector>

#include "data/RecordDeclaration.h"

// Identifiers of the claimed challenges in claiming order ("/chlngs_test_v1.dat"), stored as a
// List<string>. A null entry (only another writer can store one) reads as an empty identifier.
struct Challenges {
    std::vector<std::string> list;
};

const nrbf::Record<Challenges>& recordFormat(const Challenges&);
