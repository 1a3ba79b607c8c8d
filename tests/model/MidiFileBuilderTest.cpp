/*
 * Exports step notes with MidiExportDefaults and checks the result as a reader of the file would
 * see it. Each test fills a BeatNotes, and build() turns it into a MIDI file, writes that to
 * memory and parses it again. noteEvents() then flattens the parsed track into Hit values, so that
 * whole note sequences compare in one step. Times are in ticks, 960 to a quarter note, which makes
 * a step 240 ticks.
 */
#include "NoteFixtures.h"
#include "model/MidiExportDefaults.h"
#include "model/ProjectStateService.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
using grovik::BeatEventV3;
using grovik::BeatNotes;

// One export at three stages: as built, as written and as parsed again. The header test needs the
// raw bytes, and the others look at the parsed file, so an error in writing shows up too.
struct Built
{
    juce::MidiFile file;
    juce::MemoryBlock bytes;
    juce::MidiFile readBack;
};

// Indexed by track: track 0 plays 36 and track 1 plays 37, the numbers the expected hits below
// use.
std::array<int, 12> defaultNotes() { return { 36, 37, 38, 39, 42, 46, 41, 47, 43, 51, 49, 69 }; }
std::array<int, 12> channelsOf (int channel)
{
    std::array<int, 12> c {};
    c.fill (channel);
    return c;
}

// The defaults are a straight 16-step loop at 120 BPM with all tracks on channel 1, so a test
// names only what it varies. The checks inside are EXPECT, since ASSERT cannot be used in a
// function that returns a value.
Built build (const BeatNotes& notes, double tempo = 120.0, int loopSteps = 16, grovik::SwingSettings swing = {},
             std::array<int, 12> trackNotes = defaultNotes(), std::array<int, 12> channels = channelsOf (1))
{
    Built b;
    grovik::MidiExportDefaults defaults;
    defaults.buildMidiFile (b.file, trackNotes, channels, notes, swing, loopSteps, tempo);
    juce::MemoryOutputStream out (b.bytes, false);
    EXPECT_TRUE (b.file.writeTo (out, 1));
    // The block may be larger than what was written until flush() trims it, and the input stream
    // below takes its length from the block.
    out.flush();
    juce::MemoryInputStream in (b.bytes, false);
    // With false, JUCE adds no note-offs of its own. Otherwise two overlapping notes of one pitch
    // would read back with events the export never wrote.
    EXPECT_TRUE (b.readBack.readFrom (in, false));
    return b;
}

struct Hit
{
    int tick;
    bool on;
    int channel;
    int note;
    int velocity;
    bool operator== (const Hit& o) const
    {
        return tick == o.tick && on == o.on && channel == o.channel && note == o.note && velocity == o.velocity;
    }
};

// Lets GoogleTest print hits in readable form when two sequences differ.
std::ostream& operator<< (std::ostream& os, const Hit& h)
{
    return os << "{" << h.tick << (h.on ? " on " : " off ") << h.channel << " " << h.note << " " << h.velocity << "}";
}

// Keeps the order of the file, which the tests compare as well. A note-off is given velocity 0
// whatever its release velocity, so expected values need not state one.
std::vector<Hit> noteEvents (const juce::MidiFile& f)
{
    std::vector<Hit> hits;
    const auto* track = f.getTrack (0);
    for (int i = 0; i < track->getNumEvents(); ++i)
    {
        const auto& m = track->getEventPointer (i)->message;
        if (m.isNoteOnOrOff())
            hits.push_back ({ juce::roundToInt (m.getTimeStamp()), m.isNoteOn(), m.getChannel(), m.getNoteNumber(),
                              m.isNoteOn() ? m.getVelocity() : 0 });
    }
    return hits;
}

BeatNotes oneTrack (int track, std::vector<BeatEventV3> notes)
{
    BeatNotes b;
    b[(size_t) track] = std::move (notes);
    return b;
}

using brindlex::test::timedNote;

