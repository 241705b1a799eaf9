// What a call that should stop the run threw: the tests' one way to catch
// torvell::Abort, which outside them only the driver's run entry catches.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "torvell/abort.h"

namespace fx {

// The Abort that f throws, or nullopt when it returns normally.
template <class F> std::optional<torvell::Abort> abort_of(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const torvell::Abort& a) {
        return a;
    }
    return std::nullopt;
}

// The text that f's failure would print, or "" when f returns normally; a
// failure must end with exit code `code`.
template <class F> std::string failure_of(F&& f, int code = 1) {
    std::optional<torvell::Abort> a = abort_of(std::forward<F>(f));
    if (!a) return "";
    EXPECT_EQ(a->code, code);
    return a->text;
}

} // namespace fx
