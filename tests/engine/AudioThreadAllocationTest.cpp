// Counts heap use on the audio side: this file replaces the global allocation functions of the
// whole test binary. They forward to the C library and count only while the calling thread has
// switched counting on, so every other test is unaffected. The counted threads' minor page faults
// are counted too: memory the engine clears or writes for the first time on the audio thread
// costs a fault per page even when nothing is allocated there. So are the times an audio block
// gave up its core of its own accord (voluntary context switches): a block that waits for a lock
// another thread holds sleeps until it is released.

#include "engine/GrovikAudioProcessor.h"
#include "engine/MasterBus.h"
#include "engine/PlaybackCommands.h"
#include "library/KitFiles.h"
#include "library/PresetService.h"

#include "PlaybackTestDoubles.h"
#include "ProcessorTestSupport.h"
#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <linux/perf_event.h>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
thread_local bool countingOnThisThread = false;
std::atomic<long> countedAllocations { 0 };
std::atomic<long> countedFrees { 0 };
// What the kernel counted of the calling thread. ru_nvcsw: how often it slept of its own accord
// (waiting for a lock, or for I/O, is one each time; being preempted is not counted there).
// ru_minflt: the pages it touched that were not mapped for it (minor faults); ru_majflt: those
// the kernel had to read from a file first.
rusage threadUsage()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage;
}

long threadMinorFaults() { return threadUsage().ru_minflt; }

// A thread maps its stack page by page as its calls first reach deeper (how deep a page ends
// varies from run to run with the stack's random start). A host's audio thread has run for a
// long time before: the counted thread's stack is mapped before it is counted, so a fault
// counted is the engine's.
void touchThreadStack()
{
    constexpr std::size_t bytes = 512 * 1024;
    volatile char pages[bytes];
    for (std::size_t i = 0; i < bytes; i += 1024)
        pages[i] = 0;
    (void) pages[0];
}

// Where the first counted allocations came from, printed when a test finds any (symbols of
// shared libraries such as the engine's; addresses for the rest).
constexpr int tracedStacks = 6;
constexpr int tracedFrames = 28;
void* stackFrames[tracedStacks][tracedFrames] {};
int stackDepths[tracedStacks] {};
std::atomic<int> stacksTaken { 0 };
thread_local bool tracing = false;

inline void noteAllocation() noexcept
{
    if (! countingOnThisThread)
        return;
    const auto n = countedAllocations.fetch_add (1, std::memory_order_relaxed);
    if (n < tracedStacks && ! tracing)
    {
        tracing = true;
        stackDepths[n] = ::backtrace (stackFrames[n], tracedFrames);
        stacksTaken.fetch_add (1);
        tracing = false;
    }
}

void printCountedStacks()
{
    const int taken = std::min (stacksTaken.load(), tracedStacks);
    for (int i = 0; i < taken; ++i)
    {
        std::fprintf (stderr, "-- counted allocation %d:\n", i + 1);
        ::backtrace_symbols_fd (stackFrames[i], stackDepths[i], 2);
    }
}

// Fails the test when a counted thread touched the heap, printing where the first allocations came
// from.
void expectNoCountedHeapUse()
{
    EXPECT_EQ (countedAllocations.load(), 0);
    EXPECT_EQ (countedFrees.load(), 0);
    if (countedAllocations.load() != 0)
        printCountedStacks();
}

// Resets the counters (and loads what the stack walk needs, uncounted).
void resetCounters()
{
    void* frames[2];
    ::backtrace (frames, 2);
    countedAllocations = 0;
    countedFrees = 0;
    stacksTaken = 0;
}

inline void noteFree (void* p) noexcept
{
    if (p != nullptr && countingOnThisThread)
        countedFrees.fetch_add (1, std::memory_order_relaxed);
}

// The minor page faults of one counted section of the audio side (a counting scope, or a counted
// audio thread's whole run): each is a page the thread touched that was not mapped for it.
struct CountedFaults
{
    long all = 0;
    // Of those, the faults at addresses of files mapped read-only (the program's code and constant
    // data), where the kernel told where each fault was.
    long onReadOnlyFiles = 0;
    bool addressesKnown = false;

    long onOtherMemory() const { return all - onReadOnlyFiles; }
};

