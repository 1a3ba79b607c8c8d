// The processor inside this test process: its host-facing answers, its per-instance conversion
// folder, host state save and restore with its refusals, MIDI input and the "Pad" parameter,
// and sound from a restored beat on the host's and on its own transport.

#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/PresetService.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>


namespace
{
using grovik::GrovikAudioProcessor;
using namespace brindlex::test;

// The instance lives on the heap, so a test can destroy it mid-test or give up ownership with
// release(), as the conversion folder test does.
std::unique_ptr<GrovikAudioProcessor> makeProcessor()
{
    return std::make_unique<GrovikAudioProcessor>();
}

using brindlex::test::setState;

// The using-declaration above puts the support code's setState beside this overload; with the
// using-directive alone, this one would hide it and calls with a MemoryBlock would not compile.
// The byte count leaves out the terminating zero, so an empty string arrives as size 0.
void setState (GrovikAudioProcessor& p, const juce::String& text)
{
    p.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

// Renders blocks of `blockSize` until `seconds` have passed; returns the left channel.
std::vector<float> render (GrovikAudioProcessor& p, double rate, int blockSize, double seconds,
                           TestPlayHead* head = nullptr, juce::MidiBuffer* midiOut = nullptr)
{
    std::vector<float> left;
    // Cut to whole frames, while the loop runs whole blocks, so the result can be longer than
    // asked: 1000 frames in blocks of 480 give 1440.
    const auto total = (juce::int64) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::int64 done = 0;
    while (done < total)
    {
        // A new buffer for each block, because processBlock writes its MIDI output into the buffer
        // it reads from; a reused one would feed that output back in as input.
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            left.push_back (buffer.getSample (0, i));
        // Event positions count from the start of their block. Adding the frames already done
        // makes them count from the start of the render, so this must come before done is
        // advanced.
        if (midiOut != nullptr)
            for (const auto m : midi)
                midiOut->addEvent (m.getMessage(), (int) (done + m.samplePosition));
        // The play head moves only after the block, so each block sees the position it starts at.
        // It moves even when the head is marked as not playing.
        done += blockSize;
        if (head != nullptr)
            head->samplePosition += blockSize;
    }
    return left;
}

// Hands pad 0 a rendered buffer: 0.1 s of a 100 Hz sine at 48 kHz, the way an export hands
// over a pad's audio. Ownership passes with the command.
bool queueRenderedSine (GrovikAudioProcessor& p, int channels, float amplitude)
{
    // At 48 kHz a 100 Hz period is 480 frames, so 4800 frames hold ten whole periods and the end
    // joins the start without a step when the audio repeats.
    auto* rendered = new juce::AudioBuffer<float> (channels, 4800);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < rendered->getNumSamples(); ++i)
            rendered->setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * i / 48000.0));
    grovik::EngineCommand command;
    command.type = grovik::EngineCommandType::SetSlotBuffer;
    command.pad = 0;
    command.buffer = rendered;
    command.bufferSampleRate = 48000.0;
    return p.queueEngineCommand (command);
}

// The plain answers are asked before prepareToPlay; latency and engine readiness are asked after
// it.
TEST (Processor, AnswersTheHostLikeAStereoInstrument)
{
    auto p = makeProcessor();
    EXPECT_EQ (p->getName(), "Brindlex");
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getProgramName (0), juce::String());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_TRUE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_TRUE (p->hasEditor());
    // The base class is named so that its own parameter list is the one counted. Adding or
    // removing a parameter has to change this number.
    EXPECT_EQ (p->juce::AudioProcessor::getParameters().size(), 425);
    // The object must start on a multiple of 64 bytes. Ordinary heap allocation does not promise
    // that, so this fails if the type's alignment is lost on the way through make_unique.
    EXPECT_EQ ((reinterpret_cast<std::uintptr_t> (p.get()) % 64), 0u);

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p->isBusesLayoutSupported (layout));
    layout.inputBuses.add (juce::AudioChannelSet::mono()); // inputs are not examined
    EXPECT_TRUE (p->isBusesLayoutSupported (layout));
    for (auto set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1() })
    {
        juce::AudioProcessor::BusesLayout other;
        other.outputBuses.add (set);
        EXPECT_FALSE (p->isBusesLayoutSupported (other));
    }

    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->getLatencySamples(), 63);
    EXPECT_TRUE (p->isEngineReady());
    p->releaseResources();
}