TEST (MidiFileBuilder, FileIsOneTrackOfType1At960TicksWithTempoAndFourFour)
{
    auto b = build (oneTrack (0, { timedNote (0) }), 120.0);
    EXPECT_EQ (b.readBack.getNumTracks(), 1);
    EXPECT_EQ (b.readBack.getTimeFormat(), 960);

    // Header: "MThd", length 6, format 1, one track, 960 ticks.
    const auto* bytes = static_cast<const juce::uint8*> (b.bytes.getData());
    // The numbers are big-endian: 0x03c0 is 3 * 256 + 192 = 960.
    const juce::uint8 header[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xc0 };
    ASSERT_GE (b.bytes.getSize(), sizeof (header));
    EXPECT_EQ (0, std::memcmp (bytes, header, sizeof (header)));

    const auto* track = b.readBack.getTrack (0);
    ASSERT_GE (track->getNumEvents(), 2);
    const auto& tempo = track->getEventPointer (0)->message;
    ASSERT_TRUE (tempo.isTempoMetaEvent());
    EXPECT_EQ (tempo.getTimeStamp(), 0.0);
    // The last three bytes hold the microseconds of a quarter note: 60000000 / 120 = 500000 =
    // 0x07a120.
    const juce::uint8 tempoBytes[] = { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }; // 500000 us
    ASSERT_EQ (tempo.getRawDataSize(), 6);
    EXPECT_EQ (0, std::memcmp (tempo.getRawData(), tempoBytes, 6));

    const auto& sig = track->getEventPointer (1)->message;
    // The denominator is stored as a power of two, so 4/4 is written as 4 and 2.
    const juce::uint8 sigBytes[] = { 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60 };
    ASSERT_EQ (sig.getRawDataSize(), 7);
    EXPECT_EQ (0, std::memcmp (sig.getRawData(), sigBytes, 7));
    EXPECT_EQ (sig.getTimeStamp(), 0.0);
}

TEST (MidiFileBuilder, TempoRoundsHalfToEvenAndZeroTempoWritesNoMetaEvents)
{
    // Both halves are needed: 117187.5 goes up to the even 117188, which truncation would miss,
    // and 39062.5 goes down to the even 39062, which rounding half up would miss.
    struct Case { double tempo; int micros; };
    // 60000000 / 512 = 117187.5 and 60000000 / 1536 = 39062.5 exactly.
    for (auto c : { Case { 512.0, 117188 }, Case { 1536.0, 39062 }, Case { 90.0, 666667 }, Case { 120.0, 500000 } })
    {
        auto b = build (oneTrack (0, { timedNote (0) }), c.tempo);
        const auto& m = b.readBack.getTrack (0)->getEventPointer (0)->message;
        ASSERT_TRUE (m.isTempoMetaEvent()) << c.tempo;
        const auto* d = m.getRawData();
        // The first three bytes are the event's status, type and length, so the tempo starts at
        // index 3, highest byte first.
        EXPECT_EQ ((d[3] << 16) | (d[4] << 8) | d[5], c.micros) << c.tempo;
    }

    // A tempo of 0 or less gives no usable quarter-note length. The notes are still exported: one
    // note gives its on and its off.
    for (double tempo : { 0.0, -10.0 })
    {
        auto b = build (oneTrack (0, { timedNote (0) }), tempo);
        const auto* track = b.readBack.getTrack (0);
        for (int i = 0; i < track->getNumEvents(); ++i)
        {
            const auto& m = track->getEventPointer (i)->message;
            EXPECT_FALSE (m.isTempoMetaEvent() || m.isTimeSignatureMetaEvent()) << tempo;
        }
        EXPECT_EQ (noteEvents (b.readBack).size(), 2u);
    }
}

