#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace grovik
{
class ProjectStateService;

// Tells the host that the project changed where its parameters do not show it (notes, locks, FX
// lanes, kits, names, mutes, settings), so that it counts its session as modified and asks before
// quitting without saving. It watches the project's saved trees, which every edit, undo and redo
// and every setting written without undo changes; the processor adds what lives outside them (a
// kit, a sample choice, a pad lock, the own tempo). The changes of one message-loop turn make one
// report, on the message thread. A state the host restores itself is no change: nothing is
// reported for it.
class HostChangeNotifier : private juce::AsyncUpdater,
                           private juce::ValueTree::Listener
{
public:
    HostChangeNotifier (ProjectStateService& project, std::function<void()> report);
    ~HostChangeNotifier() override;

    // Something the host state holds changed outside the project's trees (any thread).
    void projectChanged();

    // While one lives the host is restoring its own state: nothing is reported, and a report
    // still waiting when it ends is dropped (the host has just said what the state is).
    class ScopedHostRestore
    {
    public:
        explicit ScopedHostRestore (HostChangeNotifier& notifier);
        ~ScopedHostRestore();

    private:
        HostChangeNotifier& notifier;
        JUCE_DECLARE_NON_COPYABLE (ScopedHostRestore)
    };

private:
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    ProjectStateService& project;
    std::function<void()> report;
    juce::ValueTree savedTree;
    std::atomic<int> hostRestores { 0 };

    JUCE_DECLARE_NON_COPYABLE (HostChangeNotifier)
};
} // namespace grovik