// The address ranges of the files the process maps without write access, from /proc/self/maps.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> readOnlyFileMappings()
{
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
    {
        std::istringstream fields (line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        const auto dash = range.find ('-');
        if (path.empty() || path[0] != '/' || dash == std::string::npos || permissions.size() < 2 || permissions[1] == 'w')
            continue;
        ranges.emplace_back ((std::uintptr_t) std::stoull (range.substr (0, dash), nullptr, 16),
                             (std::uintptr_t) std::stoull (range.substr (dash + 1), nullptr, 16));
    }
    return ranges;
}

// Where each minor fault of the thread that made it was, as the kernel's performance events tell:
// one sample (the faulting address) per fault, into a ring mapped here and read once the counting
// is over. A kernel or a container that allows no such events leaves the faults untold.
class FaultAddressRecorder
{
public:
    FaultAddressRecorder()
    {
        perf_event_attr attributes {};
        attributes.size = sizeof (attributes);
        attributes.type = PERF_TYPE_SOFTWARE;
        attributes.config = PERF_COUNT_SW_PAGE_FAULTS_MIN;
        attributes.sample_period = 1;
        attributes.sample_type = PERF_SAMPLE_ADDR;
        attributes.disabled = 1;
        // Faults taken in user mode: every touch of memory by the audio side's own code (and all
        // that a thread without privileges may watch).
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        descriptor = (int) ::syscall (SYS_perf_event_open, &attributes, 0, -1, -1, PERF_FLAG_FD_CLOEXEC);
        if (descriptor < 0)
            return;
        ring = ::mmap (nullptr, ringBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
        if (ring == MAP_FAILED)
        {
            ring = nullptr;
            ::close (descriptor);
            descriptor = -1;
        }
    }

    ~FaultAddressRecorder()
    {
        if (ring != nullptr)
            ::munmap (ring, ringBytes());
        if (descriptor >= 0)
            ::close (descriptor);
    }

    void start() const
    {
        if (descriptor >= 0)
            ::ioctl (descriptor, PERF_EVENT_IOC_ENABLE, 0);
    }

    void stop() const
    {
        if (descriptor >= 0)
            ::ioctl (descriptor, PERF_EVENT_IOC_DISABLE, 0);
    }

    // Tells `faults` how many of them were on read-only files (after stop()). Samples the ring
    // had no room for leave their faults counted as other memory.
    void tell (CountedFaults& faults) const
    {
        if (ring == nullptr)
            return;
        const auto* control = static_cast<const perf_event_mmap_page*> (ring);
        const auto head = __atomic_load_n (&control->data_head, __ATOMIC_ACQUIRE);
        const auto* data = static_cast<const unsigned char*> (ring) + control->data_offset;
        // Nothing reads the ring while the thread runs, so the kernel never wraps it.
        const auto end = std::min<std::uint64_t> (head, control->data_size);
        const auto files = readOnlyFileMappings();
        long onFiles = 0;
        for (std::uint64_t at = 0; at + sizeof (perf_event_header) <= end;)
        {
            perf_event_header record {};
            std::memcpy (&record, data + at, sizeof (record));
            if (record.size == 0 || at + record.size > end)
                break;
            if (record.type == PERF_RECORD_SAMPLE && record.size >= sizeof (record) + sizeof (std::uint64_t))
            {
                std::uint64_t address = 0;
                std::memcpy (&address, data + at + sizeof (record), sizeof (address));
                if (std::any_of (files.begin(), files.end(), [address] (const auto& range)
                                 { return address >= range.first && address < range.second; }))
                    ++onFiles;
            }
            at += record.size;
        }
        faults.addressesKnown = true;
        faults.onReadOnlyFiles = std::min (onFiles, faults.all);
    }

private:
    static std::size_t ringBytes() { return (1 + 64) * (std::size_t) ::sysconf (_SC_PAGESIZE); }

    int descriptor = -1;
    void* ring = nullptr;
};

// Whether the kernel tells where the faults of a counted thread are.
bool faultAddressesKnown()
{
    static const bool known = []
    {
        const FaultAddressRecorder probe;
        CountedFaults faults;
        probe.tell (faults);
        return faults.addressesKnown;
    }();
    return known;
}

// What the page-fault counts look for is a buffer the engine clears or writes for the first time
// on the audio thread. The smallest of them is the four delay lines of one Pitch instance: 16
// pages when each is a block of its own (as ctest's second run of the lane-effect tests makes
// them), all in the counted section where the instance first starts, a page per 512 frames or
// all at once; a send bus's line maps hundreds. A kernel that reclaims memory now and then takes
// back a page a running program uses, and the next touch maps it again: a fault like those, in
// whichever counted section it comes. What it takes back is mostly the page cache of files:
// where the kernel tells fault addresses, faults on files mapped read-only (the program's code
// and constant data, where no buffer of the engine's lies) count for nothing. Any other memory
// may fault a stray few times in each counted section.
constexpr long strayPageFaultsPerSection = 4;

// The judgement of the counted sections: a line for each whose faults on memory that is not a
// read-only file are more than strays. Empty when none.
std::string pagesTheAudioSideMapped (const std::vector<CountedFaults>& sections)
{
    std::string found;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const auto& section = sections[i];
        if (section.onOtherMemory() <= strayPageFaultsPerSection)
            continue;
        found += "\n  counted section " + std::to_string (i + 1) + " of " + std::to_string (sections.size()) + ": "
                 + std::to_string (section.onOtherMemory()) + " pages touched for the first time";
        found += section.addressesKnown ? " (besides " + std::to_string (section.onReadOnlyFiles) + " on read-only files)"
                                        : " (the kernel told no fault addresses)";
    }
    return found;
}

// Fails the test when a counted section faulted more pages in than strays.
void expectNoCountedPageFaults (const std::vector<CountedFaults>& sections)
{
    EXPECT_FALSE (sections.empty()) << "nothing was counted";
    const auto found = pagesTheAudioSideMapped (sections);
    EXPECT_TRUE (found.empty()) << "pages the audio side mapped, more than " << strayPageFaultsPerSection
                                << " a section:" << found;
}

// Counts the calling thread's heap use from here to the end of the scope, and, into `sections`
// when given, its page faults.
struct CountingScope
{
    explicit CountingScope (std::vector<CountedFaults>* sections = nullptr) : into (sections)
    {
        resetCounters();
        touchThreadStack();
        addresses.start();
        faultsBefore = threadMinorFaults();
        countingOnThisThread = true;
    }
    ~CountingScope()
    {
        countingOnThisThread = false;
        CountedFaults faults;
        faults.all = threadMinorFaults() - faultsBefore;
        addresses.stop();
        if (into != nullptr)
        {
            addresses.tell (faults);
            into->push_back (faults);
        }
    }
    std::vector<CountedFaults>* into;
    const FaultAddressRecorder addresses;
    long faultsBefore = 0;
};
} // namespace

#if ! defined(BRINDLEX_SANITIZED) && defined(__GLIBC__)
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    noteFree (p);
    __libc_free (p);
}
}

namespace
{
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    noteFree (p);
    __libc_free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
 #define BRINDLEX_COUNTING_ALLOCATIONS 1
#endif

namespace
{
using namespace grovik;
using brindlex::test::makeSnapshot;
using brindlex::test::notesOnSteps;
using brindlex::test::SchedulerHarness;

TEST (AudioThreadAllocations, CounterSeesAllocationsOnTheFlaggedThreadOnly)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    long seen = 0;
    {
        CountingScope scope;
        auto* p = new int (3);
        void* q = std::malloc (10);
        std::free (q);
        delete p;
        seen = countedAllocations.load();
    }
    EXPECT_EQ (seen, 2);
    // Counting is off again: this allocates without being counted.
    auto keep = std::make_unique<int> (4);
    EXPECT_EQ (countedAllocations.load(), 2);
#endif
}

// Anonymous memory no one has touched, as the C library hands out a block of 16 KB and more
// (ctest's second run of the lane-effect tests has it make every such block so).
struct FreshPages
{
    explicit FreshPages (std::size_t bytesWanted) : bytes (bytesWanted)
    {
        void* mapped = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        start = mapped == MAP_FAILED ? nullptr : static_cast<char*> (mapped);
    }
    ~FreshPages()
    {
        if (start != nullptr)
            ::munmap (start, bytes);
    }
    FreshPages (const FreshPages&) = delete;
    FreshPages& operator= (const FreshPages&) = delete;

    std::size_t bytes;
    char* start = nullptr;
};

// The judgement of the page-fault counts against what the audio side may do to memory, each
// counted as the engine's tests count it: a fresh buffer of the size the tests look for is found
// in the counted section where it is cleared or written, and pages the kernel takes back from a
// running program are not, however many counted sections they come in.
TEST (AudioThreadAllocations, PageFaultsFindFreshBuffersButNotPagesTheKernelTookBack)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    const auto page = (std::size_t) ::sysconf (_SC_PAGESIZE);
    std::printf ("The kernel tells the addresses of page faults here: %s\n", faultAddressesKnown() ? "yes" : "no");

