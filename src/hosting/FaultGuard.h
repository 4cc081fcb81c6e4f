#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// Calls into an outside plug-in's code that may crash run inside a fault guard: a crash (a bad
// memory access, and for scans also an arithmetic or illegal-instruction trap) inside the guarded
// call returns false from the guard instead of ending the program. The faulted code is abandoned
// where it stood, so whatever it was working on must never be touched again.
//
// Linux form: a thread-local jump region and process-wide signal handlers that run on a per-thread
// alternate stack (so a stack overflow is caught too). A signal outside an armed region goes on to
// the handler that was installed before ours, so other crashes still end the program.
namespace quillotone::faultguard
{
    enum Signals : unsigned
    {
        memoryFaults = 1u,     // SIGSEGV, SIGBUS
        trapFaults = 2u,       // SIGFPE, SIGILL
        allFaults = memoryFaults | trapFaults
    };

    // The process-wide record of the last caught fault: the faulting instruction's address and
    // the signal number. Overwritten by each caught fault.
    extern std::atomic<std::uintptr_t> lastFaultAddress;
    extern std::atomic<int> lastFaultCode;

    // False when the program was built without the guard: run() then simply calls the function.
    bool isCompiledIn() noexcept;

    // Message thread (prepareToPlay, before a scan): installs the handlers once and makes sure a
    // spare alternate signal stack is waiting for the next thread that enters a guard. Allocates.
    void prepare();

    // Calls fn (context) inside a guarded region; true when it returned, false when a fault of
    // the given kinds was caught. Allocates nothing and takes no lock; a thread's first call
    // registers a spare alternate stack with one system call.
    bool run (void (*fn) (void*), void* context, unsigned signals = memoryFaults) noexcept;

    template <typename Function>
    bool call (Function&& f, unsigned signals = memoryFaults) noexcept
    {
        return run ([] (void* c) { (*static_cast<std::remove_reference_t<Function>*> (c))(); },
                    (void*)&f, signals);
    }

    // Where an address lies: module file name + "+0x" + offset, "0x<address> (no module)", or
    // "?" for 0. Hex in lower case without leading zeros.
    juce::String describeAddress (std::uintptr_t address);

    // A faulted plug-in is never freed, and threads of its own may still be running its code.
    // Keeps every library loaded from its file or bundle mapped for the rest of the process, so
    // the framework's unload at exit cannot pull that code from under them. Returns how many
    // loaded libraries it pinned (0 when none of them came from there).
    int keepCodeLoaded (const juce::String& pluginFileOrBundle);
} // namespace quillotone::faultguard
