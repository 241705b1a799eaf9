// An independent prediction of what the converter makes of a scene file:
// lib3ds reads the geometry and the lights, a header scan of our own
// supplies what lib3ds does not keep, and the output texts are built here
// from the conversion rules.
#pragma once

#include <string>

namespace oracle {

struct Expected {
    int code = 0;
    std::string out; // standard output
    std::string ent; // the main file
    std::string map; // the include file
};

struct Prediction {
    bool modelled = false; // false: `why` says what the oracle cannot model
    std::string why;
    Expected expected;
};

Prediction predict(const std::string& bytes);

} // namespace oracle
