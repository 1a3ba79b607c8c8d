#pragma once

#include "engine/CsoundEngine.h"
#include "engine/ProcessorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include <semaphore.h>

namespace grovik
{
// Maps a send slot's long lines when its effect changes to one that uses them (a Delay, a Tape
// echo, a Reverse), so the audio thread never touches a page of them first.
//
// On the message thread (the editor, a state restore, which holds its lock) the lines are
// mapped before the change returns. Everywhere else, above all on a host's audio thread, which
// hands the plug-in its automation inside the process call (on whichever of its threads runs
// it), the change only raises a flag and posts a semaphore: no lock, no wait, no page. The
// mapper's own thread then maps the lines at once, whatever the message thread is doing, and
// the switch reaches the engine when they are (a block or two; the push holds only that slot
// meanwhile, see pushSendBusChannels). Defined with the processor's listeners
// (ProcessorListeners.cpp).
class SendLineMapper final : public juce::AudioProcessorParameter::Listener
{
public:
    // Listens to every bus's two effect choices and starts the mapping thread. `audioThread` is
    // the thread that ran the last block (never mapped on, even where it is the message thread).
    SendLineMapper (ProcessorParameters& parameters, CsoundEngine& engine,
                    const std::atomic<juce::Thread::ThreadID>& audioThread);
    // Stops listening, then asks the thread to stop and waits for it (never kills it).
    ~SendLineMapper() override;

    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

private:
    class MappingThread final : public juce::Thread
    {
    public:
        explicit MappingThread (SendLineMapper& owner);
        void run() override;

    private:
        SendLineMapper& mapper;
    };

    void wake() noexcept;

    ProcessorParameters& parameters;
    CsoundEngine& engine;
    const std::atomic<juce::Thread::ThreadID>& audioThread;
    sem_t wakeUp {};
    std::atomic<bool> wanted { false };
    MappingThread thread { *this };

    JUCE_DECLARE_NON_COPYABLE (SendLineMapper)
};
} // namespace grovik
