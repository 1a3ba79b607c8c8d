#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/TrackSoundSettings.h"
#include "model/EmbeddedResources.h"
#include "ParameterTestProcessor.h"
#include "TestEnvironment.h"
#include "WavFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{
using namespace grovik;

// A short stereo WAV the voices can play: 0.5 s of two sines at 44.1 kHz, 16 bit.
juce::File writeFixtureWav (const juce::String& name, int frames)
{
    const auto file = juce::File (brindlex::test::privateRoot()).getChildFile ("fixtures").getChildFile (name);

    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        buffer.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * i / 44100.0f));
        buffer.setSample (1, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 330.0f * i / 44100.0f));
    }
    return brindlex::test::writeWavFile (file, buffer) ? file : juce::File();
}

// What is left of a stopped voice while the output stage's DC blocker settles: far below the
// 0.1 .. 1 of a sounding one.
constexpr double stoppedVoiceLevel = 5e-3;

struct Performed
{
    double sumSquares = 0.0;
    long frames = 0;
    bool finite = true;
    double peak = 0.0;
    double rms() const { return frames > 0 ? std::sqrt (sumSquares / (2.0 * static_cast<double> (frames))) : 0.0; }
};

Performed perform (CsoundEngine& engine, int periods)
{
    Performed r;
    for (int p = 0; p < periods; ++p)
    {
        engine.performStep();
        const double* spout = engine.csound.GetSpout();
        for (int i = 0; i < engine.ksmps * 2; ++i)
        {
            const double v = spout[i];
            r.finite = r.finite && std::isfinite (v);
            r.sumSquares += v * v;
            r.peak = std::max (r.peak, std::abs (v));
        }
        r.frames += engine.ksmps;
    }
    return r;
}

class Orchestra : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto result = startLiveEngine (engine, buildLiveCsd(), 44100.0);
        ASSERT_TRUE (result.ok) << result.error;
        ASSERT_EQ (engine.ksmps, 32);
        ASSERT_EQ (engine.csound.GetNchnls(), 2);
        ASSERT_EQ (engine.csound.GetSr(), 44100.0);
        engine.running = true; // what the engine-started command does on the audio thread
    }

    // Loads the fixture into track `track`'s slot 0 through the score-line queue.
    int loadFixture (int track, int frames)
    {
        const auto wav = writeFixtureWav ("tone" + juce::String (track) + ".wav", frames);
        const int table = sampleTableNumber (track, 0);
        ScoreLine line;
        EXPECT_TRUE (buildTableLoadLine (table, wav.getFullPathName(), line));
        EXPECT_TRUE (engine.queueScoreLine (line));
        engine.performStep();
        engine.sampleFrames[static_cast<size_t> (track)][0] = frames;
        return table;
    }

    void sendNote (int track, int table, double seconds)
    {
        sendChokeEvent (engine, track);
        engine.claimVoiceSlot (track, 0, seconds);
        sendNoteEvent (engine, makeNoteEvent (track, seconds, 127, table, { 0, 0, 0, 0, 0 }, {}));
    }

    CsoundEngine engine;
};

TEST (OrchestraTemplate, KeepsItsPlaceholderAndLeavesTheScoreOpen)
{
    const auto stored = loadOrchestraTemplate();
    ASSERT_TRUE (stored.isNotEmpty());
    EXPECT_TRUE (stored.contains ("<CsOptions>\n{{CSOPTIONS}}\n</CsOptions>"));
    EXPECT_TRUE (stored.trimEnd().endsWith ("<CsScore>"));
    EXPECT_FALSE (stored.contains ("</CsScore>"));
    EXPECT_FALSE (stored.contains ("</CsoundSynthesizer>"));
    const auto filled = fillCsdOptions ("-m0 -W");
    EXPECT_FALSE (filled.contains ("{{CSOPTIONS}}"));
    EXPECT_TRUE (filled.contains ("<CsOptions>\n-m0 -W\n</CsOptions>"));
}

