// Pad notes, track notes, and each track's MIDI routing and channel, of the project service.

#include "model/ProjectStateService.h"

#include "model/ProjectTree.h"

namespace grovik
{
namespace
{
// Writes a pad note as an undoable action even when the note stays the same, so every pad-note
// edit is one undo step of its own.
class SetPadNoteAction : public juce::UndoableAction
{
public:
    // oldValue is read from the member beat, because beatTree has already been moved from. This
    // depends on beat being declared before oldValue, since members are initialised in declaration
    // order.
    SetPadNoteAction (juce::ValueTree beatTree, int newNote)
        : beat (std::move (beatTree)), oldValue (beat[keys::beatPitch]), newValue (newNote)
    {
    }

    bool perform() override
    {
        // No undo manager is passed here: this action is itself the undo record, and recording the
        // write again would nest a second one.
        beat.setProperty (keys::beatPitch, newValue, nullptr);
        return true;
    }

    bool undo() override
    {
        // A void old value means the pad had no note property, so undo removes it again rather
        // than storing a void value.
        if (oldValue.isVoid())
            beat.removeProperty (keys::beatPitch, nullptr);
        else
            beat.setProperty (keys::beatPitch, oldValue, nullptr);
        return true;
    }

    int getSizeInUnits() override { return (int) sizeof (*this) + 16; }

private:
    juce::ValueTree beat;
    juce::var oldValue, newValue;
};
} // namespace

int ProjectStateService::getPadNote (int pad) const { return readInt (getBeatTree (pad), keys::beatPitch, 0); }

void ProjectStateService::setPadNote (int pad, int note)
{
    if (! isValidPad (pad))
        return;

    // One undo step of its own, without a name; the same note again still makes one.
    beginTransaction ({});
    {
        // The flag is set only while the tree is being written. It is back to its earlier value
        // before the engine and the listeners are told.
        const juce::ScopedValueSetter<bool> writing (padNoteWriteInProgress, true);
        // The undo manager takes ownership of the action, so it must not be deleted here.
        undoManager->perform (new SetPadNoteAction (getBeatTree (pad), note));
    }
    if (engineUpdater != nullptr)
        engineUpdater->setPadNote (pad, note);
    notifyDidChangePadNote (pad, note);
}

// Pads count up from firstPadNote: pad 0 has that note by default, pad 3 the note three above it.
bool ProjectStateService::arePadNotesDefault() const
{
    for (int pad = 0; pad < numPads; ++pad)
        if (getPadNote (pad) != defaults::firstPadNote + pad)
            return false;
    return true;
}

// Restores the default notes as one undo step for all pads. Unlike setPadNote, a pad already at
// its default is skipped, with no write, engine update or notification.
void ProjectStateService::resetPadNotes()
{
    beginTransaction ({});
    for (int pad = 0; pad < numPads; ++pad)
    {
        const int note = defaults::firstPadNote + pad;
        if (getPadNote (pad) == note)
            continue;
        {
            const juce::ScopedValueSetter<bool> writing (padNoteWriteInProgress, true);
            getBeatTree (pad).setProperty (keys::beatPitch, note, undoManager.get());
        }
        if (engineUpdater != nullptr)
            engineUpdater->setPadNote (pad, note);
        notifyDidChangePadNote (pad, note);
    }
}

int ProjectStateService::getTrackPitch (int track) const
{
    return readInt (getProjectStateTree().getChildWithName (nodes::trackPitches), trackPitchKey (track), 0);
}

void ProjectStateService::setTrackPitch (int track, int note)
{
    if (! isValidTrack (track))
        return;

    // Compared with the cache, not the tree: a project without "TrackPitches" still notifies.
    if (note != trackPitchCache[track])
    {
        // The cache is updated before the listeners run, so setting the same note again from a
        // listener finds no difference and writes nothing more.
        trackPitchCache[track] = note;
        getProjectStateTree().getChildWithName (nodes::trackPitches).setProperty (trackPitchKey (track), note, nullptr);
        notifyDidChangeTrackPitch (track, note);
    }
    // Sent even when the note did not change.
    notifyDidChangeTrackStates();
}

void ProjectStateService::resetTrackPitches()
{
    for (int t : allTracks)
        setTrackPitch (t, defaults::trackPitches[(size_t) t]);
    // This second pass runs after every pitch is set and announces all tracks, including those
    // whose note was already the default.
    for (int t : allTracks)
        notifyDidChangeTrackPitch (t, defaults::trackPitches[(size_t) t]);
}

juce::ValueTree ProjectStateService::getTrackMidiRoutingsTree() const
{
    return getProjectStateTree().getChildWithName (nodes::trackMidiRoutings);
}

bool ProjectStateService::isTrackMidiRouted (int track) const
{
    // Any non-zero value counts as routed; a track with no stored value uses the default.
    return readInt (getTrackMidiRoutingsTree(), trackMidiRoutingKey (track), defaults::trackMidiRouting) != 0;
}

bool ProjectStateService::isAnyTrackMidiRouted() const
{
    for (int t : allTracks)
        if (isTrackMidiRouted (t))
            return true;
    return false;
}

int ProjectStateService::getTrackMidiChannel (int track) const
{
    return readInt (getTrackMidiRoutingsTree(), trackMidiChannelKey (track), defaults::trackMidiChannel);
}

void ProjectStateService::setTrackMidiRouting (int track, bool toMidi)
{
    if (toMidi != isTrackMidiRouted (track))
    {
        getTrackMidiRoutingsTree().setProperty (trackMidiRoutingKey (track), toMidi ? 1 : 0, nullptr);
        notifyDidChangeTrackMidiRouting (track, toMidi);
    }
    // Playback to MIDI stays enabled as long as at least one track is routed. It is worked out
    // again on every call, even when this track's routing did not change.
    setMidiPlaybackEnabled (isAnyTrackMidiRouted());
}

void ProjectStateService::setAllTrackMidiRoutings (bool toMidi)
{
    for (int t : allTracks)
        setTrackMidiRouting (t, toMidi);
}

void ProjectStateService::setTrackMidiChannel (int track, int channel)
{
    if (! isValidTrack (track))
        return;

    // Clamping comes before the comparison, so 0 is treated as channel 1 and 20 as channel 16;
    // asking for 20 while on 16 changes nothing.
    channel = juce::jlimit (1, 16, channel);
    if (channel == trackMidiChannelCache[track])
        return;
    trackMidiChannelCache[track] = channel;
    // Written without the undo manager, so a channel change cannot be undone.
    getTrackMidiRoutingsTree().setProperty (trackMidiChannelKey (track), channel, nullptr);
    notifyDidChangeTrackMidiChannel (track, channel);
}
} // namespace grovik
