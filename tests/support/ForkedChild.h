#pragma once

#include <functional>

namespace testenv
{
    // Runs body in a forked copy of the test process, so that a crash there cannot end the suite.
    // Returns the body's return value as the child's exit status, 128 + the signal for a child
    // that died by one, or -1 when it was still running at the limit (it is then killed).
    int runInForkedChild (const std::function<int()>& body, int limitMs);

    // True when the program runs under a sanitizer whose own fault handling a guard test would
    // fight with.
    bool underSanitizer();
} // namespace testenv
