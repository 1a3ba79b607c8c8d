#pragma once

#include <array>

namespace grovik
{
// What the project service needs of the audio side. The processor implements it and hands the
// changes to the audio thread through its command queue; the service never reaches the audio
// thread directly. Every call is made on the message thread.
class AudioEngineUpdater
{
public:
    virtual ~AudioEngineUpdater() = default;

    // Silences all twelve tracks in the engine.
    virtual void disableAllTracks() = 0;
    // The track's audible state on the audio side follows muted.
    virtual void setTrackMuted (int track, bool muted) = 0;
    // Playback follows the host transport while on.
    virtual void setSyncEnabled (bool on) = 0;
    // The note that selects and triggers the pad on MIDI input.
    virtual void setPadNote (int pad, int note) = 0;
    // The sixteen current pad notes, in pad order.
    virtual std::array<int, 16> getPadNotes() = 0;
    // The sixteen current pad lock flags, in pad order.
    virtual std::array<bool, 16> getPadLocks() = 0;
    // Sets one pad's lock flag; pads outside 0..15 are ignored.
    virtual void setPadLocked (int pad, bool locked) = 0;
    // Playback switches to the selected pad.
    virtual void playSelectedBeatSlot() = 0;
    // The mutation cycle count 0..8 (0 = off); a change from 0 mutates the selected pad at once.
    virtual void setRandomiserCycle (int cycles) = 0;
    // The current tempo in beats per minute.
    virtual double getTempo() = 0;
};
} // namespace grovik
