/*
 * Supplies the service tests with replacements for the audio side and the listener, and with a
 * fixture that connects both to a real service. Calls travel from the service into the doubles,
 * where they become strings with their arguments in brackets and bools as 0 or 1. Reads of the
 * audio side are not logged; they are answered from fields a test can preset, or by a fixed tempo.
 * Two helpers turn a save into XML text, so that whole projects can be compared as strings.
 */
#pragma once

// Test doubles for the project service: an audio side and a listener that record every call as
// one line of text, in order, so tests compare whole call sequences.

#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace brindlex::test
{
struct RecordingEngineUpdater : grovik::AudioEngineUpdater
{
    std::vector<std::string> calls;
    std::array<int, 16> padNotes {};
    std::array<bool, 16> padLocks {};
    std::array<bool, 12> trackMuted {};

    RecordingEngineUpdater()
    {
        for (int i = 0; i < 16; ++i)
            padNotes[(size_t) i] = 36 + i;
    }

    void disableAllTracks() override { calls.push_back ("disableAllTracks"); }
    void setTrackMuted (int track, bool muted) override
    {
        // std::to_string takes the bool as an int, so muting track 3 is logged as
        // setTrackMuted(3,1). The index into the 12 entries is not checked: track must be 0 to 11.
        calls.push_back ("setTrackMuted(" + std::to_string (track) + "," + std::to_string (muted) + ")");
        trackMuted[(size_t) track] = muted;
    }
    void setSyncEnabled (bool on) override { calls.push_back ("setSyncEnabled(" + std::to_string (on) + ")"); }
    void setPadNote (int pad, int note) override
    {
        calls.push_back ("setPadNote(" + std::to_string (pad) + "," + std::to_string (note) + ")");
        // Kept so that the next getPadNotes() returns the new note.
        padNotes[(size_t) pad] = note;
    }
    std::array<int, 16> getPadNotes() override { return padNotes; }
    std::array<bool, 16> getPadLocks() override { return padLocks; }
    void setPadLocked (int pad, bool locked) override
    {
        // Only logged: getPadLocks() goes on returning what a test has put into padLocks.
        calls.push_back ("setPadLocked(" + std::to_string (pad) + "," + std::to_string (locked) + ")");
    }
    void playSelectedBeatSlot() override { calls.push_back ("playSelectedBeatSlot"); }
    void setRandomiserCycle (int cycles) override { calls.push_back ("setRandomiserCycle(" + std::to_string (cycles) + ")"); }
    double getTempo() override { return 120.0; }
};

struct RecordingListener : grovik::ProjectStateService::Listener
{
    std::vector<std::string> calls;
    // Runs parallel to calls: threads[i] is the thread on which calls[i] arrived.
    std::vector<std::thread::id> threads;

    void record (std::string call)
    {
        calls.push_back (std::move (call));
        threads.push_back (std::this_thread::get_id());
    }
    static std::string args (int a) { return "(" + std::to_string (a) + ")"; }
    // A bool argument converts to int, so track 0 being routed to MIDI gives (0,1).
    static std::string args (int a, int b) { return "(" + std::to_string (a) + "," + std::to_string (b) + ")"; }

    void onDidRestoreProjectState() override { record ("onDidRestoreProjectState"); }
    void onDidChangeBeat (int slot) override { record ("onDidChangeBeat" + args (slot)); }
    void onDidChangeTrackEvents (int slot, int track) override { record ("onDidChangeTrackEvents" + args (slot, track)); }
    void onDidChangePadNote (int pad, int note) override { record ("onDidChangePadNote" + args (pad, note)); }
    void onDidChangeTrackPitch (int track, int note) override { record ("onDidChangeTrackPitch" + args (track, note)); }
    void onDidChangeTrackMidiRouting (int track, bool toMidi) override
    {
        record ("onDidChangeTrackMidiRouting" + args (track, toMidi));
    }
    void onDidChangeTrackMidiChannel (int track, int channel) override
    {
        record ("onDidChangeTrackMidiChannel" + args (track, channel));
    }
    void onDidChangeSwing() override { record ("onDidChangeSwing"); }
    void onDidChangeFx (int slot) override { record ("onDidChangeFx" + args (slot)); }
    void onDidChangeHeldLanes() override { record ("onDidChangeHeldLanes"); }
    void onDidChangeSampleRegion (int track) override { record ("onDidChangeSampleRegion" + args (track)); }
    void onDidChangeStepLocks (int slot) override { record ("onDidChangeStepLocks" + args (slot)); }
    void onDidChangeLockSlots() override { record ("onDidChangeLockSlots"); }
    void onDidChangePadNames() override { record ("onDidChangePadNames"); }
    void onDidChangePrompt (int prompt) override { record ("onDidChangePrompt" + args (prompt)); }
    void onDidChangePresetName() override { record ("onDidChangePresetName"); }
    void onShouldExitSelectionMode() override { record ("onShouldExitSelectionMode"); }
    void onDidChangeTrackStates() override { record ("onDidChangeTrackStates"); }
    void onDidChangeMidiMode() override { record ("onDidChangeMidiMode"); }

    int count (const std::string& call) const
    {
        // The whole text has to match, arguments included: "onDidChangeFx" does not count
        // "onDidChangeFx(3)".
        int n = 0;
        for (const auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
    // Empties both lists so that their indexes stay paired. The thread ids are lost, so a test
    // that needs them has to read them before calling this.
    std::vector<std::string> take() { threads.clear(); return std::exchange (calls, {}); }
};

// A service with a recording audio side and a recording listener registered.
struct ServiceFixture
{
    // The declaration order matters: engine exists before the service that gets its address, and
    // since members are destroyed in reverse, the service pointer is released first.
    RecordingEngineUpdater engine;
    RecordingListener listener;
    std::shared_ptr<grovik::ProjectStateService> service = grovik::ProjectStateService::create (&engine);

    // Runs after create() has returned, so callbacks sent directly during construction are not in
    // the log.
    ServiceFixture() { service->addListener (&listener); }
    // Uses service unchecked, so a test that resets it must put a new one in place before it ends.
    ~ServiceFixture() { service->removeListener (&listener); }

    juce::ValueTree project() const { return service->getProjectStateTree(); }
    std::string lastUndoName() const { return service->getUndoManager().getUndoDescription().toStdString(); }
    // Names of the transactions that can be undone, most recent first.
    juce::StringArray undoNames() const { return service->getUndoManager().getUndoDescriptions(); }
};

using Calls = std::vector<std::string>;

// The text a host gets: the copy made for saving, as XML.
inline juce::String saveText (const grovik::ProjectStateService& service)
{
    // createXml() returns null for an invalid tree, which then becomes an empty string.
    const auto xml = service.createProjectStateToSave().createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

// The project as a host keeps it: the saved copy as text, without the track selections, which
// the processor leaves out of every state it writes.
inline juce::String savedProjectText (const grovik::ProjectStateService& service)
{
    auto project = service.createProjectStateToSave();
    // track is a handle, so removing the property changes the saved copy itself. If a child is
    // missing, getChildWithName gives an invalid tree and the loop runs zero times.
    for (auto track : project.getChildWithName (grovik::nodes::temporaryProjectState).getChildWithName (grovik::nodes::tracks))
        track.removeProperty (grovik::keys::isTrackSelected, nullptr);
    return project.createXml()->toString();
}
} // namespace brindlex::test