// Csound's preprocessor reads memory it never set while it expands a macro that takes no
// arguments: what it made of the orchestra then depended on what the heap held before (a
// long-running host's heap holds old data), and a render came out different. Every orchestra the
// program hands to Csound, the engine's and the sample processors', defines its macros with
// arguments.
TEST (OrchestraTexts, DefineNoMacroWithoutArguments)
{
    const std::regex withoutArguments (R"(#define[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*#)");
    int texts = 0, macros = 0;
    for (int i = 0; i < namedResourceListSize; ++i)
    {
        const juce::String name (namedResourceList[i]);
        if (! name.contains ("_csd"))
            continue;
        int size = 0;
        const auto* data = getNamedResource (namedResourceList[i], size);
        const auto text = loadSealedResourceAsString (data, size).toStdString();
        ASSERT_FALSE (text.empty()) << name;
        ++texts;
        for (auto at = text.find ("#define"); at != std::string::npos; at = text.find ("#define", at + 1))
            ++macros;
        for (std::sregex_iterator m (text.begin(), text.end(), withoutArguments), end; m != end; ++m)
            ADD_FAILURE() << name << " defines " << (*m)[1] << " without arguments";
    }
    // The engine's orchestra and the processors' texts, with the engine's macros among them.
    EXPECT_GT (texts, 20);
    EXPECT_GE (macros, 10);
}

TEST_F (Orchestra, DeclaresEveryChannelTheProgramWrites)
{
    std::set<std::string> control, audioOut;
    for (const auto& c : engine.csound.ListChannels())
    {
        if (c.control)
            control.insert (c.name);
        if (c.audio && c.output)
            audioOut.insert (c.name);
    }

    TrackChannelNames names;
    buildTrackChannelNames (names);
    std::vector<std::string> written;
    for (const auto& track : names)
        written.insert (written.end(), track.begin(), track.end());
    written.insert (written.end(), globalChannelNames.begin(), globalChannelNames.end());
    written.insert (written.end(), sendBusChannelNames.begin(), sendBusChannelNames.end());
    written.insert (written.end(), lfoChannelNames.begin(), lfoChannelNames.end());
    ASSERT_EQ (written.size(), 336u + 6u + 33u + 40u);

    for (const auto& name : written)
        EXPECT_EQ (control.count (name), 1u) << name;
    EXPECT_EQ (audioOut.count (eqTapOutChannel), 1u);
}

TEST_F (Orchestra, ParameterChannelsReachTheEngine)
{
    test::ParameterTestProcessor processor;
    auto& params = processor.table();
    for (int n = 0; n < 3; ++n)
    {
        *params.sendEffect[static_cast<size_t> (n)] = 5 + n;
        *params.sendSlotEffect[static_cast<size_t> (n)] = n == 1 ? 4 : 0;
        *params.sendLowCut[static_cast<size_t> (n)] = 1.0f;
        *params.sendVolume[static_cast<size_t> (n)] = -2.0f * static_cast<float> (n);
    }
    for (int k = 0; k < 8; ++k)
    {
        *params.lfoShape[static_cast<size_t> (k)] = k % 5;
        *params.lfoRate[static_cast<size_t> (k)] = k;
        *params.lfoTrack[static_cast<size_t> (k)] = k + 5;
        *params.lfoTarget[static_cast<size_t> (k)] = k;
    }
    *params.pitch[3] = 0.5f;
    *params.eqBands[2].freq[11] = 9000.0f;

    pushSendBusChannels (params, engine);
    pushLfoChannels (params, engine);
    TrackChannelTable table (params);
    TrackChannelNames names;
    buildTrackChannelNames (names);
    pushTrackChannels (table, names, engine);

    auto read = [this] (const std::string& name) {
        bool ok = false;
        const double v = engine.csound.GetControlChannel (name.c_str(), &ok);
        EXPECT_TRUE (ok) << name;
        return v;
    };
    for (int n = 0; n < 3; ++n)
    {
        const auto expected = sendBusChannelValues (sendBusSettings (params, n));
        for (int i = 0; i < channelsPerSendBus; ++i)
            EXPECT_DOUBLE_EQ (read (sendBusChannelNames[static_cast<size_t> (n * channelsPerSendBus + i)]),
                              expected[static_cast<size_t> (i)]);
    }
    EXPECT_EQ (read ("sendtype1"), 5.0);
    EXPECT_EQ (read ("sendtypeb2"), 4.0);
    EXPECT_EQ (read ("sendkeepb2"), 0.0);
    EXPECT_EQ (read ("sendlc3"), 1000.0);
    EXPECT_EQ (read ("sendvol3"), -4.0);
    EXPECT_EQ (read ("lfoRate8"), 32.0);
    EXPECT_EQ (read ("lfoTrack8"), 12.0);
    EXPECT_EQ (read ("lfoTrack1"), 5.0);
    EXPECT_EQ (read ("lfoShape7"), 1.0);
    EXPECT_EQ (read ("lfoTarget4"), 3.0);

    // Per-track channels by meaning, not by record position.
    EXPECT_DOUBLE_EQ (read ("pitch4"), 0.5);
    EXPECT_NEAR (read ("hsfreq12"), 9000.0, 0.01);
    for (int t = 0; t < 12; ++t)
        for (int w = 0; w < channelsPerTrack; ++w)
            EXPECT_DOUBLE_EQ (read (names[static_cast<size_t> (t)][static_cast<size_t> (w)]),
                              table[t].get (trackChannelRecordIndex[static_cast<size_t> (w)]))
                << names[static_cast<size_t> (t)][static_cast<size_t> (w)];

    // The engine keeps running with these settings.
    const int tableNumber = loadFixture (3, 22050);
    sendNote (3, tableNumber, 0.5);
    const auto out = perform (engine, 300);
    EXPECT_TRUE (out.finite);
    EXPECT_GT (out.rms(), 0.01);
}

