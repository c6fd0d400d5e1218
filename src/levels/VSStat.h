#pragma once

#include <string>

#include "platform/services/NrbfValue.h"

// The VS win/loss tally ("/vss_test_v1.dat").
struct VSStat {
    int vswin = 0;
    int vslost = 0;
};

nrbf::Document toNrbf(const VSStat& record);
bool fromNrbf(const nrbf::Value& root, VSStat& record, std::string& error);