    {
        SCOPED_TRACE ("one Pitch instance's four delay lines, made afresh and cleared when it starts");
        // 55 ms at 44.1 kHz in doubles each, after the 16 bytes the allocator writes first.
        constexpr std::size_t lineBytes = 2426 * sizeof (double);
        std::vector<std::unique_ptr<FreshPages>> lines;
        for (int line = 0; line < 4; ++line)
        {
            lines.push_back (std::make_unique<FreshPages> (16 + lineBytes));
            ASSERT_NE (lines.back()->start, nullptr);
            lines.back()->start[0] = 1;
        }
        std::vector<CountedFaults> sections;
        {
            CountingScope scope (&sections);
            for (auto& line : lines)
                std::memset (line->start + 16, 0, lineBytes);
        }
        ASSERT_EQ (sections.size(), 1u);
        EXPECT_GE (sections[0].onOtherMemory(), 16);
        EXPECT_NE (pagesTheAudioSideMapped (sections), "");
    }
    {
        SCOPED_TRACE ("a send bus's delay line of a second, written a block of 128 frames at a time over three sections");
        constexpr std::size_t frames = 48000, blockFrames = 128;
        FreshPages line (2 * frames * sizeof (double));
        ASSERT_NE (line.start, nullptr);
        auto* samples = reinterpret_cast<double*> (line.start);
        std::vector<CountedFaults> sections;
        for (std::size_t section = 0; section < 3; ++section)
        {
            CountingScope scope (&sections);
            for (std::size_t frame = section * frames / 3; frame < (section + 1) * frames / 3; frame += blockFrames)
                for (std::size_t i = frame; i < std::min (frame + blockFrames, frames); ++i)
                {
                    samples[2 * i] = 0.5;
                    samples[2 * i + 1] = -0.5;
                }
        }
        const auto found = pagesTheAudioSideMapped (sections);
        EXPECT_NE (found.find ("section 1 of 3"), std::string::npos) << found;
        EXPECT_NE (found.find ("section 3 of 3"), std::string::npos) << found;
    }
    {
        SCOPED_TRACE ("a few pages of the audio side's memory taken back before each of five sections");
        constexpr std::size_t pages = 64, takenBack = 3;
        FreshPages memory (pages * page);
        ASSERT_NE (memory.start, nullptr);
        std::memset (memory.start, 1, memory.bytes);
        std::vector<CountedFaults> sections;
        long all = 0;
        for (std::size_t section = 0; section < 5; ++section)
        {
            // The kernel may unmap a page a process still uses: its next touch maps it again.
            ASSERT_EQ (::madvise (memory.start + section * 7 * page, takenBack * page, MADV_DONTNEED), 0);
            {
                CountingScope scope (&sections);
                for (std::size_t i = 0; i < memory.bytes; i += page)
                    memory.start[i] = 2;
            }
            all += sections.back().all;
        }
        // More than strays in all, but strays in each.
        EXPECT_GE (all, (long) (5 * takenBack));
        EXPECT_EQ (pagesTheAudioSideMapped (sections), "");
    }
    {
        SCOPED_TRACE ("the program's code, taken back while it runs");
        // The test program's own file, mapped read-only as its code is.
        const int file = ::open ("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        ASSERT_GE (file, 0);
        const std::size_t bytes = 4 * 1024 * 1024;
        void* mapped = ::mmap (nullptr, bytes, PROT_READ, MAP_PRIVATE, file, 0);
        ::close (file);
        ASSERT_NE (mapped, MAP_FAILED);
        const auto* code = static_cast<const volatile char*> (mapped);
        long sum = 0;
        for (std::size_t i = 0; i < bytes; i += page)
            sum += code[i];
        // Reclaim drops the pages from the program's mappings; the page cache may keep them.
        ASSERT_EQ (::madvise (mapped, bytes, MADV_DONTNEED), 0);
        std::vector<CountedFaults> sections;
        {
            CountingScope scope (&sections);
            for (std::size_t i = 0; i < bytes; i += page)
                sum += code[i];
        }
        ::munmap (mapped, bytes);
        ASSERT_EQ (sections.size(), 1u);
        ASSERT_GT (sections[0].all, strayPageFaultsPerSection) << "the pages were mapped again without faults (sum " << sum << ")";
        // Where the kernel tells no fault addresses, a page of code cannot be told from a buffer.
        EXPECT_EQ (pagesTheAudioSideMapped (sections).empty(), faultAddressesKnown())
            << sections[0].all << " faults, " << sections[0].onReadOnlyFiles << " on read-only files";
    }
#endif
}

// Render blocks and apply every kind of command with the counter on, after one warm-up round:
// nothing on the audio side may touch the heap.
TEST (AudioThreadAllocations, RenderBlockAndCommandApplicationAllocateNothing)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    SchedulerHarness h (48000.0, 128.0);
    BeatNotes pad0 {};
    pad0[0] = notesOnSteps ({ 0, 3, 6, 9, 12 });
    pad0[4] = notesOnSteps ({ 2, 10 });
    BeatNotes pad1 {};
    pad1[2] = notesOnSteps ({ 0, 4, 8, 12, 16, 20, 24, 28 });
    pad1[4] = notesOnSteps ({ 1, 17 });
    FxLanes lanes;
    lanes.set (0, 1, 2);
    lanes.set (3, 5, 1);
    h.setPad (0, makeSnapshot (pad0, 1, &lanes));
    h.setPad (1, makeSnapshot (pad1, 2, &lanes));
    h.tables.midiRoutings[4] = 1;
    h.tables.midiChannels[4] = 2;
    h.scheduler.randomiserCycles = 2;
    int activations = 0;
    h.scheduler.onMutationActivated = [&] {
        ++activations;
        if (h.set.nextMutation != nullptr)
            std::swap (h.set.activeMutation, h.set.nextMutation);
    };

    EngineCommandQueue commands { (size_t) commandQueueSize };
    EngineCommandQueue resourceOut { (size_t) resourceOutQueueSize };
    RetirementChannel retirements { resourceOut };
    RenderedPads pads {};
    std::atomic<bool> running { false };
    PlaybackAudioContext context { h.scheduler, h.set, h.transport, retirements, pads, running, &h.midi, nullptr };