// Follows a folder through its life: a name from construction on, the directory itself from the
// first conversion, and removal in the destructor.
TEST (Processor, EachInstanceConvertsIntoItsOwnFolderAndRemovesIt)
{
    auto a = makeProcessor();
    auto b = makeProcessor();
    const auto folderA = a->getConversionFolder();
    const auto folderB = b->getConversionFolder();
    EXPECT_NE (folderA, folderB);
    for (const auto& folder : { folderA, folderB })
    {
        EXPECT_TRUE (folder.getFileName().startsWith ("GrovikMachine_conv_"));
        // The prefix has 19 characters and 32 more follow it, 51 in all; that remainder is what
        // tells two instances apart.
        EXPECT_EQ (folder.getFileName().length(), juce::String ("GrovikMachine_conv_").length() + 32);
        EXPECT_FALSE (folder.exists()); // made on first use only
    }

    // A mono file needs converting: that makes the folder.
    const auto mono = juce::File (privateRoot()).getChildFile ("proc-mono.wav");
    {
        juce::AudioBuffer<float> audio (1, 441);
        audio.clear();
        audio.setSample (0, 0, 0.5f);
        ASSERT_TRUE (brindlex::test::writeWavFile (mono, audio));
    }
    EXPECT_TRUE (a->convertSampleForEngine (0, 1, mono.getFullPathName()));
    EXPECT_TRUE (b->convertSampleForEngine (0, 1, mono.getFullPathName()));
    ASSERT_TRUE (folderA.isDirectory());
    ASSERT_TRUE (folderB.isDirectory());

    // Removing one instance must leave the other's folder alone, so b is checked while it still
    // lives, and only then destroyed.
    a.reset();
    EXPECT_FALSE (folderA.exists());
    EXPECT_TRUE (folderB.isDirectory());
    b.reset();
    EXPECT_FALSE (folderB.exists());

    // An instance that goes while its loader's thread is inside a conversion lets that load
    // finish with the formats it reads by, then removes what it wrote.
    auto* c = makeProcessor().release();
    // Taken now, because c cannot be asked for its folder once the other thread has deleted it.
    const auto folderC = c->getConversionFolder();
    // This first conversion makes the folder, so its removal at the end is a real change and not a
    // folder that never existed.
    ASSERT_TRUE (c->convertSampleForEngine (1, 1, mono.getFullPathName()));
    std::atomic<bool> gone { false };
    std::thread destroyer;
    {
        // The order matters: hold the load lock, request a load, wait until the loader has begun
        // it, and only then start the deletion. The loader cannot finish while this scope holds
        // the lock.
        const juce::ScopedLock held (c->getSampleLoader().getLoadLock());
        c->setTrackCustomSample (0, mono.getFullPathName());
        ASSERT_TRUE (
            waitUntil ([c] { return c->getSampleLoader().isLoadingRequest(); }, "the loader inside the conversion"));
        // Deleted on a second thread, since the destructor has to wait for a load that is itself
        // waiting for this thread's lock; a delete here would never return. The flag is set only
        // after the destructor is done.
        destroyer = std::thread ([&] { delete c; gone = true; });
        // Gives the destructor time to get as far as it can. One that did not wait for the loader
        // would normally have set the flag by now.
        juce::Thread::sleep (200);
        // Nothing the load uses is taken away while it waits for this lock.
        EXPECT_FALSE (gone.load());
        EXPECT_TRUE (folderC.isDirectory());
    }
    // Joined only after the scope above has released the lock. Inside it, the join would wait for
    // the destructor, the destructor for the loader, and the loader for this thread.
    destroyer.join();
    EXPECT_FALSE (folderC.exists());
}

