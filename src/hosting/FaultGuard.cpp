/*
 * Calls a function so that a processor fault inside it comes back as a false result instead of
 * ending the program. The signal handler finds the innermost guarded call of its own thread and
 * jumps back into it; faults outside such a call go to whatever handled them before. prepare must
 * have run first, since until then calls go through unguarded. Separate helpers turn a code
 * address into a module name with offset and keep a plug-in's libraries mapped after they are
 * closed.
 */
#include "hosting/FaultGuard.h"

#include <dlfcn.h>
#include <link.h>

#if QUILLOTONE_PLUGIN_FAULT_GUARD
  #include <csetjmp>
  #include <csignal>
  #include <cstdlib>
  #include <mutex>
  #include <sys/mman.h>
  #include <ucontext.h>
#endif

namespace quillotone::faultguard
{
    std::atomic<std::uintptr_t> lastFaultAddress{0};
    std::atomic<int> lastFaultCode{0};

    juce::String describeAddress (std::uintptr_t address)
    {
        if (address == 0)
            return "?";
        Dl_info info{};
        if (dladdr ((const void*)address, &info) != 0 && info.dli_fname != nullptr && info.dli_fbase != nullptr)
        {
            const auto path = juce::String::fromUTF8 (info.dli_fname);
            const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
            // The offset does not depend on where the module was loaded: address 0x7f0000001234 in
            // a library based at 0x7f0000000000 reads as "name.so+0x1234".
            const auto offset = (juce::uint64)(address - (std::uintptr_t)info.dli_fbase);
            return name + "+0x" + juce::String::toHexString ((juce::int64)offset);
        }
        return "0x" + juce::String::toHexString ((juce::int64)address) + " (no module)";
    }

#if ! QUILLOTONE_PLUGIN_FAULT_GUARD
    bool isCompiledIn() noexcept { return false; }
    void prepare() {}
    // Without the guard the requested signals are ignored and the result is true whenever fn
    // returns; a fault in it takes its usual course.
    bool run (void (*fn) (void*), void* context, unsigned) noexcept
    {
        fn (context);
        return true;
    }
#else
    bool isCompiledIn() noexcept { return true; }

    namespace
    {
        // One guarded call, living in the stack frame of run. Nested calls on a thread are chained
        // through previous, so the outer one is current again when the inner one ends.
        struct Region
        {
            sigjmp_buf jump;
            unsigned signals = 0;
            Region* previous = nullptr;
        };

        thread_local Region* currentRegion = nullptr;
        thread_local bool stackRegistered = false;

        constexpr int guardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
        // Kept in the order of guardedSignals: indexOf gives the place in both arrays, so they
        // must stay the same length.
        struct sigaction previousActions[4];
        std::atomic<bool> installed{false};

        // Alternate stacks made on the message thread and taken, without allocating, by the first
        // guarded call of each thread. They are never freed: a thread may keep one registered for
        // as long as it lives.
        constexpr int maxSpareStacks = 64;
        constexpr size_t stackBytes = 128 * 1024;
        std::atomic<void*> spareStacks[maxSpareStacks];

        int indexOf (int sig) noexcept
        {
            for (int i = 0; i < 4; ++i)
                if (guardedSignals[i] == sig)
                    return i;
            return -1;
        }

        unsigned kindOf (int sig) noexcept
        {
            return (sig == SIGSEGV || sig == SIGBUS) ? memoryFaults : trapFaults;
        }

        // The address of the instruction that was interrupted, not of the memory it touched, so
        // describeAddress names the module whose code faulted. Where it can't be told, 0 reads as
        // "?".
        std::uintptr_t instructionPointer (void* uc) noexcept
        {
            if (uc == nullptr)
                return 0;
            const auto* context = static_cast<const ucontext_t*> (uc);
  #if defined(__x86_64__)
            return (std::uintptr_t)context->uc_mcontext.gregs[REG_RIP];
  #elif defined(__aarch64__)
            return (std::uintptr_t)context->uc_mcontext.pc;
  #else
            return 0;
  #endif
        }