    // Everything the message thread would build, made up front.
    auto queueRound = [&] {
        auto c = EngineCommand();
        c.type = EngineCommandType::SetTrackEvents;
        c.slot = 0;
        c.track = 7;
        c.events = new PlaybackNoteList (*(*(*h.set.snapshots)[0].tracks)[0].events);
        commands.tryEnqueue (c);

        c = EngineCommand();
        c.type = EngineCommandType::SetSlotFxLanes;
        c.slot = 1;
        c.fxLanes = new FxLaneWindow ((*h.set.snapshots)[1].fxWindow);
        commands.tryEnqueue (c);

        c = EngineCommand();
        c.type = EngineCommandType::SetMutationSnapshot;
        c.mutationSnapshot = makeSnapshot (pad1, 1).release();
        commands.tryEnqueue (c);

        c = EngineCommand();
        c.type = EngineCommandType::SetSlotBuffer;
        c.pad = 5;
        c.buffer = new juce::AudioBuffer<float> (2, 32);
        commands.tryEnqueue (c);

        c = EngineCommand();
        c.type = EngineCommandType::SetTrackEnabled;
        c.track = 4;
        c.enabled = true;
        commands.tryEnqueue (c);

        c = EngineCommand();
        c.type = EngineCommandType::MidiNoteOn;
        c.midiChannel = 3;
        c.midiNote = 60;
        commands.tryEnqueue (c);

        c = EngineCommand();
        c.type = EngineCommandType::SetSlotLength;
        c.slot = 1;
        c.length = 8;
        commands.tryEnqueue (c);

        c = EngineCommand();
        c.type = EngineCommandType::EngineStarted;
        commands.tryEnqueue (c);
    };

    auto replaceSnapshots = [&] {
        auto* vec = new std::vector<PlaybackSnapshot> (16);
        (*vec)[0] = std::move (*makeSnapshot (pad0, 1, &lanes));
        (*vec)[1] = std::move (*makeSnapshot (pad1, 2, &lanes));
        auto c = EngineCommand();
        c.type = EngineCommandType::ReplaceSnapshots;
        c.snapshots = vec;
        commands.tryEnqueue (c);
    };

    auto selectSlot = [&] (int slot) {
        auto c = EngineCommand();
        c.type = EngineCommandType::SelectSlot;
        c.slot = slot;
        commands.tryEnqueue (c);
    };

    // One round of audio-side work: commands, then blocks covering every transport state,
    // pad switches, loop passes and MIDI.
    long applied = 0;
    auto audioRound = [&] (bool counted) {
        if (counted)
            countingOnThisThread = true;
        applied += applyQueuedCommands (commands, context);
        for (int block = 0; block < 400; ++block)
        {
            const int size = (block % 3 == 0) ? 32 : (block % 3 == 1 ? 480 : 2048);
            if (block == 150)
                h.scheduler.pendingSlot = 1;
            if (block == 300)
            {
                h.scheduler.pendingSlot = 0;
                h.scheduler.pendingSwitchGrace = true;
            }
            h.hostBlock (size, (double) h.playedSamples * h.beatsPerSample(), block < 390);
            applied += applyQueuedCommands (commands, context);
        }
        h.hostOrigin = h.playedSamples;
        countingOnThisThread = false;
    };

    queueRound();
    replaceSnapshots();
    selectSlot (1);
    audioRound (false);
    discardQueuedCommands (resourceOut);
    const auto notesBefore = h.engine.notes.size();
    const auto midiBefore = h.midi.messages.size();

    queueRound();
    replaceSnapshots();
    selectSlot (0);
    countedAllocations = 0;
    countedFrees = 0;
    const long appliedBefore = applied;
    audioRound (true);
    expectNoCountedHeapUse();
    // The counted round really did the work.
    EXPECT_EQ (applied - appliedBefore, 10);
    EXPECT_GT (h.engine.notes.size(), notesBefore + 10);
    EXPECT_GT (h.midi.messages.size(), midiBefore + 4);
    EXPECT_GT (activations, 0);
    EXPECT_GT (resourceOut.sizeApprox(), 0u);

    discardQueuedCommands (resourceOut);
    discardQueuedCommands (commands);
    for (auto& pad : pads)
        delete pad.buffer;
#endif
}
// The master bus runs on the audio thread every block: after prepare, processing with every
// stage working and settings changing between blocks must not touch the heap.
TEST (AudioThreadAllocations, MasterBusProcessAllocatesNothing)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    MasterBus bus;
    bus.prepare (48000.0);
    std::vector<float> left (512), right (512);
    float peak = 0.0f;
    {
        CountingScope scope;
        for (int block = 0; block < 200; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                left[(size_t) i] = 0.8f * std::sin (0.05f * (float) (block * 512 + i));
                right[(size_t) i] = -left[(size_t) i];
            }
            MasterBusSettings settings;
            settings.lowDb = (block % 2 == 0) ? 6.0f : -6.0f;
            settings.midDb = 3.0f;
            settings.highDb = -3.0f;
            settings.punch = 0.8f;
            settings.volumeDb = (block % 3 == 0) ? -6.0f : 0.0f;
            bus.process (left.data(), right.data(), 512, settings);
            for (float v : left)
                peak = std::max (peak, std::abs (v));
        }
    }
    expectNoCountedHeapUse();
    EXPECT_GT (peak, 0.01f); // the bus really processed sound
#endif
}

// The dense beat the real-engine tests play: the same bar eight times over, with step locks on
// every track and two FX lanes at work in every bar. Denser: ratchets on the hats, snare and
// cabasa as well.
juce::MemoryBlock denseBeatState (bool denser = false)
{
    auto service = ProjectStateService::create (nullptr);
    service->setSelectedBeatSlot (0);
    const std::vector<std::vector<int>> steps {
        { 0, 4, 8, 10, 12 }, { 3, 11 }, { 4, 12 }, { 4, 12, 14 }, { 0, 2, 4, 6, 8, 10, 12, 14 },
        { 2, 6, 10, 14 }, { 11 }, { 9 }, { 7 }, { 0, 2, 4, 6, 8, 10, 12, 14 }, { 0 }, { 1, 3, 5, 7, 9, 11, 13, 15 }
    };
    std::vector<LockEdit> locks;
    for (int t = 0; t < numTracks; ++t)
        for (int bar = 0; bar < 8; ++bar)
            for (int s : steps[(size_t) t])
            {
                service->setStepActive (t, bar * 16 + s, true, true);
                if (s % 4 == 0)
                    locks.push_back ({ t, service->getLockSlots()[(size_t) t][0], bar * 16 + s, (std::uint8_t) (60 + 20 * (s % 3)) });
            }
    service->applyLockEdits (0, locks, "Locks", true);
    for (int bar = 0; bar < 8; ++bar)
    {
        service->setFxLaneSteps (0, 0, { { bar * 16 + 6, 1 }, { bar * 16 + 7, 1 } }, "Repeat");
        service->setFxLaneSteps (0, 2, { { bar * 16 + 13, 2 } }, "Bitrot");
        if (denser)
            for (const auto& [track, step] : std::vector<std::pair<int, int>> { { 4, 2 }, { 4, 6 }, { 4, 14 }, { 2, 12 }, { 11, 5 }, { 11, 13 } })
                service->setStepRatchet (track, bar * 16 + step, true);
    }
    juce::MemoryBlock state;
    if (auto xml = service->createProjectStateToSave().createXml())
    {
        juce::MemoryOutputStream out (state, false);
        xml->writeTo (out);
    }
    return state;
}

