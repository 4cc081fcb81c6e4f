#pragma once

#include <functional>
#include <vector>

namespace testenv
{
    // Runs body in a forked copy of the test process, so that a crash there cannot end the suite.
    // Returns the body's return value as the child's exit status, 128 + the signal for a child
    // that died by one, or -1 when it was still running at the limit (it is then killed).
    int runInForkedChild (const std::function<int()>& body, int limitMs);

    // The framework's message queue signals posted calls through a socket pair; a forked child that
    // used the parent's would take bytes the parent counts on, and the parent's loop would block.
    // The test main notes the pair (the Unix sockets opened while the framework starts, given the
    // ones open before), so each child can be given a pair of its own.
    std::vector<int> openUnixSockets();
    void noteMessageQueueSockets (const std::vector<int>& openBefore);

    // True when a sanitizer's own fault handling would fight with a fault-guard test: always under
    // ThreadSanitizer, and under AddressSanitizer while its runtime holds one of the fault signals
    // (the guard tests run with that handling off, see quillotone_fault_guard_tests).
    bool sanitizerOwnsFaultSignals();
} // namespace testenv