TEST (Processor, HostStateRoundTripsTheProjectAsXmlText)
{
    BeatSpec wanted;
    // Beat slot 2, track 0, with notes on steps 0 and 8. Using a slot other than 0 shows that the
    // slot index survives the trip.
    wanted.notes[2][0] = { 0, 8 };
    const auto state = makeHostState (wanted);

    auto p = makeProcessor();
    setState (*p, state);
    const auto* beat = p->getProjectStateService().getBeatSlot (2);
    ASSERT_NE (beat, nullptr);
    ASSERT_EQ (beat->events[0].size(), 2u);
    EXPECT_EQ (beat->events[0][1].step, 8);

    // The saved form is checked as bytes: an XML declaration, CRLF line ends and a last byte that
    // belongs to the text.
    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    const auto text = saved.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_NE (saved[saved.getSize() - 1], 0); // no terminating zero
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ProjectState");

    // A second processor reads what the first one wrote, so writer and reader are checked against
    // each other and not only against the state built by the test support.
    auto q = makeProcessor();
    setState (*q, saved);
    ASSERT_NE (q->getProjectStateService().getBeatSlot (2), nullptr);
    EXPECT_EQ (q->getProjectStateService().getBeatSlot (2)->events[0].size(), 2u);
}

// Each case loads a good state, then a bad one, and expects the good project to be still there
// with the right message.
TEST (Processor, RefusedHostStatesChangeNothingAndSaySo)
{
    BeatSpec wanted;
    wanted.notes[0][1] = { 4 };
    const auto good = makeHostState (wanted);
    const auto goodText = good.toString();

    // An empty message means the state is passed over without a word: the label must keep the text
    // it had before.
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String message;
    };
    // Starts from the good state, so the version is the only thing wrong with the result. An empty
    // argument removes the attribute, which is a different case from an unsupported number.
    auto withVersion = [&] (const juce::String& version)
    {
        auto xml = juce::parseXML (goodText);
        if (version.isEmpty())
            xml->removeAttribute ("ProjectVersion");
        else
            xml->setAttribute ("ProjectVersion", version);
        return xml->toString();
    };
    auto deep = [] (int levels)
    {
        juce::MemoryOutputStream out;
        out << "<ProjectState ProjectVersion=\"2\">";
        for (int i = 0; i < levels; ++i)
            out << "<a>";
        for (int i = 0; i < levels; ++i)
            out << "</a>";
        out << "</ProjectState>";
        return out.toString();
    };
    // Swaps only the notes of beat 0, track 1. The chain of lookups has no null checks, so it
    // relies on the good state holding that beat and track, which its one note there ensures.
    auto withNotes = [&] (const juce::String& base64)
    {
        auto xml = juce::parseXML (goodText);
        xml->getChildByName ("Beats")->getChildByName ("Beat0")->getChildByName ("Tracks")->getChildByName ("Track1")
            ->setAttribute ("base64:TrackEventsV3", base64);
        return xml->toString();
    };
    // Four 32-bit integers, 16 bytes, make up one note. The third is the velocity, and 1000 lies
    // far above MIDI's highest value of 127, while the encoding itself is well formed.
    juce::MemoryBlock loudNote;
    for (std::int32_t field : { 4, 0, 1000, 0 })
        loudNote.append (&field, sizeof (field));
    // Version 2 alone is accepted. A lenient integer read would take "2.9" and "2abc" for 2, and
    // 4294967298 is 2^32 + 2, which becomes 2 when cut to 32 bits. The cut-off case keeps five
    // characters of the last tag, "</Pro". The stated size 2147483648 is one more than a signed
    // 32-bit integer holds.
    const Case cases[] = {
        { "garbage", "\x01\x02 not xml at all", "Error - unknown format" },
        { "empty", "", "Error - unknown format" },
        { "no version", withVersion (""), "Error - unknown format" },
        { "version 1", withVersion ("1"), "Error - incompatible version" },
        { "version 3", withVersion ("3"), "Error - incompatible version" },
        { "version 2.9", withVersion ("2.9"), "Error - incompatible version" },
        { "version 2abc", withVersion ("2abc"), "Error - incompatible version" },
        { "version 2 after a 32-bit wrap", withVersion ("4294967298"), "Error - incompatible version" },
        { "other root", "<SomethingElse ProjectVersion=\"2\"/>", "" },
        { "processing instruction then text (hung the host)", "<ProjectState ProjectVersion=\"2\"><?x?>a</ProjectState>",
          "Error - unknown format" },
        { "30000 levels deep (overflowed the stack)", deep (30000), "Error - unknown format" },
        { "cut off inside the last closing tag", goodText.substring (0, goodText.lastIndexOf ("</ProjectState>") + 5),
          "Error - unknown format" },
        { "closing tag of another name", goodText.replace ("</Beats>", "</Beatz>"), "Error - unknown format" },
        { "notes in standard base64", withNotes ("AAAAAAAAAABkAAAAAAAAAA=="), "Error - unknown format" },
        { "a note at velocity 1000", withNotes (loudNote.toBase64Encoding()), "Error - unknown format" },
        { "notes stating 2147483648 bytes (asked for gigabytes)", withNotes ("2147483648."), "Error - unknown format" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, so a state wrongly accepted in one case cannot affect the
        // next.
        auto p = makeProcessor();
        setState (*p, good);
        auto& service = p->getProjectStateService();
        // Set after the good state is loaded, so whatever label that load left is overwritten and
        // any later change comes from the bad state.
        service.setMessageLabel ("before");
        setState (*p, c.text);
        EXPECT_EQ (service.getMessageLabel(), c.message.isEmpty() ? juce::String ("before") : c.message);
        ASSERT_NE (service.getBeatSlot (0), nullptr);
        EXPECT_EQ (service.getBeatSlot (0)->events[1].size(), 1u);
    }
}

