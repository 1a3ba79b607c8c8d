#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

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
//
// It also watches the parameters hosts may not automate (the send buses' settings, the choke
// groups, the LFOs' choices). Hosts show and automate only the parameters flagged automatable and
// mark their session by those, so an edit of one of these is reported like a project change. Only
// a change made on the message thread counts (the editor, a preset, a kit): one on the audio
// thread or on a thread of the host's own is the host's doing, and there nothing may call into
// the host, post a message, allocate or lock. One made on a thread the host has just made the
// message thread is reported once the message thread notes itself there.
class HostChangeNotifier : private juce::AsyncUpdater,
                           private juce::ValueTree::Listener,
                           private juce::AudioProcessorParameter::Listener
{
public:
    // `parameters` are the processor's; those of them a host may automate are left alone.
    // `audioThread` is the thread that ran the last block (a change it makes is never reported,
    // even where it is the message thread). Both outlive the notifier.
    HostChangeNotifier (ProjectStateService& project, const juce::Array<juce::AudioProcessorParameter*>& parameters,
                        const std::atomic<juce::Thread::ThreadID>& audioThread, std::function<void()> report);
    ~HostChangeNotifier() override;

    // Something the host state holds changed outside the project's trees (any thread).
    void projectChanged();

    // Called on the message thread where the editor is made and where it is attached, and now
    // and then (the processor's timer): a host may hand the message loop to a thread of its own
    // when it shows the editor, and the parameter listener knows the message thread only by the
    // id kept here. An edit made on this thread since the last call, before it was known as the
    // message thread, is reported now.
    void noteMessageThread();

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
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    ProjectStateService& project;
    std::function<void()> report;
    juce::ValueTree savedTree;
    std::vector<juce::AudioProcessorParameter*> unlistedParameters;
    const std::atomic<juce::Thread::ThreadID>& audioThread;
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };
    // The last thread, neither the audio thread nor the message thread as kept, that changed one
    // of those parameters since the message thread was last noted: the host's own, or one the
    // host has just made the message thread.
    std::atomic<juce::Thread::ThreadID> editOnAnotherThread { nullptr };
    std::atomic<int> hostRestores { 0 };

    JUCE_DECLARE_NON_COPYABLE (HostChangeNotifier)
};
} // namespace grovik