// The real processor with the real engine and orchestra, playing the dense beat at 180 bpm as a
// host runs it at 48 kHz in blocks of 128 frames (or the size given), with all three send buses
// busy.
struct DenseBeatRig
{
    // Denser: the denser beat, every track at its longest decay (each voice rings into the
    // next hit's choke) and the hats and the toms in choke groups. The host's blocks are of
    // `blockFrames` frames.
    explicit DenseBeatRig (bool denser = false, int blockFrames = 128) : blockSize (blockFrames)
    {
        const auto state = denseBeatState (denser);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        auto& parameters = processor.getParameters();
        for (size_t t = 0; t < (size_t) numTracks; ++t)
        {
            parameters.macroB[t]->setValueNotifyingHost (0.3f);
            parameters.macroC[t]->setValueNotifyingHost (0.2f);
            parameters.filter[t]->setValueNotifyingHost (0.25f);
            if (denser)
            {
                parameters.decay[t]->setValueNotifyingHost (1.0f);
                if (t == 4 || t == 5)
                    parameters.choke[t]->setValueNotifyingHost (parameters.choke[t]->convertTo0to1 (1.0f));
                if (t >= 6 && t <= 8)
                    parameters.choke[t]->setValueNotifyingHost (parameters.choke[t]->convertTo0to1 (2.0f));
            }
        }
        head.bpm = 180.0;
        head.sampleRate = 48000.0;
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, blockSize);
        midi.ensureSize (8192);
    }

    ~DenseBeatRig()
    {
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    juce::int64 barSamples() const { return (juce::int64) (4 * 60.0 / head.bpm * head.sampleRate); }

    // Plays whole blocks until `samples` have passed; returns the loudest sample.
    float play (juce::int64 samples)
    {
        float peak = 0.0f;
        for (juce::int64 done = 0; done < samples; done += blockSize)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, 0, blockSize));
            head.samplePosition += blockSize;
        }
        return peak;
    }

    // A new tempo; the beat position runs on from where it was.
    void setTempo (double bpm)
    {
        head.samplePosition = (juce::int64) std::llround ((double) head.samplePosition * head.bpm / bpm);
        head.bpm = bpm;
    }

    const int blockSize;
    GrovikAudioProcessor processor;
    brindlex::test::TestPlayHead head;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

// A host that deactivates the plug-in and activates it again at the same rate (as offline exports
// do) finds the engine compiled: the send buses start afresh, and their first blocks must find
// the instances and buffers the first activation built.
TEST (AudioThreadAllocations, ReactivatingAtTheSameRateAllocatesNothing)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    DenseBeatRig rig;
    rig.play (4 * rig.barSamples());
    rig.processor.releaseResources();
    rig.processor.prepareToPlay (48000.0, rig.blockSize);

    float peak = 0.0f;
    std::vector<CountedFaults> faults;
    {
        CountingScope scope (&faults);
        peak = rig.play (2 * rig.barSamples());
    }
    expectNoCountedHeapUse();
    expectNoCountedPageFaults (faults);
    EXPECT_GT (peak, 0.1f);
#endif
}

// After four bars (in which the engine makes the effects' delay lines), the next four touch the
// heap not once on the audio thread, the engine's own malloc, calloc, realloc and free included.
TEST (AudioThreadAllocations, TheRealProcessorAndEngineAllocateNothingAfterWarmUp)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    DenseBeatRig rig;

    rig.play (4 * rig.barSamples());
    const auto framesBefore = rig.processor.getLiveEngine().framesPerformed.load();
    float peak = 0.0f;
    std::vector<CountedFaults> faults;
    {
        CountingScope scope (&faults);
        peak = rig.play (4 * rig.barSamples());
    }
    expectNoCountedHeapUse();
    expectNoCountedPageFaults (faults);
    // The counted pass really played: the engine ran through it (less at most two of its periods
    // at the ends) and sounded.
    const auto& engine = rig.processor.getLiveEngine();
    EXPECT_GT (engine.framesPerformed.load() - framesBefore, 4 * rig.barSamples() * 44100 / 48000 - 2 * engine.ksmps);
    EXPECT_GT (peak, 0.1f);
#endif
}

// The denser beat, for twelve seconds after its first four bars: no voice, choke or lane
// effect it reaches needs an instance the engine start did not make.
TEST (AudioThreadAllocations, ADenserBeatAllocatesNothingAfterItsFirstBars)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    DenseBeatRig rig (true);

    rig.play (4 * rig.barSamples());
    float peak = 0.0f;
    std::vector<CountedFaults> faults;
    {
        CountingScope scope (&faults);
        peak = rig.play ((juce::int64) (12.0 * rig.head.sampleRate));
    }
    expectNoCountedHeapUse();
    expectNoCountedPageFaults (faults);
    EXPECT_GT (peak, 0.1f);
#endif
}