        void passOn (int sig, siginfo_t* info, void* uc) noexcept
        {
            const int index = indexOf (sig);
            const struct sigaction& before = previousActions[index];
            if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr)
            {
                before.sa_sigaction (sig, info, uc);
                return;
            }
            // An earlier SIG_IGN is treated like the default, since ignoring a fault would run the
            // same instruction into it again without end.
            if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler != nullptr)
            {
                before.sa_handler (sig);
                return;
            }
            // The default action: on return the faulting instruction runs again and the program
            // ends as it would have without us; a signal sent by another process is raised again.
            struct sigaction plain{};
            plain.sa_handler = SIG_DFL;
            sigemptyset (&plain.sa_mask);
            sigaction (sig, &plain, nullptr);
            if (info == nullptr || info->si_code <= 0)
                raise (sig);
        }

        void handler (int sig, siginfo_t* info, void* uc)
        {
            Region* region = currentRegion;
            // Only the innermost region is asked. If an inner run guards memory faults alone, a
            // SIGFPE in it is passed on even when an outer run guards traps.
            if (region != nullptr && (region->signals & kindOf (sig)) != 0)
            {
                lastFaultAddress.store (instructionPointer (uc));
                lastFaultCode.store (sig);
                // The frames between here and run are dropped without unwinding: destructors in
                // them do not run, and a lock held at the fault stays held.
                siglongjmp (region->jump, 1);
            }
            passOn (sig, info, uc);
        }

        void install()
        {
            static std::once_flag once;
            std::call_once (once,
                            []
                            {
                                struct sigaction action{};
                                action.sa_sigaction = handler;
                                // NODEFER: the jump out of the handler leaves the signal unblocked,
                                // so no signal mask has to be saved per guarded call.
                                action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
                                sigemptyset (&action.sa_mask);
                                for (int i = 0; i < 4; ++i)
                                    sigaction (guardedSignals[i], &action, &previousActions[i]);
                                // Set last, when all four actions are in place; a run that still
                                // reads false calls its function unguarded.
                                installed.store (true);
                            });
        }

        void registerSpareStack() noexcept
        {
            // Set before the search, so each thread looks once. One that finds no spare does not
            // try again, even after a later prepare.
            stackRegistered = true;
            for (auto& slot : spareStacks)
                if (void* memory = slot.exchange (nullptr))
                {
                    stack_t stack{};
                    stack.ss_sp = memory;
                    stack.ss_size = stackBytes;
                    sigaltstack (&stack, nullptr);
                    return;
                }
            // No spare: the guard still works, only a stack overflow would not be caught.
        }
    } // namespace

    void prepare()
    {
        install();
        // Tops up by at most one stack, and only when every slot is empty. If two new threads make
        // their first run after a single prepare, one gets the stack and the other goes without.
        for (auto& slot : spareStacks)
            if (slot.load() != nullptr)
                return;
        void* memory = mmap (nullptr, stackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        for (auto& slot : spareStacks)
        {
            void* expected = nullptr;
            if (slot.compare_exchange_strong (expected, memory))
                return;
        }
        // Every slot was filled in the meantime, so the new memory is not needed.
        munmap (memory, stackBytes);
    }

    // True when fn returned, false when a fault of a requested kind cut it short. An exception
    // leaving fn ends the program, because run is noexcept.
    bool run (void (*fn) (void*), void* context, unsigned signals) noexcept
    {
        if (!installed.load (std::memory_order_relaxed))
        {
            fn (context);
            return true;
        }
        if (!stackRegistered)
            registerSpareStack();

        Region region;
        region.signals = signals;
        // Filled in before sigsetjmp and not changed after it, so the value can still be relied on
        // when the jump comes back.
        region.previous = currentRegion;
        if (sigsetjmp (region.jump, 0) == 0)
        {
            // Made current only once the jump buffer is filled, as the handler would otherwise
            // jump through an unset one.
            currentRegion = &region;
            fn (context);
            // Must happen before region goes out of scope, or a later fault would jump into a
            // frame that has ended.
            currentRegion = region.previous;
            return true;
        }
        currentRegion = region.previous;
        return false;
    }
#endif
    int keepCodeLoaded (const juce::String& pluginFileOrBundle)
    {
        const juce::File source (pluginFileOrBundle);
        if (pluginFileOrBundle.isEmpty() || !juce::File::isAbsolutePath (pluginFileOrBundle))
            return 0;
        // Names are only collected during the walk and opened afterwards, so the loader's list is
        // not worked on while it is being walked.
        juce::StringArray loaded;
        ::dl_iterate_phdr (
            [] (dl_phdr_info* info, size_t, void* names) -> int
            {
                if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
                    static_cast<juce::StringArray*> (names)->add (info->dlpi_name);
                return 0;
            },
            &loaded);
        int pinned = 0;
        for (const auto& name : loaded)
        {
            const juce::File file (name);
            // A single-file plug-in matches by its own path, a bundle by containment: "/p/A.vst3"
            // takes in "/p/A.vst3/Contents/x86_64-linux/A.so". Libraries it loaded from elsewhere
            // are left alone.
            if (file != source && !file.isAChildOf (source))
                continue;
            // RTLD_NODELETE on an already-loaded library: later closes no longer unmap it. The
            // handle itself is left open on purpose.
            if (::dlopen (name.toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr)
                ++pinned;
        }
        // Counts the libraries matched and opened by this call, so a repeated call for the same
        // plug-in counts them again.
        return pinned;
    }
} // namespace quillotone::faultguard
