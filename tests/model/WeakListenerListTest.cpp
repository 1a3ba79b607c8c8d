/*
 * Checks a listener list that holds its listeners weakly: calling order, duplicates, removal,
 * destroyed listeners, and changes or nested calls made from inside a callback. The tests own the
 * probes, which append their names to the fixture's log, and compare that log with the expected
 * order.
 */
#include "model/WeakListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
struct Probe
{
    virtual ~Probe() = default;
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onCall;

    // The name is logged before the hook runs, so a nested call's entries come after the one that
    // started it. The log pointer must be set first, as make() does.
    void called()
    {
        log->push_back (name);
        if (onCall)
            onCall();
    }

    JUCE_DECLARE_WEAK_REFERENCEABLE (Probe)
};

struct ListFixture : ::testing::Test
{
    grovik::WeakListenerList<Probe> list;
    std::vector<std::string> log;

    std::unique_ptr<Probe> make (const std::string& name)
    {
        auto p = std::make_unique<Probe>();
        p->name = name;
        p->log = &log;
        return p;
    }

    void callAll()
    {
        list.call ([] (Probe& p) { p.called(); });
    }
};

TEST_F (ListFixture, CallsInRegistrationOrderAndTwiceWhenAddedTwice)
{
    auto a = make ("a"), b = make ("b");
    list.add (a.get());
    list.add (b.get());
    list.add (a.get());
    callAll();
    EXPECT_EQ (log, (std::vector<std::string> { "a", "b", "a" }));

    // One remove takes out both entries of a, leaving b alone.
    list.remove (a.get());
    log.clear();
    callAll();
    EXPECT_EQ (log, (std::vector<std::string> { "b" }));
    EXPECT_EQ (list.size(), 1);
}

TEST_F (ListFixture, DestroyedListenerIsSkippedAndDropped)
{
    auto a = make ("a"), b = make ("b");
    list.add (a.get());
    list.add (nullptr);
    list.add (b.get());
    a.reset();
    // Dead and null entries still count until a call drops them, so the size goes from 3 to 1.
    EXPECT_EQ (list.size(), 3);
    callAll();
    EXPECT_EQ (log, (std::vector<std::string> { "b" }));
    EXPECT_EQ (list.size(), 1);
}

TEST_F (ListFixture, RemoveAlsoDropsDeadEntriesAndKeepsOrder)
{
    auto a = make ("a"), b = make ("b"), c = make ("c");
    list.add (a.get());
    list.add (b.get());
    list.add (c.get());
    b.reset();
    list.remove (a.get());
    EXPECT_EQ (list.size(), 1);
    EXPECT_TRUE (list.contains (c.get()));
}

TEST_F (ListFixture, CallbacksMayAddRemoveAndDestroyListeners)
{
    auto a = make ("a"), b = make ("b"), c = make ("c"), late = make ("late"), d = make ("d");
    list.add (a.get());
    list.add (b.get());
    list.add (c.get());
    list.add (d.get());

    // a removes itself and d and adds "late"; b destroys c, which comes after it.
    a->onCall = [&]
    {
        list.remove (a.get());
        list.remove (d.get());
        list.add (late.get());
    };
    b->onCall = [&] { c.reset(); };

    callAll();
    // Changes take effect during the running call, except additions: d and c are passed over,
    // while "late" waits for the next call.
    EXPECT_EQ (log, (std::vector<std::string> { "a", "b" }));

    log.clear();
    b->onCall = nullptr;
    callAll();
    EXPECT_EQ (log, (std::vector<std::string> { "b", "late" }));
    EXPECT_EQ (list.size(), 2);
}

TEST_F (ListFixture, NestedCallRunsInsideTheOuterOne)
{
    auto a = make ("a"), b = make ("b");
    list.add (a.get());
    list.add (b.get());
    bool nested = false;
    a->onCall = [&]
    {
        // Only the first call of a recurses; without the flag it would never end.
        if (! std::exchange (nested, true))
            callAll();
    };
    callAll();
    // The outer call logs a, the nested one a and b, then the outer one goes on to b.
    EXPECT_EQ (log, (std::vector<std::string> { "a", "a", "b", "b" }));
}
} // namespace