// Four presets of every FX-lane type: its controls' ends and its shortest and longest lengths.
using LanePreset = std::array<float, numFxParams>;
const std::map<int, std::array<LanePreset, numFxPresets>>& lanePresets()
{
    static const std::map<int, std::array<LanePreset, numFxPresets>> presets {
        { fxRepeat, { { { 0.125f, 0, 0, 1, 0 }, { 1, 1, 7, 0.5f, 0 }, { 4, 0, -12, 0, -6 }, { 6, 1, 12, 1, 0 } } } },
        { fxTapeStop, { { { 1, 0, 0, 0, 0 }, { 5, 0.5f, 1, 0, 0 }, { 11, 1, 0, 0, -6 }, { 16, 0.3f, 1, 0, 0 } } } },
        { fxPitch, { { { -12, 12, 1, 0, 0 }, { 0, -12, 0.5f, 0, 0 }, { 12, 0, 1, 0, -6 }, { 5, 5, 0.2f, 0, 0 } } } },
        { fxVolume, { { { 0, 1, 0, 0.5f, 0 }, { 1, 0, 1, 0.3f, 0 }, { 0, 0.2f, 1, 0, -6 }, { 1, 1, 0, 0.9f, 0 } } } },
        { fxChopper, { { { 0.125f, 0.1f, 1, 0, 0 }, { 1, 0.5f, 0.5f, 1, 0 }, { 4, 0.9f, 1, 0.5f, -6 }, { 6, 0.3f, 0, 0, 0 } } } },
        { fxBitrot, { { { 2, 16, 0, 1, 0 }, { 16, 2, 1, 0.5f, 0 }, { 8, 8, 0.5f, 1, -6 }, { 4, 12, 0.2f, 0.3f, 0 } } } },
        { fxMouth, { { { 0, 4, 0, 1, 0 }, { 4, 0, 1, 0.5f, 0 }, { 2, 2, 0.5f, 1, -6 }, { 1, 3, 0.2f, 0.3f, 0 } } } },
        { fxFilter, { { { 0, 0, 1, 0, 0 }, { 1, 1, 0, 1, 0 }, { 0, 0.5f, 0.5f, 1, -6 }, { 1, 0.2f, 0.8f, 0.3f, 0 } } } },
        { fxRingMod, { { { 0, 0, 1, 1, 0 }, { 1, 1, 0, 0.5f, 0 }, { 0, 0.5f, 0.5f, 0.3f, -6 }, { 1, 0.2f, 0.8f, 1, 0 } } } },
    };
    return presets;
}

// Puts `types` on the FX rows of pad 0 with their four presets; in bar b, row r plays preset
// (b + r) % 4 + 1 from step 3r + `offset` for 1, 3, 6 or 12 steps (a run may go on into the next
// bar). Returns the rows' effects as the rack holds them.
std::array<int, numFxRows> setLaneRows (ProjectStateService& project, const std::array<int, numFxRows>& types, int offset)
{
    // A type sits on one row at most: a row holding a type another row needs moves to a free one.
    for (int row = 0; row < numFxRows; ++row)
    {
        const auto rack = project.getFxRack();
        const int type = types[(size_t) row];
        const auto holder = std::find (rack.rowFx.begin(), rack.rowFx.end(), type);
        if (holder != rack.rowFx.end() && holder != rack.rowFx.begin() + row)
            for (int spare = 0; spare < numFxTypes; ++spare)
                if (std::find (rack.rowFx.begin(), rack.rowFx.end(), spare) == rack.rowFx.end()
                    && std::find (types.begin(), types.end(), spare) == types.end())
                {
                    project.setFxRowEffect ((int) (holder - rack.rowFx.begin()), spare);
                    break;
                }
        project.setFxRowEffect (row, type);
        for (int preset = 0; preset < numFxPresets; ++preset)
            for (int param = 0; param < numFxParams; ++param)
                project.setFxPresetParam (type, preset, param, lanePresets().at (type)[(size_t) preset][(size_t) param], false);
    }
    for (int row = 0; row < numFxRows; ++row)
    {
        std::vector<FxStepEdit> edits;
        for (int step = 0; step < numSteps; ++step)
            edits.push_back ({ step, 0 });
        for (int bar = 0; bar < 8; ++bar)
        {
            static constexpr int runs[] = { 1, 3, 6, 12 };
            for (int s = 0; s < runs[(bar / 2 + row) % 4]; ++s)
                if (const int step = bar * 16 + 3 * row + offset + s; step < numSteps)
                    edits[(size_t) step].value = (std::uint8_t) ((bar + row) % 4 + 1);
        }
        project.setFxLaneSteps (0, row, edits, "Lanes");
    }
    return project.getFxRack().rowFx;
}

// Every FX-lane type on the rows, four at a time, each with four presets over its controls' ends
// and its shortest and longest lengths, started while the beat plays at falling tempos: a start
// finds its instance and its lines made and mapped, whatever length, tempo or control it plays.
TEST (AudioThreadAllocations, LaneEffectStartsAtAnyLengthControlAndTempoAllocateAndMapNothing)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    const std::array<std::array<int, numFxRows>, 3> groups { { { fxRepeat, fxTapeStop, fxPitch, fxVolume },
                                                               { fxChopper, fxBitrot, fxMouth, fxFilter },
                                                               { fxRingMod, fxTapeStop, fxRepeat, fxPitch } } };

    DenseBeatRig rig;
    auto& project = rig.processor.getProjectStateService();
    auto& scheduler = rig.processor.getScheduler();
    // The warm-up takes the host through a tempo change too.
    rig.play (4 * rig.barSamples());
    rig.setTempo (150.0);
    rig.play (rig.barSamples());

    std::vector<CountedFaults> faults;
    int laneSteps = 0;
    float peak = 0.0f;
    for (const auto& types : groups)
    {
        // The lanes reach the audio thread with the rack as it is now.
        ASSERT_EQ (setLaneRows (project, types, 1), types);

        // Two bars at each tempo.
        for (const double bpm : { 150.0, 90.0, 50.0 })
        {
            rig.setTempo (bpm);
            const int stepsBefore = scheduler.fxStepsSent.load();
            {
                CountingScope scope (&faults);
                peak = std::max (peak, rig.play (2 * rig.barSamples()));
            }
            expectNoCountedHeapUse();
            laneSteps += scheduler.fxStepsSent.load() - stepsBefore;
        }
    }
    expectNoCountedPageFaults (faults);
    // The lanes really played: an FX step on every step of the two bars at each tempo.
    EXPECT_GE (laneSteps, 3 * 3 * 32);
    EXPECT_GT (peak, 0.1f);
#endif
}

