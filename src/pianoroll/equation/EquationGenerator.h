#pragma once

#include "transforms/equation/EquationGen.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quillotone
{

// What the roll's "Scale / grid" snap reads, copied when a run is requested so the worker never
// touches the roll: the EDO grid, else the scale with its lock.
struct EquationSnap
{
    int edoDivisions = 12;
    bool scaleLockOn = false;
    int scaleRoot = 0;
    std::uint16_t scaleMask = 0x0AB5;

    bool isEdo() const noexcept { return edoDivisions >= 2 && edoDivisions != 12; }
    bool inScale (int pitch) const noexcept { return ((scaleMask >> (((pitch - scaleRoot) % 12 + 12) % 12)) & 1u) != 0; }
    double operator() (double pitch) const;
};

// Turns equation settings into notes on its own thread, so typing in the equation dialog never
// waits for a run. Created, fed and destroyed on the message thread; a new request stops the run in
// progress and the latest request wins. Each finished result is handed to `onResult` on the
// message thread with the settings it was made from; results of superseded requests, and anything
// still on its way when the generator is stopped or destroyed, are dropped.
class EquationGenerator : private juce::Thread
{
public:
    using Delivery = std::function<void (const equation::Settings&, const equation::Result&)>;

    explicit EquationGenerator (Delivery onResult);
    ~EquationGenerator() override;

    void request (const equation::Settings& settings, const EquationSnap& snap);
    // Stops the run, forgets the queued request and waits for the worker; nothing is delivered
    // afterwards until the next request.
    void stop();
    // A request was made whose result has not been delivered yet.
    bool isPending() const noexcept { return pending; }

    // For tests: runs started, runs that ended stopped, results posted to the message thread, and
    // runs started on the message thread.
    int runsStarted() const noexcept { return started.load(); }
    int resultsPosted() const noexcept { return posted.load(); }
    int runsStopped() const noexcept { return stoppedRuns.load(); }
    int runsOnMessageThread() const noexcept { return onMessageThread.load(); }

    static constexpr size_t stackBytes = equation::workerStackBytes;

private:
    struct Job
    {
        equation::Settings settings;
        EquationSnap snap;
        std::uint64_t serial = 0;
    };
    // What posted results check before they are delivered; owned here, only weakly by the posts.
    struct Inbox
    {
        EquationGenerator* owner = nullptr;
    };

    void run() override;
    void deliver (std::uint64_t serial, const equation::Settings&, const equation::Result&);

    Delivery onResult;
    std::shared_ptr<Inbox> inbox;
    juce::CriticalSection lock;
    std::optional<Job> queued;       // under lock
    std::atomic<bool> stopRun {false};
    std::uint64_t latestSerial = 0;  // message thread
    bool pending = false;            // message thread
    std::atomic<int> started {0}, stoppedRuns {0}, posted {0}, onMessageThread {0};
};

} // namespace quillotone
