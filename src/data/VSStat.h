#pragma once

#include "data/RecordDeclaration.h"

// The VS win/loss tally ("/vss_test_v1.dat").
struct VSStat {
    int vswin = 0;
    int vslost = 0;
};

const nrbf::Record<VSStat>& recordFormat(const VSStat&);