// The first start of each lane effect instance while playing, from the processor's first blocks,
// in host blocks of 32 and of 128 frames: Repeat, Tape stop, Pitch and Volume on the rows, two
// bars each at 150, 100 and 60 bpm. Every start of an instance clears its buffers (Pitch's delay
// lines), so a first start whose buffers nothing has written since they were made maps their
// pages on the audio thread, unless the engine's warm-up has cleared them once already. Pitch's
// second instance first starts at the Repeat row's first run of bar 5, at 60 bpm: the Pitch row's
// run from bar 4 goes on at the slower step and outlasts its first instance. Whether such a start
// maps pages depends on where the allocator took the buffers from (a block carved out of memory
// it held free is cleared by writing it, so its pages are mapped already): ctest runs the
// lane-effect tests a second time with the C library's allocator making every block of 16 KB and
// more afresh, the buffers among them, where such a start maps their pages every time.
TEST (AudioThreadAllocations, EveryLaneEffectInstanceFindsItsBuffersMappedAtItsFirstStart)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    for (const int blockFrames : { 32, 128 })
    {
        SCOPED_TRACE (testing::Message() << "host blocks of " << blockFrames << " frames");
        DenseBeatRig rig (false, blockFrames);
        const std::array<int, numFxRows> types { fxRepeat, fxTapeStop, fxPitch, fxVolume };
        ASSERT_EQ (setLaneRows (rig.processor.getProjectStateService(), types, 0), types);
        auto& scheduler = rig.processor.getScheduler();

        // The first block runs some of the program's code for the first time: uncounted.
        rig.setTempo (150.0);
        rig.play (rig.blockSize);
        std::vector<CountedFaults> faults;
        int laneSteps = 0;
        float peak = 0.0f;
        for (const double bpm : { 150.0, 100.0, 60.0 })
        {
            rig.setTempo (bpm);
            const int stepsBefore = scheduler.fxStepsSent.load();
            {
                CountingScope scope (&faults);
                // Two bars, the first block of the first tempo's having played already.
                peak = std::max (peak, rig.play (2 * rig.barSamples() - (bpm == 150.0 ? rig.blockSize : 0)));
            }
            expectNoCountedHeapUse();
            laneSteps += scheduler.fxStepsSent.load() - stepsBefore;
        }
        expectNoCountedPageFaults (faults);
        // The lanes really played: an FX step on every step of the six bars but the first
        // block's.
        EXPECT_GE (laneSteps, 6 * 16 - 1);
        EXPECT_GT (peak, 0.1f);
    }
#endif
}

// The rig's audio side as a host runs it: a thread of its own that counts its heap use, playing
// block after block while the test thread acts as the message thread (kit loads, Generate and the
// timer need its dispatch loop).
class CountedAudioThread
{
public:
    // `beforeEachBlock`, when given, runs on the audio thread before each block, counted with
    // it: what a host does there (automation it hands the plug-in inside its process call).
    explicit CountedAudioThread (DenseBeatRig& r, std::function<void()> beforeEachBlock = {})
        : rig (r), beforeBlock (std::move (beforeEachBlock))
    {
        resetCounters();
        thread = std::thread ([this] { run(); });
    }

    ~CountedAudioThread() { stop(); }

    // Runs the message loop until the audio thread has played `blocks` more blocks.
    void playBlocks (int blocks)
    {
        const auto target = played.load() + blocks;
        brindlex::test::pumpUntil ([this, target] { return played.load() >= target; }, "the audio thread's blocks");
    }

    void stop()
    {
        if (! thread.joinable())
            return;
        stopping = true;
        thread.join();
    }

    float peak = 0.0f;
    // The times the audio thread slept inside its blocks (not in its pauses between them) that
    // faulted no page in. A page the kernel takes back from a running program can put the thread
    // to sleep while the kernel reads it back or finishes taking it; such pages are judged by the
    // page-fault counts, and a block that waits for a lock need not fault.
    long waitsInBlocks = 0;
    // The times it slept inside blocks that faulted pages in.
    long sleepsWithPageFaults = 0;
    // The page faults of the whole run, one counted section (read after stop()).
    std::vector<CountedFaults> faults;

private:
    void run()
    {
        touchThreadStack();
        const FaultAddressRecorder addresses;
        addresses.start();
        CountedFaults counted;
        const auto faultsBefore = threadMinorFaults();
        countingOnThisThread = true;
        while (! stopping.load())
        {
            const auto blockBefore = threadUsage();
            if (beforeBlock)
                beforeBlock();
            peak = std::max (peak, rig.play (rig.blockSize));
            const auto blockAfter = threadUsage();
            const long sleeps = blockAfter.ru_nvcsw - blockBefore.ru_nvcsw;
            const long pageFaults = blockAfter.ru_minflt - blockBefore.ru_minflt + blockAfter.ru_majflt - blockBefore.ru_majflt;
            (pageFaults == 0 ? waitsInBlocks : sleepsWithPageFaults) += sleeps;
            played.fetch_add (1);
            // Leaves the message thread and the loader some of a small machine.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        countingOnThisThread = false;
        counted.all = threadMinorFaults() - faultsBefore;
        addresses.stop();
        addresses.tell (counted);
        faults.push_back (counted);
    }

    DenseBeatRig& rig;
    std::function<void()> beforeBlock;
    std::atomic<bool> stopping { false };
    std::atomic<long> played { 0 };
    std::thread thread;
};

// Every send effect in both slots of every bus, switched while the beat plays (each switch
// restarts the bus's effects): the effects' buffers already exist, so no switch builds any, none
// clears a delay line of seconds in one block, and a slot's long lines are mapped off the audio
// thread before its first Delay, Tape echo or Reverse plays, so no effect maps a page as its
// writes and reads reach it (a Delay or a Reverse line that did would map a page every 512
// frames, hundreds over the test). The first pass switches on the audio thread, as a host's
// automation arrives (every slot's first such effect comes this way: the mapping thread maps its
// lines, woken without a lock or a wait), the second on the message thread, as the editor does.
TEST (AudioThreadAllocations, SendEffectSwitchesWhilePlayingAllocateAndMapNothing)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    DenseBeatRig rig;
    rig.play (4 * rig.barSamples());

