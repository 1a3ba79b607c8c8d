// Live onsets with an engine that works in periods: each session is played twice, once with an
// engine that starts every event on the frame it is pulled for (no periods: the exact timeline)
// and once with periods of the live engine's size, where notes on a block's first frames must be
// started ahead, while the block before is pulled. Every note of the exact timeline must sound
// once, on its own frame; only a note that follows something the host's next block did and no
// earlier block could know (a stop, a jump, a tempo change, a pad request) may be less than a
// period off. A note started ahead for a timeline that did not come is released from the
// following period on (what of it is heard is measured in ContradictedNoteTest).

#include "PlaybackTestDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace grovik;
using brindlex::test::makeSnapshot;
using brindlex::test::notesOnSteps;
using brindlex::test::RecordingEngine;
using brindlex::test::SchedulerHarness;

enum class Scenario
{
    steady,
    tempoUpAndDown,
    hostJump,
    stopAndRestart,
    loopWrap,
    padSwitchAtTheBar,
    midiPadTrigger,
};

const char* nameOf (Scenario s)
{
    switch (s)
    {
        case Scenario::steady: return "steady play";
        case Scenario::tempoUpAndDown: return "tempo up and down";
        case Scenario::hostJump: return "host jump";
        case Scenario::stopAndRestart: return "stop and restart";
        case Scenario::loopWrap: return "loop wrap";
        case Scenario::padSwitchAtTheBar: return "pad switch at the bar";
        case Scenario::midiPadTrigger: return "MIDI pad trigger";
    }
    return "";
}

struct Session
{
    std::vector<RecordingEngine::Note> notes;
    std::vector<RecordingEngine::Release> releases;
    std::vector<std::tuple<std::int64_t, int, int>> midi;
    // Block starts at which the host did something no earlier block could know.
    std::vector<std::int64_t> surprises;
};

// Beats 0, 1, 2, ... fall on these samples of the session (before any change of tempo or place).
Session playScenario (Scenario scenario, double rate, int hostBlock, int period)
{
    SchedulerHarness h (rate, 120.0);
    h.engine.framesPerPeriod = period;
    BeatNotes pad0 {};
    pad0[0] = notesOnSteps ({ 0, 4, 8, 12, 16, 20, 24, 28 });
    pad0[1] = notesOnSteps ({ 4, 12, 20, 28 }, 90);
    pad0[2] = notesOnSteps ({ 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30 }, 70);
    BeatEventV3 nudged;
    nudged.step = 7;
    nudged.nudge = 5;
    nudged.velocity = 80;
    pad0[4] = { nudged };
    BeatEventV3 ratchet;
    ratchet.step = 15;
    ratchet.velocity = 100;
    ratchet.hasRatchet = true;
    ratchet.ratchetCount = 3;
    pad0[5] = { ratchet };
    pad0[3] = notesOnSteps ({ 0, 6, 16, 22 }, 99); // routed to MIDI
    h.setPad (0, makeSnapshot (pad0, 2));
    BeatNotes pad1 {};
    pad1[0] = notesOnSteps ({ 0, 8 }, 120);
    pad1[6] = notesOnSteps ({ 0, 3, 6, 9, 12 }, 60);
    h.setPad (1, makeSnapshot (pad1, 1));
    h.tables.midiRoutings[3] = 1;
    h.tables.midiChannels[3] = 2;
    h.tables.midiNotes[3] = 40;

    Session session;
    const double samplesPerBeat = rate * 60.0 / 120.0;
    const auto beat = [&] (double b) { return (std::int64_t) std::ceil (b * samplesPerBeat); };
    const auto end = beat (5.0);
    // The event falls on the block that starts last before its beat: its first frames were
    // performed (and their notes started ahead) while the block before was pulled.
    const auto due = [&] (double b, std::int64_t at, int n) { return at <= beat (b) && beat (b) < at + n; };
    double ppq = 0.0;
    bool stopped = false, jumped = false, requested = false;
    std::int64_t restartAt = -1;
    while (h.playedSamples < end)
    {
        const int n = (int) std::min<std::int64_t> (hostBlock, end - h.playedSamples);
        const auto at = h.playedSamples;
        bool playing = true, looping = false;
        switch (scenario)
        {
            case Scenario::steady:
                break;
            case Scenario::tempoUpAndDown:
                if (due (1.5, at, n) || due (3.0, at, n))
                {
                    h.bpm = h.bpm == 120.0 ? 152.0 : 97.0;
                    session.surprises.push_back (at);
                }
                break;
            case Scenario::hostJump:
                if (! jumped && due (2.0, at, n))
                {
                    jumped = true;
                    ppq = 4.0;
                    session.surprises.push_back (at);
                }
                break;
            case Scenario::stopAndRestart:
                if (! stopped && due (2.0, at, n))
                {
                    stopped = true;
                    restartAt = at + (std::int64_t) (0.2 * rate);
                    session.surprises.push_back (at);
                }
                playing = ! stopped || at >= restartAt;
                if (stopped && at >= restartAt && restartAt >= 0)
                {
                    session.surprises.push_back (at);
                    restartAt = -2; // played on from here
                }
                if (restartAt == -2)
                    playing = true;
                break;
            case Scenario::loopWrap:
                looping = true;
                h.transport.loopStartPpq = 1.0;
                h.transport.loopEndPpq = 3.0;
                break;
            case Scenario::padSwitchAtTheBar:
                if (! requested && at >= beat (1.5))
                    requested = true, h.scheduler.pendingSlot = 1, h.scheduler.pendingSwitchGrace = false;
                break;
            case Scenario::midiPadTrigger:
                // A pad note that arrives with the block whose first frames hold the bar line.
                if (! requested && due (4.0, at, n) && beat (4.0) > at)
                {
                    requested = true;
                    h.scheduler.pendingSlot = 1;
                    h.scheduler.pendingSwitchGrace = false;
                    session.surprises.push_back (at);
                }
                break;
        }
        h.hostBlock (n, ppq, playing, looping);
        if (playing)
        {
            ppq += n * h.beatsPerSample();
            if (looping && ppq >= 3.0)
                ppq -= 2.0;
        }
    }
    // Notes started ahead of a block the session never plays are left out.
    for (const auto& note : h.engine.soundingNotes())
        if (note.sample < end)
            session.notes.push_back (note);
    // Track by track, in time (notes on one frame go out in track order, but a note that starts
    // with the next period can fall behind another track's).
    std::stable_sort (session.notes.begin(), session.notes.end(),
                      [] (const auto& a, const auto& b) { return a.track != b.track ? a.track < b.track : a.sample < b.sample; });
    session.releases = h.engine.releases;
    for (const auto& m : h.midi.messages)
        session.midi.push_back ({ m.sample, m.status, m.data1 });
    return session;
}

