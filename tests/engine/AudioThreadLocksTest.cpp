// Counts the mutex locks a thread takes: this file replaces pthread_mutex_lock for the whole test
// binary (every std::mutex and juce::CriticalSection comes through it). It forwards to the C
// library and counts only while the calling thread has switched counting on, so every other test
// is unaffected. A lock on the audio thread waits whenever another thread holds it: a host's
// automation of a parameter must not meet the message thread there.

#include "engine/GrovikAudioProcessor.h"

#include "ProcessorTestSupport.h"
#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
thread_local bool countingLocksOnThisThread = false;
std::atomic<long> countedLocks { 0 };

// Counts the locks the calling thread takes while it lives.
struct LockCountingScope
{
    LockCountingScope()
    {
        countedLocks = 0;
        countingLocksOnThisThread = true;
    }
    ~LockCountingScope() { countingLocksOnThisThread = false; }
    long count() const { return countedLocks.load(); }
};
} // namespace

#if ! defined(BRINDLEX_SANITIZED) && defined(__GLIBC__)
namespace
{
using MutexLock = int (*) (pthread_mutex_t*);
std::atomic<MutexLock> libraryLock { nullptr };

// The C library's own function, looked up on first use (locks are taken before static
// initialisers run; two threads that both look it up find the same one).
MutexLock theLibrarysLock()
{
    auto lock = libraryLock.load (std::memory_order_acquire);
    if (lock == nullptr)
    {
        lock = reinterpret_cast<MutexLock> (::dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        libraryLock.store (lock, std::memory_order_release);
    }
    return lock;
}
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (countingLocksOnThisThread)
        countedLocks.fetch_add (1, std::memory_order_relaxed);
    return theLibrarysLock() (mutex);
}
 #define BRINDLEX_COUNTING_LOCKS 1
#endif

namespace
{
using namespace grovik;

// A host sets a parameter on its audio thread, between blocks (JUCE's VST3 wrapper does it while
// it reads the block's parameter changes): the parameter tells its listeners there. Each must
// decide without a lock that this is not the editor's edit. JUCE's own listener locks (the
// parameter's and the value-tree state's adapter's), which it takes for every parameter, are the
// only ones: a parameter hosts automate, which none of the thread tests listens to, shows them.
// The same on a thread of the host's own that runs no block (another audio worker of a host that
// spreads its blocks, or its automation thread), where the listener also leaves the thread's id
// for the message thread to compare with its own.
TEST (AudioThreadLocks, AHostsChangeOfAParameterItDoesNotListTakesNoLockBeyondTheParametersOwn)
{
#if ! defined(BRINDLEX_COUNTING_LOCKS)
    GTEST_SKIP() << "pthread_mutex_lock is not replaced in this build";
#else
    GrovikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    brindlex::test::drainMessages ("what preparing posted");
    auto& table = processor.getParameters();

    std::vector<juce::AudioProcessorParameter*> unlisted;
    for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        if (! parameter->isAutomatable())
            unlisted.push_back (parameter);
    ASSERT_FALSE (unlisted.empty());

    for (const bool runsBlocks : { true, false })
    {
        SCOPED_TRACE (runsBlocks ? "the audio thread" : "a thread of the host's own that runs no block");
        long mutexLocks = -1;
        long listedLocks = -1;
        std::vector<std::pair<std::string, long>> unlistedLocks;
        std::thread hostThread ([&]
        {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            if (runsBlocks)
                processor.processBlock (buffer, midi);
            {
                // The counter sees what it should.
                std::mutex mutex;
                LockCountingScope scope;
                mutex.lock();
                mutex.unlock();
                mutexLocks = scope.count();
            }
            {
                // A parameter a host automates: none of the thread tests listens to it. It moves
                // as far as the others (the value-tree state tells its listeners only of a move).
                juce::AudioProcessorParameter& listed = *table.volume[3];
                const float target = listed.getValue() < 0.5f ? 1.0f : 0.0f;
                LockCountingScope scope;
                listed.setValueNotifyingHost (target);
                listedLocks = scope.count();
            }
            for (auto* parameter : unlisted)
            {
                const float target = parameter->getValue() < 0.5f ? 1.0f : 0.0f;
                LockCountingScope scope;
                parameter->setValueNotifyingHost (target);
                const long locks = scope.count();
                unlistedLocks.emplace_back (parameter->getName (100).toStdString(), locks);
            }
            if (runsBlocks)
                processor.processBlock (buffer, midi);
        });
        hostThread.join();

        ASSERT_EQ (mutexLocks, 1) << "the counter does not see a std::mutex";
        ASSERT_GE (listedLocks, 1) << "JUCE's parameter takes its listener lock";
        for (const auto& [name, locks] : unlistedLocks)
            EXPECT_EQ (locks, listedLocks) << name;
    }
    processor.releaseResources();
#endif
}
} // namespace