// The session values are first moved away from their usual state, so an attribute missing from the
// file was left out on purpose and not for being at its default.
TEST (Processor, PresetsCarryNoSelectedPadSoloModeMutesOrSolos)
{
    auto p = makeProcessor();
    auto& service = p->getProjectStateService();
    service.setSelectedBeatSlot (3);
    service.setTrackMuted (1, true);
    service.setTrackSoloed (2, true, false);
    ASSERT_TRUE (service.getPresetService().savePreset ("Session Test"));

    const auto file = service.getPresetService().getUserPresetFile ("Session Test");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // The project sits one level down in the preset file, under this element, so the checks go
    // there and not to the root.
    auto* temporary = xml->getChildByName ("TemporaryProjectState");
    ASSERT_NE (temporary, nullptr);
    EXPECT_FALSE (temporary->hasAttribute ("SelectedGeneratedBeatSlotID"));
    EXPECT_FALSE (temporary->hasAttribute ("IsInSoloMode"));
    auto* tracks = temporary->getChildByName ("Tracks");
    ASSERT_NE (tracks, nullptr);
    // Without this, a preset saved with no tracks at all would pass, since the loop below would
    // check nothing.
    ASSERT_GT (tracks->getNumChildElements(), 0);
    for (auto* track : tracks->getChildIterator())
    {
        EXPECT_FALSE (track->hasAttribute ("IsTrackMute"));
        EXPECT_FALSE (track->hasAttribute ("IsTrackSolo"));
    }
    // The live project keeps them.
    EXPECT_TRUE (service.isTrackMuted (1));
    EXPECT_EQ (service.getSelectedBeatSlot(), 3);
}

// Goes through the conditions in turn on one processor: mode off, mode on, two pads sharing a
// note, and learning. Each step starts from the pad the step before it left playing.
TEST (Processor, PadNotesSwitchPadsOnlyInMidiModeAndTheHighestPadWins)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 256);
    auto& scheduler = p->getScheduler();
    juce::AudioBuffer<float> buffer (2, 256);

    // The note goes in at frame 10 of one block and an empty block follows, so the checks look at
    // the state after a full block has passed since the note.
    auto sendNote = [&] (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 10);
        p->processBlock (buffer, midi);
        juce::MidiBuffer none;
        p->processBlock (buffer, none);
    };

    p->padNotes[4].store (40);
    sendNote (40);
    EXPECT_EQ (scheduler.playingSlot.load(), 0); // MIDI mode is off
    // The note is recorded even though it switches nothing, so the pad check above does not pass
    // merely because the note got lost.
    EXPECT_EQ (p->lastNoteOn.load(), 40);

    p->midiModeEnabled.store (true);
    sendNote (40);
    EXPECT_EQ (scheduler.playingSlot.load(), 4); // stopped: at once

    // Pads 4 and 9 now both answer to note 40. Pad 4 is already playing, so the change to 9 shows
    // that the higher index wins.
    p->padNotes[9].store (40);
    sendNote (40);
    EXPECT_EQ (scheduler.playingSlot.load(), 9);

    // While a note is being learned, pad notes do not switch.
    p->midiLearnTarget.store (0x200 + 3);
    // Note 36 selects pad 0 in the rendered audio tests below, so playing pad 9 would be left if
    // learning did not hold the switch back.
    sendNote (36);
    EXPECT_EQ (scheduler.playingSlot.load(), 9);
    p->releaseResources();
}

