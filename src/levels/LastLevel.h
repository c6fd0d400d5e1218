#pragma once

#include <string>

#include "platform/services/NrbfValue.h"

// Levelled progress and the best endless score ("/lls_test_v1.dat").
struct LastLevel {
    int levelId = 0;
    int endlessScore = 0;
};

nrbf::Document toNrbf(const LastLevel& record);
bool fromNrbf(const nrbf::Value& root, LastLevel& record, std::string& error);
