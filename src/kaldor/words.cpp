// Splitting a text into words, blanks separating them and double quotes
// grouping them.
#include "kaldor/driver.h"

namespace kaldor {

namespace {

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

const char* parse_string(const char* str) {
    std::string& word = drv.result;
    word.clear();
    if (str != nullptr) drv.p = str;
    const char*& p = drv.p;
    if (p == nullptr) return word.c_str();
    while (is_space(*p)) ++p;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') word += *p++;
        if (*p == '"') ++p;
    } else {
        while (*p != '\0' && !is_space(*p)) word += *p++;
    }
    return word.c_str();
}

} // namespace kaldor