// Plays two overlapping notes on channel 1 while track 2 is learning, and expects only their echo
// on the track's own channel 10 in the output.
TEST (Processor, LearningATrackNoteEchoesItOnTheTracksChannel)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 256);
    p->trackTables.midiChannels[2].store (10);
    // Track targets are 0x100 plus the track index, so this selects track 2, the one given channel
    // 10 above.
    p->midiLearnTarget.store (0x100 + 2);
    juce::AudioBuffer<float> buffer (2, 256);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 70), 20);
    midi.addEvent (juce::MidiMessage::noteOff (1, 52), 30);
    p->processBlock (buffer, midi);

    std::vector<std::tuple<int, int, int, int>> out; // position, status, note, velocity
    for (const auto m : midi)
    {
        // Reads the raw bytes, so the channel is checked as part of the status byte. Three bytes
        // are there to read because the expected events are all note messages.
        const auto* data = m.data;
        out.emplace_back (m.samplePosition, data[0], data[1], data[2]);
    }
    // Channel 10 is stored as 9 in the status byte, giving 0x99 for note on and 0x89 for note off.
    // At frame 20 the echo of 50 is ended before 52 begins, so only one echoed note sounds at a
    // time.
    const std::vector<std::tuple<int, int, int, int>> expected {
        { 5, 0x99, 50, 90 }, { 20, 0x89, 50, 0 }, { 20, 0x99, 52, 70 }, { 30, 0x89, 52, 0 }
    };
    EXPECT_EQ (out, expected);
    // Releasing the newest note clears the record; -1 stands for no note held.
    EXPECT_EQ (p->lastNoteOn.load(), -1);
    p->releaseResources();
}

// A host's change of the parameter must switch the pad, while a change the processor makes itself
// must not come back as a second request.
TEST (Processor, ThePadParameterSelectsAPadButNotTwiceForTheProcessorsOwnChange)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 128);
    auto& scheduler = p->getMutableScheduler();
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    auto* pad = p->getParameterState().getParameter ("Pad");
    ASSERT_NE (pad, nullptr);

    p->processBlock (buffer, midi); // the first block only records the value
    // The parameter counts pads from 1 and the scheduler from 0, so 3 leads to playing slot 2.
    // Hosts set parameters on a 0 to 1 scale, hence the conversion.
    pad->setValueNotifyingHost (pad->convertTo0to1 (3.0f));
    p->processBlock (buffer, midi);
    p->processBlock (buffer, midi);
    EXPECT_EQ (scheduler.playingSlot.load(), 2);

    // The processor's own change: the playing pad is set elsewhere, the parameter only follows.
    scheduler.pendingSlot = -1;
    p->setSlotParameter (6);
    p->processBlock (buffer, midi);
    EXPECT_EQ (scheduler.playingSlot.load(), 2);
    // No pad was requested: had the processor's own change been taken for the host's, a pad number
    // would stand here in place of -1.
    EXPECT_EQ (p->lastRequestedPad.load(), -1);
    p->releaseResources();
}

