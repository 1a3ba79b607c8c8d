#include "engine/HostChangeNotifier.h"

#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"

namespace grovik
{
namespace
{
// Where the user is looking, not what the project holds: the selected pad reaches the host as
// its "Pad" parameter, and the selected prompt and tracks only aim the editor's next action.
bool isSelection (const juce::Identifier& property)
{
    return property == juce::Identifier (keys::selectedPad) || property == juce::Identifier (keys::selectedPrompt)
           || property == juce::Identifier (keys::isTrackSelected);
}
} // namespace

HostChangeNotifier::HostChangeNotifier (ProjectStateService& p, const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                        const std::atomic<juce::Thread::ThreadID>& audio, std::function<void()> r)
    : project (p), report (std::move (r)), savedTree (project.getStateTree()), audioThread (audio)
{
    // The service keeps its trees for its whole life; this handle keeps the listener on them.
    savedTree.addListener (this);
    project.addTemporaryStateListener (this);
    for (auto* parameter : parameters)
        if (parameter != nullptr && ! parameter->isAutomatable())
            unlistedParameters.push_back (parameter);
    for (auto* parameter : unlistedParameters)
        parameter->addListener (this);
    // Asking JUCE which thread is the message thread takes its lock: fine here, never on the
    // parameter's path.
    if (juce::MessageManager::existsAndIsCurrentThread())
        noteMessageThread();
}

HostChangeNotifier::~HostChangeNotifier()
{
    // A change under way on another thread finishes before its listener goes (the parameter
    // holds its listener lock for both), and none comes after.
    for (auto* parameter : unlistedParameters)
        parameter->removeListener (this);
    project.removeTemporaryStateListener (this);
    savedTree.removeListener (this);
    cancelPendingUpdate();
}

void HostChangeNotifier::projectChanged()
{
    if (hostRestores.load() == 0)
        triggerAsyncUpdate();
}

void HostChangeNotifier::noteMessageThread()
{
    const auto self = juce::Thread::getCurrentThreadId();
    messageThread.store (self, std::memory_order_relaxed);
    // An edit the host's thread made just after the host handed it the loop, before anything
    // noted it here. One made on another thread is forgotten: it was the host's.
    if (editOnAnotherThread.exchange (nullptr, std::memory_order_relaxed) == self)
        projectChanged();
}

void HostChangeNotifier::handleAsyncUpdate()
{
    noteMessageThread();
    if (hostRestores.load() == 0 && report)
        report();
}

void HostChangeNotifier::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (! isSelection (property))
        projectChanged();
}

void HostChangeNotifier::parameterValueChanged (int, float)
{
    // Runs on whichever thread set the value, the audio thread included: the thread test compares
    // ids held in atomics and may store its own, so it takes no lock, allocates nothing and makes
    // no system call. JUCE's own test of the message thread locks a mutex the message thread holds
    // often.
    const auto self = juce::Thread::getCurrentThreadId();
    if (self == audioThread.load (std::memory_order_relaxed))
        return;
    if (self == messageThread.load (std::memory_order_relaxed))
        projectChanged();
    else if (hostRestores.load (std::memory_order_relaxed) == 0)
        // Whether this thread is the message thread now, the message thread tells when it next
        // notes itself.
        editOnAnotherThread.store (self, std::memory_order_relaxed);
}

void HostChangeNotifier::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { projectChanged(); }
void HostChangeNotifier::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { projectChanged(); }
void HostChangeNotifier::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { projectChanged(); }

HostChangeNotifier::ScopedHostRestore::ScopedHostRestore (HostChangeNotifier& n) : notifier (n)
{
    ++notifier.hostRestores;
}

HostChangeNotifier::ScopedHostRestore::~ScopedHostRestore()
{
    if (--notifier.hostRestores == 0)
    {
        notifier.cancelPendingUpdate();
        notifier.editOnAnotherThread.store (nullptr, std::memory_order_relaxed);
    }
}
} // namespace grovik
