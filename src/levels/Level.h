#pragma once

#include <vector>

// One level: the turn of every stair ring in degrees, bottom ring first. count is the number of
// angles, kept beside the list because the run controller reads it as the ring count.
struct Level {
    int count = 0;
    std::vector<int> angles;
};