// One processor goes through three stages: host playing, everything stopped, and its own transport
// playing. Each stage begins with what the one before left sounding.
TEST (Processor, ARestoredBeatSoundsOnTheHostTransportAndOnItsOwn)
{
    // Installed before the state is restored, so the beat's track has samples to play by the time
    // it is loaded.
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    wanted.notes[0][1] = everyBar ({ 0, 6, 12 });
    const auto state = makeHostState (wanted);

    auto p = makeProcessor();
    setState (*p, state);
    TestPlayHead head;
    head.sampleRate = 48000.0;
    p->setPlayHead (&head);
    p->prepareToPlay (48000.0, 480);

    // Two seconds are 96000 frames, 200 blocks of 480, with the head moving along after each
    // block.
    const auto hostOut = render (*p, 48000.0, 480, 2.0, &head);
    float peak = 0.0f;
    for (float v : hostOut)
    {
        // Checked before the maximum is taken, because std::max (peak, v) keeps peak when v is not
        // a number and would hide a broken sample.
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, std::abs (v));
    }
    EXPECT_GT (peak, 0.05f);
    EXPECT_GT (p->meterLeft.load() + p->meterRight.load(), 0.0f);

    // Own transport: the host stops, the plug-in plays on its own.
    head.playing = false;
    render (*p, 48000.0, 480, 0.2, &head);
    // Sync is held in the project state and in the processor, and both are switched off here so
    // that they agree.
    p->getProjectStateService().setSyncEnabled (false);
    p->setSyncEnabled (false);
    const auto silent = render (*p, 48000.0, 480, 0.5, &head);
    float tail = 0.0f;
    // Only the second half is measured. The first 12000 frames, a quarter of a second, are left
    // for samples that are still ringing out.
    for (size_t i = silent.size() / 2; i < silent.size(); ++i)
        tail = std::max (tail, std::abs (silent[i]));
    EXPECT_LT (tail, 0.01f);

    p->transportPlaying.store (true);
    const auto own = render (*p, 48000.0, 480, 1.0, &head);
    // Reset, or the peak from the host's transport would satisfy the check even if the plug-in's
    // own transport stayed silent.
    peak = 0.0f;
    for (float v : own)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.05f);
    p->releaseResources();
    // The head was declared after the processor and so is destroyed first; detaching it keeps the
    // processor from holding a pointer to a dead object.
    p->setPlayHead (nullptr);
}

// Exports ask the processor for its tempo: the one the last block played at, so a file made in a
// host at 90 bpm is 90 bpm long, and the own transport's until a block has run.
TEST (Processor, TheTempoAskedForIsTheOneTheLastBlockPlayedAt)
{
    struct Case
    {
        bool sync;
        bool hostTempo;
        double hostBpm;
        double expected;
    };
    const Case cases[] {
        { true, true, 90.0, 90.0 },     // the host's tempo
        { false, true, 90.0, 90.0 },    // sync off still takes the host's tempo
        { true, false, 0.0, 133.0 },    // a host without a tempo: the own one
        { true, true, 0.0, 133.0 },     // a tempo that cannot time a step is not taken
        { false, true, -40.0, 133.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sync " + std::to_string (c.sync) + ", host " + std::to_string (c.hostBpm));
        auto p = makeProcessor();
        p->getProjectStateService().setSyncEnabled (c.sync);
        // The own tempo differs from both the 90 bpm the host gives and the head's default of 120,
        // so the result shows which source was used.
        p->tempoBpm.store (133.0);
        struct Head final : juce::AudioPlayHead
        {
            bool hasTempo = true;
            double bpm = 120.0;
            // With hasTempo false the tempo is left unset, which the processor sees as no tempo at
            // all, a different case from a tempo of 0.
            juce::Optional<PositionInfo> getPosition() const override
            {
                PositionInfo info;
                if (hasTempo)
                    info.setBpm (bpm);
                info.setPpqPosition (0.0);
                info.setIsPlaying (true);
                return info;
            }
        } head;
        head.hasTempo = c.hostTempo;
        head.bpm = c.hostBpm;
        p->setPlayHead (&head);
        p->prepareToPlay (48000.0, 256);
        // The head is already attached here and may hold a tempo, but the answer must not change
        // until a block has read it.
        EXPECT_DOUBLE_EQ (p->getTempo(), 133.0) << "before the first block";

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        EXPECT_DOUBLE_EQ (p->getTempo(), c.expected);
        p->releaseResources();
        p->setPlayHead (nullptr);
    }
}

TEST (Processor, ARenderedPadPlaysItsBufferOnlyWhileTheTransportRuns)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    ASSERT_TRUE (queueRenderedSine (*p, 1, 0.25f)); // mono: spread to both outputs

    // The MIDI is taken by value, so the processor's output never lands in the caller's buffer.
    // The louder side is returned: a check for silence then covers both sides, while sound on both
    // is left to the two meter checks.
    auto blockRms = [&] (juce::MidiBuffer midi = {})
    {
        p->processBlock (buffer, midi);
        return std::max (buffer.getRMSLevel (0, 0, 256), buffer.getRMSLevel (1, 0, 256));
    };

    // The pad's note selects it: with its rendered audio it plays that instead of the engine.
    p->midiModeEnabled.store (true);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    EXPECT_LT (blockRms (note), 1e-4f); // stopped: silent

    p->setSyncEnabled (false);
    p->transportPlaying.store (true);
    float playing = 0.0f;
    // Ten blocks are 2560 frames, and only the last one's level is kept, well after the start of
    // playback.
    for (int b = 0; b < 10; ++b)
        playing = blockRms();
    EXPECT_GT (playing, 0.05f);
    EXPECT_GT (p->meterLeft.load(), 0.05f);
    EXPECT_GT (p->meterRight.load(), 0.05f);

    p->transportPlaying.store (false);
    // This block's level is ignored because it still carries the look-ahead. The reported latency
    // of 63 samples is shorter than one block of 256, so a single block is enough to clear it.
    blockRms();
    // What remains is only the master bus's look-ahead of the last playing block.
    EXPECT_LT (blockRms(), 1e-4f);
    p->releaseResources();
}

