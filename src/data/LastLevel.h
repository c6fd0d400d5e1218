#pragma once

#include "data/RecordDeclaration.h"

// Levelled progress and the best endless score ("/lls_test_v1.dat").
struct LastLevel {
    int levelId = 0;
    int endlessScore = 0;
};

const nrbf::Record<LastLevel>& recordFormat(const LastLevel&);
