#pragma once

#include <juce_events/juce_events.h>

namespace grovik
{
// JUCE reads the window system's events when their connection's socket becomes readable. Xlib
// also reads that socket inside other calls (a repaint waiting for its shared-memory completion,
// a pointer query) and keeps what it read in a queue of its own, so a click or key that arrives
// during such a call waits there, unseen, until the next event comes through the socket: a mouse
// move, a repaint. In a still window on a loaded machine it can wait for good. While an editor is
// open this looks at that queue a few dozen times a second and, when events wait in it, sends the
// connection an empty message so that JUCE reads them at once. Elsewhere it does nothing.
class PendingInputWake : private juce::Timer
{
public:
    PendingInputWake();
    ~PendingInputWake() override;

    // Sends the wake-up when events wait in the queue; says whether it did.
    static bool wakeIfEventsWait();

private:
    void timerCallback() override;
};
} // namespace grovik
