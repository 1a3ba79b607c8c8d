/*
 * Builds the default juce::ValueTree state of a project and of its two temporary companions, and
 * reads single values back with a fallback for what is absent. makeDefaultProjectState assembles
 * its tree from the smaller builders, and makeStateRoot wraps such a tree in a root. The builders
 * pass nullptr as the undo manager, so filling a tree records nothing to undo. A tree keeps its
 * properties in the order they were first set, which makes the order of the setProperty calls part
 * of the result; copyInReferenceOrder restores that order on a tree filled in another way.
 */
#include "model/ProjectTree.h"

#include "model/BeatRecords.h"

#include <algorithm>

namespace grovik
{
juce::String makeProjectUuid()
{
    return juce::Uuid().toString().toLowerCase();
}

juce::ValueTree makeDefaultSuperTemporaryProjectState()
{
    juce::ValueTree t (nodes::superTemporaryProjectState);
    t.setProperty (keys::isEventGenerationRunning, false, nullptr);
    t.setProperty (keys::isBeatGenerated, 0, nullptr);
    t.setProperty (keys::messageLabel, juce::String(), nullptr);
    t.setProperty (keys::selectedBeatEditorBar, 0, nullptr);
    return t;
}

juce::ValueTree makeDefaultTemporaryProjectState()
{
    juce::ValueTree t (nodes::temporaryProjectState);
    t.setProperty (keys::selectedPad, defaults::selectedPad, nullptr);
    t.setProperty (keys::selectedPrompt, defaults::selectedPrompt, nullptr);
    t.setProperty (keys::isInSoloMode, defaults::isInSoloMode, nullptr);
    t.setProperty (keys::midiMode, defaults::midiMode, nullptr);
    t.setProperty (keys::randomiserCycle, defaults::randomiserCycle, nullptr);
    t.setProperty (keys::randomiserAmount, defaults::randomiserAmount, nullptr);

    juce::ValueTree tracks (nodes::tracks);
    for (int i = 0; i < numTracks; ++i)
    {
        juce::ValueTree track (trackKey (i));
        track.setProperty (keys::isTrackSelected, false, nullptr);
        track.setProperty (keys::isTrackMute, false, nullptr);
        track.setProperty (keys::isTrackSolo, false, nullptr);
        tracks.appendChild (track, nullptr);
    }
    t.appendChild (tracks, nullptr);
    return t;
}

// Builds new nodes all the way down, so the result shares none with `tree`. An invalid `reference`
// is fine: it has no properties, so every property of `tree` then counts as an extra and is sorted
// by name.
juce::ValueTree copyInReferenceOrder (const juce::ValueTree& tree, const juce::ValueTree& reference)
{
    juce::ValueTree copy (tree.getType());
    for (int i = 0; i < reference.getNumProperties(); ++i)
        if (const auto name = reference.getPropertyName (i); tree.hasProperty (name))
            copy.setProperty (name, tree[name], nullptr);

    // Extras are properties the default tree does not set. On a default prompt, for instance, the
    // locks and FX levels are extras and come out as FXDensityLevel, FXTensionLevel,
    // LocksDensityLevel, LocksTensionLevel, whatever order they were set in.
    juce::Array<juce::Identifier> others;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! reference.hasProperty (tree.getPropertyName (i)))
            others.add (tree.getPropertyName (i));
    std::sort (others.begin(), others.end(), [] (const juce::Identifier& a, const juce::Identifier& b) {
        return a.toString() < b.toString();
    });
    for (const auto& name : others)
        copy.setProperty (name, tree[name], nullptr);

    // The lookup finds the first reference child of the same type, or an invalid tree when there
    // is none, as for a second prompt, since the default tree holds only one.
    for (const auto& child : tree)
        copy.appendChild (copyInReferenceOrder (child, reference.getChildWithName (child.getType())), nullptr);
    return copy;
}

// Leaves out the locks and FX levels; whoever reads them from a fresh prompt has to supply a
// fallback.
juce::ValueTree makeDefaultPrompt()
{
    juce::ValueTree p (promptKey (0));
    p.setProperty (keys::promptGenre, defaults::promptGenre, nullptr);
    p.setProperty (keys::promptTemperature, defaults::promptTemperature, nullptr);
    p.setProperty (keys::durationInBeats, defaults::durationInBeats, nullptr);
    p.setProperty (keys::promptComplexityLevel, defaults::promptComplexityLevel, nullptr);
    p.setProperty (keys::promptDensityLevel, defaults::promptDensityLevel, nullptr);
    p.setProperty (keys::promptIntensityLevel, defaults::promptIntensityLevel, nullptr);
    return p;
}

juce::ValueTree makeDefaultTrackPitches()
{
    juce::ValueTree t (nodes::trackPitches);
    for (int i = 0; i < numTracks; ++i)
        t.setProperty (trackPitchKey (i), defaults::trackPitches[(size_t) i], nullptr);
    return t;
}