TEST_F (Orchestra, PlaysASampleAndANoteSentRightAfterAChokeSurvives)
{
    const int table = loadFixture (0, 22050);
    ASSERT_EQ (engine.csound.TableLength (table) > 0, true);

    // Silence before any note.
    EXPECT_EQ (perform (engine, 20).peak, 0.0);

    sendNote (0, table, 0.5);
    const auto first = perform (engine, 100); // ~73 ms
    EXPECT_TRUE (first.finite);
    EXPECT_GT (first.rms(), 0.05);
    EXPECT_LE (first.peak, 1.0);

    // Choke and a new note of the same track in one period: the new note must sound on after
    // the old voice's fade is long over.
    sendNote (0, table, 0.5);
    perform (engine, 40);
    const auto second = perform (engine, 200);
    EXPECT_TRUE (second.finite);
    EXPECT_GT (second.rms(), 0.05);

    // A choke on its own silences the track within its short release.
    sendChokeEvent (engine, 0);
    perform (engine, 40);
    EXPECT_LT (perform (engine, 20).peak, stoppedVoiceLevel);

    // A one-shot ends at its region's end.
    sendNote (0, table, 0.5);
    perform (engine, 790); // 0.573 s, past the sample's 0.5 s
    EXPECT_LT (perform (engine, 20).peak, stoppedVoiceLevel);
}

TEST_F (Orchestra, RegionsReverseLoopLocksAndTheAnalyserTap)
{
    const int table = loadFixture (4, 22050);
    engine.eqTapTrack = 4;
    engine.csound.SetControlChannel ("eqtap", 5);

    // A reversed, looping region longer than the sample plays for its whole duration.
    std::array<float, 15> locks {};
    locks[4] = 3.0f;  // pan hard right
    locks[5] = 2.0f;  // volume 0 dB
    locks[0] = 2.5f;  // pitch up 6 semitones
    engine.claimVoiceSlot (4, 0, 1.0);
    sendNoteEvent (engine, makeNoteEvent (4, 1.0, 100, table, { 1000, 5000, 1, 1, 0 }, locks));
    perform (engine, 700); // past several loop turns of the 4000-frame region
    double left = 0.0, right = 0.0;
    for (int p = 0; p < 50; ++p)
    {
        engine.performStep();
        const double* spout = engine.csound.GetSpout();
        for (int i = 0; i < engine.ksmps; ++i)
        {
            left += std::abs (spout[2 * i]);
            right += std::abs (spout[2 * i + 1]);
        }
    }
    EXPECT_GT (right, 1.0);
    EXPECT_LT (left, right * 0.01); // hard right

    std::vector<float> tap (16384);
    const int got = engine.readAudioFifo (tap.data(), static_cast<int> (tap.size()));
    EXPECT_GT (got, 0);
    float tapPeak = 0.0f;
    for (int i = 0; i < got; ++i)
        tapPeak = std::max (tapPeak, std::abs (tap[static_cast<size_t> (i)]));
    EXPECT_GT (tapPeak, 0.01f);

    // A volume lock of 0.1 means silence.
    sendChokeEvent (engine, 4);
    locks[5] = 0.1f;
    sendNoteEvent (engine, makeNoteEvent (4, 0.3, 127, table, { 0, 0, 0, 0, 0 }, locks));
    perform (engine, 40); // the choked voice's fade
    EXPECT_LT (perform (engine, 100).peak, stoppedVoiceLevel);
}