struct OnsetCase
{
    Scenario scenario;
    bool knownAhead; // nothing the host does surprises the sequencer
};

std::string describeOnset (const RecordingEngine::Note& n)
{
    return "track " + std::to_string (n.track) + " velocity " + std::to_string (n.velocity) + " on sample "
           + std::to_string (n.sample);
}
} // namespace

TEST (LiveOnsets, EveryNoteOnItsFrameOnceAndNothingFromAContradictedTimeline)
{
    const OnsetCase cases[] = {
        { Scenario::steady, true },          { Scenario::tempoUpAndDown, false }, { Scenario::hostJump, false },
        { Scenario::stopAndRestart, false }, { Scenario::loopWrap, true },        { Scenario::padSwitchAtTheBar, true },
        { Scenario::midiPadTrigger, false },
    };
    int startedAhead = 0, released = 0;
    for (const auto& c : cases)
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            for (const int hostBlock : { 1, 32, 128, 333, 1024 })
            {
                // The live engine's 32 frames, in host frames (near enough: at other rates its
                // periods do not divide the host's blocks, as here).
                const int period = (int) std::lround (32.0 * rate / 44100.0);
                SCOPED_TRACE (testing::Message() << nameOf (c.scenario) << ", " << rate << " Hz, host blocks of " << hostBlock);
                const auto exact = playScenario (c.scenario, rate, hostBlock, 0);
                const auto live = playScenario (c.scenario, rate, hostBlock, period);
                ASSERT_GT (exact.notes.size(), 12u);
                EXPECT_EQ (live.midi, exact.midi);

                // None lost, none doubled: the same notes on each track.
                ASSERT_EQ (live.notes.size(), exact.notes.size());
                for (size_t i = 0; i < exact.notes.size(); ++i)
                {
                    const auto& want = exact.notes[i];
                    const auto& got = live.notes[i];
                    ASSERT_EQ (got.track, want.track) << describeOnset (want);
                    ASSERT_EQ (got.velocity, want.velocity) << describeOnset (want);
                    if (got.sample == want.sample)
                        continue;
                    // Off its frame only right after a surprise, and by less than a period.
                    bool surprised = false;
                    for (const auto s : live.surprises)
                        surprised = surprised || (want.sample >= s && want.sample < s + period);
                    EXPECT_TRUE (! c.knownAhead && surprised && std::abs (got.sample - want.sample) < period)
                        << describeOnset (want) << " sounds on " << got.sample;
                }
                // Notes are released only after a surprise, each before a period of its own.
                for (const auto& r : live.releases)
                {
                    EXPECT_FALSE (c.knownAhead) << "release on " << r.sample;
                    EXPECT_EQ (r.sample % period, 0) << "release on " << r.sample;
                }
                if (c.knownAhead)
                {
                    EXPECT_TRUE (live.releases.empty());
                }
                released += (int) live.releases.size();
                for (const auto& n : live.notes)
                    startedAhead += n.tag != 0 ? 1 : 0;
            }
    // The table reaches both ways a note started ahead can go.
    EXPECT_GT (startedAhead, 100);
    EXPECT_GT (released, 3);
}