// An empty project as an older version saved it, with per-pad gain trims (attributes "t<pad>").
juce::String stateWithTrims (const juce::String& trimAttributes)
{
    auto xml = juce::parseXML (makeHostState ({}).toString());
    // With no attributes the element is left out altogether, like a project saved without trims.
    // addChildElement takes ownership, hence the release().
    if (trimAttributes.isNotEmpty())
        xml->addChildElement (juce::parseXML ("<PadTrims " + trimAttributes + "/>").release());
    return xml->toString();
}

// An older project's per-pad trims (dB) become the gains of the pads' rendered audio.
TEST (Processor, RestoredPadTrimsSetTheRenderedPadGains)
{
    // The gain is 10^(dB/20): -6 dB gives 0.50119 and 6 dB gives 1.99526. From -100 dB down it is
    // exactly 0, while -99.5 dB still gives about 0.0000106.
    struct Case { const char* trims; int pad; float gain; };
    const Case cases[] = {
        { "",                    0, 1.0f },
        { "",                    15, 1.0f },
        { "t0=\"-6\"",           0, 0.50119f },
        { "t0=\"-6\"",           1, 1.0f },   // absent entries read as 0 dB
        { "t3=\"6\"",            3, 1.99526f },
        { "t7=\"-100\"",         7, 0.0f },
        { "t7=\"-99.5\"",        7, 1.0592e-5f },
        { "t15=\"-250\"",        15, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.trims) + " pad " + juce::String (c.pad));
        auto p = makeProcessor();
        p->setSlotGainDb (c.pad, -20.0f); // so a restore that forgets the pad shows
        setState (*p, stateWithTrims (c.trims));
        // The tolerance is mostly relative, so the tiny gain at -99.5 dB is checked as closely as
        // the large ones; the added 1e-9 leaves a margin where the expected gain is 0.
        EXPECT_NEAR (p->renderedGains[(size_t) c.pad].load(), c.gain, c.gain * 1e-4f + 1e-9f);
    }

    auto p = makeProcessor();
    for (const float dB : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // Not-a-number fails every comparison, so a plain range check could let it through to the
        // audio. Both values must end as silence.
        p->setSlotGainDb (2, dB);
        EXPECT_EQ (p->renderedGains[2].load(), 0.0f);
    }
    p->setSlotGainDb (16, 0.0f); // outside the pads: ignored, nothing written out of range
    p->setSlotGainDb (-1, 0.0f);
}