TEST_F (Orchestra, EveryInstrumentNumberIsAnswered)
{
    // A probe instrument (a free number below the highest, since growing the instrument table of
    // a running engine corrupts its memory) reports how many instances of instrument p4 are
    // active: -1 stays when p4 is not defined. Numbers that share one body count together.
    ASSERT_EQ (engine.csound.CompileOrc ("instr 150\n iact active p4\n chnset iact, \"probeActive\"\n turnoff\nendin\n"), 0);
    auto activeCount = [this] (int instrument) {
        engine.csound.SetControlChannel ("probeActive", -1.0);
        const double p[4] = { 150, 0, 0.01, static_cast<double> (instrument) };
        engine.csound.Event ('i', p, 4, 0);
        engine.performStep();
        return static_cast<int> (engine.csound.GetControlChannel ("probeActive"));
    };

    perform (engine, 2);
    EXPECT_LT (activeCount (204), 1); // the probe itself tells a missing number apart
    for (const int instrument : alwaysOnInstruments)
        EXPECT_GE (activeCount (instrument), 1) << instrument;

    for (int track = 0; track < 12; ++track)
    {
        const int table = loadFixture (track, 22050);
        sendNote (track, table, 0.5);
    }
    perform (engine, 1);
    for (int track = 0; track < 12; ++track)
        EXPECT_GE (activeCount (track + 2), 1) << "voice of track " << track;

    const std::array<float, 5> params { 0.0f, 0.2f, 0.8f, 0.5f, 0.0f };
    for (int type = 0; type <= 8; ++type)
        sendFxLaneEvent (engine, makeFxLaneEvent (type, 0.0, 1.0, 8, false, 1, params, 0.0));
    perform (engine, 1);
    for (const int instrument : fxLaneInstruments)
        EXPECT_GE (activeCount (instrument), 1) << instrument;

    // The choke (1) and the FX stop (209) act once and end at once.
    sendChokeEvent (engine, 0);
    sendFxStopEvent (engine);
    perform (engine, 1);
    EXPECT_EQ (activeCount (chokeInstrument), 0);
    EXPECT_EQ (activeCount (fxStopInstrument), 0);
}

TEST_F (Orchestra, AnswersFxLaneEventsAndStopsThem)
{
    const int table = loadFixture (1, 22050);
    const std::array<float, 5> params { 0.0f, 0.2f, 0.8f, 0.5f, 0.0f };
    sendNote (1, table, 0.5);
    for (int type = 0; type <= 8; ++type)
        sendFxLaneEvent (engine, makeFxLaneEvent (type, 0.0, 0.125, 2, false, 1, params, liveFxLeadSeconds (44100.0)));
    const auto during = perform (engine, 100);
    EXPECT_TRUE (during.finite);
    sendFxStopEvent (engine);
    const auto after = perform (engine, 100);
    EXPECT_TRUE (after.finite);
    EXPECT_GT (after.rms(), 0.01);

    std::array<bool, 12> loops {};
    loops[1] = true;
    stopAllVoices (engine, loops);
    perform (engine, 40);
    EXPECT_LT (perform (engine, 20).peak, stoppedVoiceLevel);
}