    auto& parameters = rig.processor.getParameters();
    const int slotAChoices = parameters.sendEffect[0]->choices.size();
    const int slotBChoices = parameters.sendSlotEffect[0]->choices.size();
    ASSERT_EQ (slotAChoices, 16);
    ASSERT_EQ (slotBChoices, 17);
    const auto switchAll = [&] (int round)
    {
        for (size_t bus = 0; bus < 3; ++bus)
        {
            // Each bus goes through the types in an order of its own, slot B a step apart.
            const int a = (round + 5 * (int) bus) % slotAChoices;
            const int b = (round + 3 * (int) bus + 1) % slotBChoices;
            parameters.sendEffect[bus]->setValueNotifyingHost (parameters.sendEffect[bus]->convertTo0to1 ((float) a));
            parameters.sendSlotEffect[bus]->setValueNotifyingHost (parameters.sendSlotEffect[bus]->convertTo0to1 ((float) b));
            // The effects' own controls move too (a delay's time, a resonator's pitch).
            const float amount = (float) ((round * 7 + (int) bus * 3) % 11) / 10.0f;
            parameters.sendA[bus]->setValueNotifyingHost (amount);
            parameters.sendB[bus]->setValueNotifyingHost (1.0f - amount);
            parameters.sendSlotA[bus]->setValueNotifyingHost (1.0f - amount);
            parameters.sendSlotB[bus]->setValueNotifyingHost (amount);
        }
    };
    std::atomic<int> roundForTheAudioThread { -1 };
    CountedAudioThread audio (rig, [&]
    {
        const int round = roundForTheAudioThread.exchange (-1);
        if (round >= 0)
            switchAll (round);
    });
    // Two passes: every effect starts again later with other controls.
    for (int round = 0; round < 2 * slotBChoices; ++round)
    {
        if (round < slotBChoices)
            roundForTheAudioThread = round;
        else
            switchAll (round);
        // A switch fades the bus out for 10 ms before the new effects start: 40 ms is plenty.
        audio.playBlocks (16);
    }
    audio.stop();
    ASSERT_EQ (roundForTheAudioThread.load(), -1);

    expectNoCountedHeapUse();
    expectNoCountedPageFaults (audio.faults);
    EXPECT_EQ (audio.waitsInBlocks, 0) << "the audio thread slept inside its blocks (besides " << audio.sleepsWithPageFaults
                                       << " times in blocks that faulted pages in)";
    EXPECT_GT (audio.peak, 0.1f);
    for (int slot = 0; slot < grovik::CsoundEngine::sendSlots; ++slot)
        EXPECT_TRUE (rig.processor.getMutableLiveEngine().sendSlotLinesMapped (slot)) << "send slot " << slot;
#endif
}

// Kits, single samples, presets and host states loaded one after another while the beat plays:
// the files are read and the tables filled on the loader's or the message thread, and the audio
// thread only switches the tracks to them. It never waits for those threads either: nothing
// they do to the engine meanwhile holds a lock its periods need.
TEST (AudioThreadAllocations, SampleChangesWhilePlayingAllocateNothingAndNeverWait)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    std::vector<std::unique_ptr<juce::XmlElement>> kits;
    std::vector<juce::String> names;
    for (const auto& entry : kit::listKits())
        if (entry.isFactory)
            if (auto xml = kit::loadKitXml (entry))
            {
                kits.push_back (std::move (xml));
                names.push_back (entry.name);
            }
    ASSERT_GE (kits.size(), 3u);

    DenseBeatRig rig;
    rig.play (4 * rig.barSamples());
    auto& processor = rig.processor;
    auto& store = processor.getSampleStore();
    const auto slotsBefore = store.currentSlot[0].load();
    juce::MemoryBlock firstState;
    processor.getStateInformation (firstState);
    int changes = 0;

    CountedAudioThread audio (rig);
    const auto playOn = [&]
    {
        while (! processor.waitForSampleLoads (2))
            audio.playBlocks (1);
        ++changes;
        // The new samples play for half a bar.
        audio.playBlocks ((int) (rig.barSamples() / 2 / rig.blockSize));
    };
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < kits.size(); ++k)
        {
            processor.loadKit (*kits[k], names[k], false);
            playOn();
            EXPECT_EQ (processor.getKitInfo().name, names[k]);
        }
    // One track's sample at a time, as the instrument screen chooses them.
    for (int t = 0; t < numTracks; t += 3)
    {
        processor.selectTrackSampleOption (t, store.sampleOption[(size_t) t] % processor.getFactoryOptionCount (t) + 1);
        playOn();
    }
    // A project restored by the host, and factory presets (each with a kit of its own).
    processor.setStateInformation (firstState.getData(), (int) firstState.getSize());
    playOn();
    auto& presets = processor.getProjectStateService().getPresetService();
    for (int preset = 1; preset <= 3; ++preset)
    {
        ASSERT_TRUE (presets.loadFactoryPreset (preset));
        playOn();
    }
    audio.stop();

    expectNoCountedHeapUse();
    expectNoCountedPageFaults (audio.faults);
    EXPECT_EQ (audio.waitsInBlocks, 0) << "times an audio block waited, over " << changes << " sample changes (besides "
                                       << audio.sleepsWithPageFaults << " times in blocks that faulted pages in)";
    EXPECT_GT (audio.peak, 0.1f);
    // The kick really moved to other tables.
    EXPECT_NE (store.currentSlot[0].load(), slotsBefore);
#endif
}

// Generate while the beat plays: the new beat reaches the audio thread as built snapshots, and
// every voice and lane effect it starts finds its instance made.
TEST (AudioThreadAllocations, GenerateWhilePlayingAllocatesNothing)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    DenseBeatRig rig;
    rig.processor.seedAlgorithms (39);
    rig.play (4 * rig.barSamples());
    auto& project = rig.processor.getProjectStateService();
    const auto before = project.getBeatSlot (0)->events;
    CountedAudioThread audio (rig);
    for (int run = 0; run < 3; ++run)
    {
        ASSERT_TRUE (rig.processor.startBeatGeneration());
        while (rig.processor.isGenerationRunning())
            audio.playBlocks (1);
        audio.playBlocks (2 * (int) (rig.barSamples() / rig.blockSize));
    }
    audio.stop();

    expectNoCountedHeapUse();
    EXPECT_GT (audio.peak, 0.1f);
    EXPECT_NE (project.getBeatSlot (0)->events, before);
#endif
}

// The downbeat's hits (four tracks with locks, each choking its own voices first) find every
// instance they need made by the engine start: the host's first block builds none of them.
// (Its page faults are not counted: the first block runs some of the program's code for the first
// time, and mapping those code pages faults whatever the engine does.)
TEST (AudioThreadAllocations, TheFirstBlockAfterPrepareToPlayAllocatesNothing)
{
#if ! defined(BRINDLEX_COUNTING_ALLOCATIONS)
    GTEST_SKIP() << "allocation functions are not replaced in this build";
#else
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    DenseBeatRig rig;

    float peak = 0.0f;
    {
        CountingScope scope;
        peak = rig.play (rig.blockSize);
    }
    expectNoCountedHeapUse();
    // The block played the downbeat.
    EXPECT_GT (peak, 0.05f);
#endif
}
} // namespace