// The trim is heard: a pad restored at -6 dB plays its rendered audio at half the level.
TEST (Processor, ARestoredTrimScalesWhatTheRenderedPadPlays)
{
    auto playedLevel = [] (const juce::String& trims)
    {
        auto p = makeProcessor();
        p->prepareToPlay (48000.0, 256);
        setState (*p, stateWithTrims (trims));

        // Queued after the restore, because a restore turns rendered playback off. EXPECT is used
        // since ASSERT returns without a value, which this lambda cannot do.
        EXPECT_TRUE (queueRenderedSine (*p, 2, 0.2f));

        juce::AudioBuffer<float> buffer (2, 256);
        p->midiModeEnabled.store (true);
        juce::MidiBuffer note;
        note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        p->processBlock (buffer, note);
        p->setSyncEnabled (false);
        p->transportPlaying.store (true);
        float level = 0.0f;
        // Forty blocks are 10240 frames, more than twice the buffer's length, so the level
        // measured last comes from repeated audio long after the start.
        for (int b = 0; b < 40; ++b)
        {
            juce::MidiBuffer none;
            p->processBlock (buffer, none);
            level = buffer.getRMSLevel (0, 0, 256);
        }
        p->releaseResources();
        return level;
    };

    const float full = playedLevel ({});
    const float trimmed = playedLevel ("t0=\"-6\"");
    ASSERT_GT (full, 0.05f);
    // A sine of amplitude 0.2 has an RMS near 0.141, and at -6 dB near 0.071. A block of 256
    // frames covers slightly more than half a period, so its RMS hardly depends on where it
    // begins.
    EXPECT_NEAR (trimmed / full, 0.501f, 0.02f);
    EXPECT_LT (playedLevel ("t0=\"-100\""), 1e-4f);
}

// A restored project never goes on playing the rendered audio of the pad that was playing before.
TEST (Processor, ARestoreTurnsRenderedPadPlaybackOff)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    ASSERT_TRUE (queueRenderedSine (*p, 2, 0.2f));

    p->midiModeEnabled.store (true);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    p->processBlock (buffer, note);

    // Used before and after the restore. It sets the transport running each time, so silence in
    // the second call cannot come from a stopped transport.
    auto levelWhilePlaying = [&]
    {
        p->setSyncEnabled (false);
        p->transportPlaying.store (true);
        float level = 0.0f;
        for (int b = 0; b < 20; ++b)
        {
            juce::MidiBuffer none;
            p->processBlock (buffer, none);
            level = buffer.getRMSLevel (0, 0, 256);
        }
        return level;
    };

    // Shows that the rendered pad was heard before the restore; without this, silence afterwards
    // would prove nothing.
    ASSERT_GT (levelWhilePlaying(), 0.05f);
    setState (*p, stateWithTrims ({}));
    // The restored pad is empty, so with rendered playback off the transport plays silence.
    EXPECT_LT (levelWhilePlaying(), 1e-3f);
    p->releaseResources();
}

TEST (Processor, ARestartRunsLaterOnTheMessageThreadAndTheEngineComesBack)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    // The same reference is used on both sides of the restart, which therefore has to reset the
    // engine in place and not replace it.
    auto& engine = p->getLiveEngine();
    ASSERT_TRUE (engine.running.load());

    p->restartEngine();
    p->restartEngine(); // already queued: nothing more
    EXPECT_TRUE (engine.running.load()); // nothing is reset on the calling thread

    // Read before the posted restart runs. The count must end higher than this, so an engine that
    // is marked as running but renders nothing fails the test.
    const auto performedBefore = engine.framesPerformed.load();
    // The restart was only posted, so it runs here, when this thread handles its waiting messages.
    drainMessages ("the posted restart");
    // Reset and started again, with its tables: it plays from the next block.
    EXPECT_TRUE (engine.running.load());
    EXPECT_TRUE (p->isEngineReady());
    p->processBlock (buffer, midi);
    EXPECT_TRUE (engine.running.load());
    EXPECT_GT (engine.framesPerformed.load(), performedBefore);
    p->releaseResources();
    EXPECT_FALSE (engine.running.load());
}
} // namespace