// How many times the calling thread gave up its processor of its own accord (a sleep, a wait
// on something another thread holds), as opposed to being put aside for other work.
long voluntarySwitchesOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Ten seconds of audio performed as fast as the processor allows: nothing in a period waits for
// real time. Counted in the thread's own sleeps, not in the clock: on a busy machine ten seconds
// of audio may take longer than ten seconds without sleeping once.
TEST_F (Orchestra, TenSecondsOfAudioPerformFarFasterThanRealTime)
{
    const int table = loadFixture (2, 22050);
    const int periods = 10 * 44100 / 32;
    const long switchesBefore = voluntarySwitchesOfThisThread();
    Performed total;
    for (int p = 0; p < periods; p += 2756)
    {
        sendNote (2, table, 0.5);
        const auto r = perform (engine, std::min (2756, periods - p));
        total.finite = total.finite && r.finite;
        total.sumSquares += r.sumSquares;
        total.frames += r.frames;
    }
    const long sleeps = voluntarySwitchesOfThisThread() - switchesBefore;
    EXPECT_TRUE (total.finite);
    EXPECT_GT (total.rms(), 0.0);
    // A period that slept to real time would give up the processor in every one of the 13,781
    // periods; a page read from disk or a message written to a full pipe may take a few.
    EXPECT_LT (sleeps, periods / 100) << sleeps << " voluntary switches in " << periods << " periods";
}

TEST_F (Orchestra, AuditionAndChokeGroups)
{
    const int kick = loadFixture (0, 22050);
    const int snare = loadFixture (1, 22050);
    juce::ignoreUnused (kick, snare);

    // An audition goes through the score-line queue: choke line, then the note.
    ASSERT_TRUE (queueAudition (engine, 0, 0, true, false, { 0, 0, 0, 0, 0 }));
    EXPECT_EQ (engine.pendingScoreLines(), 2);
    EXPECT_EQ (engine.voiceEnds[0][0].load(), engine.framesPerformed.load() + 22050 + 11025 + 1);
    const auto audition = perform (engine, 200);
    EXPECT_GT (audition.rms(), 0.05);
    perform (engine, 600);

    // Tracks 1 and 0 share choke group 1: a kick note silences the looping snare.
    std::array<int, 12> groups {};
    groups[0] = groups[1] = 1;
    std::array<float, 15> locks {};
    ASSERT_TRUE (sendTrackNote (engine, 1, 0, 4.0, 127, { 0, 22050, 0, 1, 0 }, locks, groups));
    perform (engine, 100);
    ASSERT_TRUE (sendTrackNote (engine, 0, 0, 0.05, 127, { 0, 0, 0, 0, 0 }, locks, groups));
    perform (engine, 150); // the kick's 0.05 s and the snare's fade
    EXPECT_LT (perform (engine, 50).peak, stoppedVoiceLevel);

    // Without a shared group the snare plays on.
    groups[0] = 2;
    ASSERT_TRUE (sendTrackNote (engine, 1, 0, 4.0, 127, { 0, 22050, 0, 1, 0 }, locks, groups));
    perform (engine, 100);
    ASSERT_TRUE (sendTrackNote (engine, 0, 0, 0.05, 127, { 0, 0, 0, 0, 0 }, locks, groups));
    perform (engine, 150);
    EXPECT_GT (perform (engine, 50).rms(), 0.05);

    // No sample in the table: no note.
    EXPECT_FALSE (sendTrackNote (engine, 5, 0, 0.0, 127, { 0, 0, 0, 0, 0 }, locks, groups));
}