TEST (MidiFileBuilder, NoteTimingTable)
{
    struct Case
    {
        const char* name;
        std::vector<BeatEventV3> notes;
        std::vector<Hit> expected; // channel 1, kick note 36
    };
    // A note starts at step * 240 + nudge * 10 and normally lasts 240 ticks: step 4 with nudge 3
    // runs from 960 + 30 = 990 to 1230. A ratchet of 2 splits the step into two hits of 120 ticks,
    // the second at 85 % of the velocity. With 16 steps the loop ends at 3840, so step 16 is the
    // first one left out.
    const std::vector<Case> cases {
        { "step 1 starts at 240", { timedNote (1) }, { { 240, true, 1, 36, 100 }, { 480, false, 1, 36, 0 } } },
        { "nudge 3 is 30 ticks", { timedNote (4, 3, 90) }, { { 990, true, 1, 36, 90 }, { 1230, false, 1, 36, 0 } } },
        { "ratchet of 2 on step 0",
          { timedNote (0, 0, 100, true, 2) },
          { { 0, true, 1, 36, 100 }, { 120, false, 1, 36, 0 }, { 120, true, 1, 36, 85 }, { 240, false, 1, 36, 0 } } },
        { "velocity above 127 plays 127", { timedNote (0, 0, 200) }, { { 0, true, 1, 36, 127 }, { 240, false, 1, 36, 0 } } },
        // Two notes on one step: the first hit lasts 0 and is held for one nudge unit (10 ticks).
        { "zero-length hit lasts 10 ticks",
          { timedNote (0, 0, 100), timedNote (0, 0, 60) },
          { { 0, true, 1, 36, 100 }, { 0, true, 1, 36, 60 }, { 10, false, 1, 36, 0 }, { 240, false, 1, 36, 0 } } },
        { "notes past the loop are left out", { timedNote (15), timedNote (16) }, { { 3600, true, 1, 36, 100 }, { 3840, false, 1, 36, 0 } } },
    };

    for (const auto& c : cases)
    {
        auto b = build (oneTrack (0, c.notes), 120.0, 16);
        EXPECT_EQ (noteEvents (b.readBack), c.expected) << c.name;
    }
}

TEST (MidiFileBuilder, TrackNotesAndChannelsAreMaskedAndClamped)
{
    auto notes = defaultNotes();
    notes[3] = 300; // & 127 = 44
    std::array<int, 12> channels = channelsOf (1);
    channels[3] = 10;
    channels[5] = 40; // clamped to channel 16
    channels[6] = -3; // clamped to channel 1
    // The notes stand on successive steps, so each one ends on the tick where the next begins. The
    // expected order has the note-off before the note-on there.
    BeatNotes beat;
    beat[3] = { timedNote (0) };
    beat[5] = { timedNote (1) };
    beat[6] = { timedNote (2) };

    auto b = build (beat, 120.0, 16, {}, notes, channels);
    const std::vector<Hit> expected { { 0, true, 10, 44, 100 }, { 240, false, 10, 44, 0 }, { 240, true, 16, 46, 100 },
                                      { 480, false, 16, 46, 0 }, { 480, true, 1, 41, 100 }, { 720, false, 1, 41, 0 } };
    EXPECT_EQ (noteEvents (b.readBack), expected);
}

TEST (MidiFileBuilder, SwingDelaysOddStepsOfSwingingTracksOnly)
{
    BeatNotes beat;
    beat[0] = { timedNote (1) };
    beat[1] = { timedNote (1) };
    grovik::SwingSettings swing;
    swing.amount = 1.5; // clamped to 1, half a step
    swing.trackSwingOn[0] = true;

    auto b = build (beat, 120.0, 16, swing);
    // Half a step is 120 ticks, so the swung note on track 0 starts at 240 + 120 = 360. Its end
    // stays at 480, which makes it shorter, not later as a whole.
    const std::vector<Hit> expected { { 240, true, 1, 37, 100 }, { 360, true, 1, 36, 100 }, { 480, false, 1, 36, 0 },
                                      { 480, false, 1, 37, 0 } };
    EXPECT_EQ (noteEvents (b.readBack), expected);

    swing.amount = 0.0;
    auto straight = build (beat, 120.0, 16, swing);
    // The second event is at 240 only if both notes start there, since any delay would put one of
    // them later.
    EXPECT_EQ (noteEvents (straight.readBack)[1].tick, 240);
}

TEST (MidiFileBuilder, EndOfTrackSitsAtTheLoopEnd)
{
    // The end is loopSteps * 240, wherever the last note lies. A loop of 0 steps counts as 16,
    // hence 3840 again.
    struct Case { int loopSteps; int endTick; };
    for (auto c : { Case { 16, 3840 }, Case { 32, 7680 }, Case { 128, 30720 }, Case { 0, 3840 } })
    {
        auto b = build (oneTrack (0, { timedNote (0) }), 120.0, c.loopSteps);
        const auto* track = b.readBack.getTrack (0);
        const auto& last = track->getEventPointer (track->getNumEvents() - 1)->message;
        EXPECT_TRUE (last.isEndOfTrackMetaEvent()) << c.loopSteps;
        EXPECT_EQ (juce::roundToInt (last.getTimeStamp()), c.endTick) << c.loopSteps;
    }
}
} // namespace