juce::ValueTree makeDefaultTrackMidiRoutings()
{
    juce::ValueTree t (nodes::trackMidiRoutings);
    for (int i = 0; i < numTracks; ++i)
    {
        // Routing and channel alternate track by track, and the saved attributes follow that
        // order.
        t.setProperty (trackMidiRoutingKey (i), defaults::trackMidiRouting, nullptr);
        t.setProperty (trackMidiChannelKey (i), defaults::trackMidiChannel, nullptr);
    }
    return t;
}

// `pad` counts from 0 and sets both the node type and the note: pad 3 gets 36 + 3 = 39.
juce::ValueTree makeDefaultBeat (int pad)
{
    juce::ValueTree beat (beatKey (pad));
    beat.setProperty (keys::beatCount, defaults::beatLengthInBeats, nullptr);
    beat.setProperty (keys::startBeat, defaults::startBar, nullptr);
    // The start and end values are bar indices despite their key names, and the end is the last
    // bar itself, numBars - 1, not one past it.
    beat.setProperty (keys::endBeat, defaults::endBar, nullptr);
    beat.setProperty (keys::beatPitch, defaults::firstPadNote + pad, nullptr);

    juce::ValueTree tracks (nodes::tracks);
    for (int i = 0; i < numTracks; ++i)
    {
        juce::ValueTree track (trackKey (i));
        track.setProperty (keys::trackEvents, juce::String(), nullptr);
        // The empty event list goes through the encoder, so a fresh track holds what encoding no
        // events gives, not an unset property.
        track.setProperty (keys::trackEventsV3, encodeTrackEventsV3 ({}), nullptr);
        tracks.appendChild (track, nullptr);
    }
    beat.appendChild (tracks, nullptr);
    return beat;
}

juce::ValueTree makeDefaultBeats()
{
    juce::ValueTree beats (nodes::beats);
    for (int pad = 0; pad < numPads; ++pad)
        beats.appendChild (makeDefaultBeat (pad), nullptr);
    return beats;
}

juce::ValueTree makeDefaultProjectState (const juce::String& uuid)
{
    juce::ValueTree p (nodes::projectState);
    p.setProperty (keys::isSyncEnabled, defaults::isSyncEnabled, nullptr);
    p.setProperty (keys::projectVersion, defaults::projectVersion, nullptr);
    p.setProperty (keys::projectUUID, uuid, nullptr);
    p.setProperty (keys::presetName, defaults::presetName, nullptr);
    p.setProperty (keys::midiMode, defaults::midiMode, nullptr);

    juce::ValueTree prompts (nodes::prompts);
    prompts.appendChild (makeDefaultPrompt(), nullptr);
    p.appendChild (prompts, nullptr);
    p.appendChild (makeDefaultTrackPitches(), nullptr);
    p.appendChild (makeDefaultTrackMidiRoutings(), nullptr);

    // Properties and children are kept apart in a tree, so these two still follow MidiModeKey
    // among the attributes although children were added in between.
    p.setProperty (keys::promptCount, defaults::promptCount, nullptr);
    p.setProperty (keys::beatCount, defaults::projectBeatCount, nullptr);
    p.appendChild (makeDefaultBeats(), nullptr);
    return p;
}

// The root holds the given node itself, not a copy, so later changes to `projectState` show up in
// it. A node can have one parent only: pass a tree that is not already inside another.
juce::ValueTree makeStateRoot (const juce::ValueTree& projectState)
{
    juce::ValueTree root (nodes::state);
    root.appendChild (projectState, nullptr);
    return root;
}

// The fallback covers an absent key or an invalid tree, not a bad value: the text "5" reads as 5,
// but text without a leading number reads as 0.
int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    return static_cast<int> (tree.getProperty (key, fallback));
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    return static_cast<bool> (tree.getProperty (key, fallback));
}

double readDouble (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    return static_cast<double> (tree.getProperty (key, fallback));
}

juce::String readString (const juce::ValueTree& tree, const juce::Identifier& key, const juce::String& fallback)
{
    return tree.getProperty (key, fallback).toString();
}

int readPadLayers (const juce::ValueTree& projectState)
{
    // Clamps the number instead of masking bits: a stored 8 becomes 7, all layers on, and -1
    // becomes 0, all layers off.
    return juce::jlimit (0, (int) layerAll, readInt (projectState, keys::padLayers, defaults::padLayers));
}

int readHeldMask (const juce::ValueTree& projectState, const juce::Identifier& key)
{
    // The mask is returned as stored, with no range check, so callers must expect bits beyond the
    // rows they know.
    return readInt (projectState, key, defaults::heldMask);
}

bool readTrackSwing (const juce::ValueTree& projectState, int track)
{
    const auto swings = projectState.getChildWithName (nodes::trackSwings);
    if (! swings.isValid())
        return defaults::trackSwing;
    // The fallback here is false, not defaults::trackSwing. Code that creates "TrackSwings" to
    // change one track must therefore write the flags of the others too, or they stop swinging.
    return readBool (swings, trackSwingKey (track), false);
}

juce::String readPromptGenre (const juce::ValueTree& prompt)
{
    // An absent genre becomes the default first and then passes through the same mapping as a
    // stored one.
    return readStoredGenre (readString (prompt, keys::promptGenre, defaults::promptGenre));
}
} // namespace grovik