TEST (OrchestraOffline, RendersAnExportScoreToA16BitWav)
{
    const auto wav = writeFixtureWav ("offline-kick.wav", 22050);
    const auto out = juce::File (brindlex::test::privateRoot()).getChildFile ("render with space.wav");
    out.deleteFile();

    juce::String text = fillCsdOptions ("-m0 -+rtaudio=null -+rtmidi=null -b512 -B512 --ksmps=32");
    ScoreLine table;
    ASSERT_TRUE (buildTableLoadLine (1, wav.getFullPathName(), table));
    text << table.text << "\n"
         << "t 0 120.000000\n"
         << "i99  0.0 8.000000\ni100 0.0 8.000000\ni20  0.0 8.000000\n"
         << "i1 1.000000 0.01 2.000000\n"
         << "i2.000000 1.000000 1.000000 0.787402 1.000000\n";
    for (const int instrument : { 201, 202, 203, 211, 212, 213, 214, 221, 222, 223, 224, 225 })
        text << "i" << instrument << " 0.0 8.000000\n";
    juce::String fx;
    appendFxScoreEvent (fx, 8, fxFilter, 2, false, 1, { 0.0f, 0.2f, 0.8f, 0.3f, 0.0f }, 0.25, 352.0 / 44100.0 * 2.0);
    text << fx << "i230 0.0 8.000000\n" << "\ne\n</CsScore>\n</CsoundSynthesizer>\n";

    CsoundEngine engine;
    ASSERT_EQ (engine.csound.CompileCSD (text.toRawUTF8(), 1, 0), 0);
    engine.csound.SetControlChannel ("tempo", 120.0);
    engine.csound.SetControlChannel ("lfoLive", 0.0);
    for (const auto& option : { juce::String ("-o") + out.getFullPathName(), juce::String ("-W"), juce::String ("--format=wav:short") })
        ASSERT_EQ (engine.csound.SetOption (option.toRawUTF8()), 0) << option;
    ASSERT_EQ (engine.csound.Start(), 0);
    engine.ksmps = engine.csound.GetKsmps();
    engine.running = true;
    int periods = 0;
    while (engine.performStep() == 0 && periods < 100000)
        ++periods;
    engine.csound.Reset();

    EXPECT_NEAR (periods * 32 / 44100.0, 4.0, 0.05); // 8 beats at 120 bpm
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (out.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);

    juce::AudioBuffer<float> audio (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Silent before the note at beat 1 (0.5 s), sounding during it.
    EXPECT_LT (audio.getMagnitude (0, 20000), 1e-4f);
    EXPECT_GT (audio.getRMSLevel (0, 23000, 20000), 0.05f);
    EXPECT_GT (audio.getRMSLevel (1, 23000, 20000), 0.05f);
}

TEST (OrchestraStart, BrokenOrchestraFailsToCompileAndLeavesTheEngineStopped)
{
    CsoundEngine engine;
    const auto result = startLiveEngine (engine, buildLiveCsd (juce::String()), 44100.0);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Fatal: Csound compilation failed");
    EXPECT_FALSE (engine.running.load());
    EXPECT_EQ (engine.performStep(), 0);

    // The same object starts cleanly afterwards, and resampling follows the host rate.
    const auto again = startLiveEngine (engine, buildLiveCsd(), 48000.0);
    EXPECT_TRUE (again.ok) << again.error;
    EXPECT_TRUE (engine.resampling);
    EXPECT_DOUBLE_EQ (engine.resampleRatio, 44100.0 / 48000.0);
}

TEST (OrchestraStart, EnginesStartingAtOnceAllStartAndSoundAlike)
{
    // A host loading a project prepares its instances on several threads at once. The engine
    // library's parser must never run in two of them together (unguarded, about one start in
    // four failed), while each instance builds its own instances and tables at the same time.
    constexpr int count = 6;
    constexpr int frames = 2205;
    const auto csd = buildLiveCsd();
    std::vector<float> hit (frames);
    for (int i = 0; i < frames; ++i)
        hit[(size_t) i] = 0.5f * std::sin (0.05f * (float) i) * (1.0f - (float) i / frames);

    std::vector<std::unique_ptr<CsoundEngine>> engines;
    for (int i = 0; i < count; ++i)
        engines.push_back (std::make_unique<CsoundEngine>());
    std::vector<int> started (count, 0), filled (count, 0);
    std::vector<double> energy (count, 0.0);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back ([&, i]
        {
            auto& engine = *engines[(size_t) i];
            started[(size_t) i] = startLiveEngine (engine, csd, 44100.0).ok ? 1 : 0;
            const int table = sampleTableNumber (0, 0);
            filled[(size_t) i] = started[(size_t) i] == 1 && engine.storeSample (0, 0, hit.data(), hit.data(), frames, 1.0) ? 1 : 0;
            if (filled[(size_t) i] == 0)
                return;
            engine.sampleFrames[0][0] = frames;
            engine.running = true;
            sendNoteEvent (engine, makeNoteEvent (0, 0.05, 127, table, {}, {}));
            for (int p = 0; p < 200; ++p)
            {
                engine.performStep();
                const double* spout = engine.csound.GetSpout();
                for (int k = 0; k < 64; ++k)
                    energy[(size_t) i] += spout[k] * spout[k];
            }
        });
    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ (started[(size_t) i], 1) << i;
        EXPECT_EQ (filled[(size_t) i], 1) << i;
        EXPECT_EQ (energy[(size_t) i], energy[0]) << i;
    }
    EXPECT_GT (energy[0], 1.0);
}
} // namespace
