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
//
// JUCE's loop also looks at the socket only once it has run every message posted to it, those
// posted meanwhile included. When the message thread gets less of a processor than the timers'
// work (the repaints of a playing editor) takes, a timer is always due again before the last one
// has run, a message is always waiting, and the loop never comes back to the socket: the window
// keeps painting and playing but no click, key or close reaches it until the machine's load
// drops. Input that is still waiting at the next look, a few dozen milliseconds on, has had no
// turn: it is read and handled here, from the timer, as the loop would have done.
class PendingInputWake : private juce::Timer
{
public:
    PendingInputWake();
    ~PendingInputWake() override;

    // Sends the wake-up when events wait in the queue; says whether it did.
    static bool wakeIfEventsWait();

    // Whether events wait for JUCE's loop: read into Xlib's queue, or unread on the socket.
    static bool inputWaits();

    // Reads and handles every event waiting on the connection, as JUCE's loop does when the
    // socket is readable; says whether there was a connection to read.
    static bool readWaitingInput();

private:
    void timerCallback() override;

    bool inputWaitedAtLastLook = false;
};
} // namespace grovik
