// The sound engine under a dense beat, driven the way the processor drives it: host blocks at
// 48 kHz, engine periods of 32 frames at 44.1 kHz linearly resampled, the global, send-bus and
// LFO channels pushed every block, the sequencer's chokes, notes (with locks) and FX-lane events
// sent at their steps, all three send buses busy. Tables are filled the way the plug-in fills
// them: decoded off the audio thread and copied into the sample tables the engine made at its
// start.
// Prints the real-time factor and the worst block time, then the same during a kit change (a
// second thread fills twelve new tables while the blocks run; the blocks switch to them once they
// are filled), and writes WAV renders of a beat through each drive character and each send effect.
//
// usage: brindlex_bench_EngineBenchmark [output folder] [factory samples folder]
// Without a samples folder the factory samples are generated into the output folder first.

#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/SampleTableLoader.h"
#include "engine/SendEffects.h"
#include "model/FxModel.h"
#include "model/TrackVocabulary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using namespace grovik;
using Clock = std::chrono::steady_clock;

constexpr double hostRate = 48000.0;
constexpr int hostBlock = 256;
constexpr double tempo = 124.0;
constexpr double stepSeconds = 60.0 / tempo / 4.0;
// The first notes of each track and the buses' first periods create the engine's instances and
// delay lines; blocks after this are the steady state.
constexpr double warmUpSeconds = 2.0;
// BRINDLEX_BENCH_SLOW=1 lists every block over 3 ms with its time.
const bool listSlowBlocks = [] {
    const char* v = std::getenv ("BRINDLEX_BENCH_SLOW");
    return v != nullptr && *v != '\0' && *v != '0';
}();

// The dense beat: per track, the sixteen steps' velocities (0 = rest).
constexpr int pattern[12][16] = {
    { 127, 0, 0, 0, 110, 0, 0, 90, 127, 0, 80, 0, 110, 0, 0, 0 },       // kick
    { 0, 0, 70, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 0, 90, 0 },              // rim
    { 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 60 },            // snare
    { 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 70, 0 },            // clap
    { 90, 50, 80, 50, 90, 50, 80, 50, 90, 50, 80, 50, 90, 50, 80, 60 }, // hat
    { 0, 0, 90, 0, 0, 0, 90, 0, 0, 0, 90, 0, 0, 0, 90, 0 },             // open hat
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 0, 0, 0, 0 },                // low tom
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 0, 0, 0, 0, 0, 0 },                // mid tom
    { 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0 },                // high tom
    { 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0 },         // ride
    { 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },               // crash
    { 0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 60 },         // cabasa
};

struct Kit
{
    std::array<juce::File, 12> first, second;
    std::array<int, 12> firstFrames {}, secondFrames {};
};

int frameCount (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    return reader != nullptr ? static_cast<int> (reader->lengthInSamples) : 0;
}

bool findKit (const juce::File& samples, Kit& kit)
{
    for (int t = 0; t < 12; ++t)
    {
        auto files = samples.getChildFile (trackTable[static_cast<size_t> (t)].fileName).findChildFiles (juce::File::findFiles, false, "*.wav");
        files.sort();
        if (files.isEmpty())
            return false;
        kit.first[static_cast<size_t> (t)] = files[0];
        kit.second[static_cast<size_t> (t)] = files[files.size() > 1 ? 1 : 0];
        kit.firstFrames[static_cast<size_t> (t)] = frameCount (kit.first[static_cast<size_t> (t)]);
        kit.secondFrames[static_cast<size_t> (t)] = frameCount (kit.second[static_cast<size_t> (t)]);
    }
    return true;
}

struct Scene
{
    std::array<SendBusSettingsInput, 3> buses {};
    std::array<double, 12> drive {};
    int driveMode = 0;
    std::array<std::array<double, 3>, 12> sends {};
    bool fxLanes = true;
    bool lfos = true;
};

Scene denseScene()
{
    Scene s;
    const int types[3] = { 0, 1, 2 };
    for (int n = 0; n < 3; ++n)
    {
        const auto d = sendEffectDefaults (types[n]);
        s.buses[static_cast<size_t> (n)].effect = types[n];
        s.buses[static_cast<size_t> (n)].a = d.a;
        s.buses[static_cast<size_t> (n)].b = d.b;
        s.buses[static_cast<size_t> (n)].lowCut = 0.2f;
        s.buses[static_cast<size_t> (n)].highCut = 0.9f;
    }
    // Slot B busy too: chorus after the reverb, tape echo beside the delay.
    s.buses[1].slotEffectChoice = 9;
    s.buses[1].slotA = sendEffectDefaults (8).a;
    s.buses[1].slotB = sendEffectDefaults (8).b;
    s.buses[2].slotEffectChoice = 5;
    s.buses[2].slotA = sendEffectDefaults (4).a;
    s.buses[2].slotB = sendEffectDefaults (4).b;
    for (int t = 0; t < 12; ++t)
        s.sends[static_cast<size_t> (t)] = { 0.25, t % 3 == 0 ? 0.2 : 0.1, t == 2 || t == 3 || t == 7 ? 0.3 : 0.05 };
    s.drive[0] = 0.3;
    s.drive[2] = 0.2;
    return s;
}

class Runner
{
public:
    Runner (const Kit& k) : kit (k) { formats.registerBasicFormats(); }

    bool start (const Scene& scene)
    {
        current = scene;
        const auto result = startLiveEngine (engine, buildLiveCsd(), hostRate);
        if (! result.ok)
        {
            std::fprintf (stderr, "engine start failed: %s\n", result.error.toRawUTF8());
            return false;
        }
        engine.running = true;
        buildTrackChannelNames (names);
        for (int t = 0; t < 12; ++t)
        {
            const auto& n = names[static_cast<size_t> (t)];
            const auto tt = static_cast<size_t> (t);
            set (n[0], t == 4 || t == 9 || t == 11 ? -6.0 : -2.0); // volume
            set (n[4], scene.drive[tt]);                            // macroA: drive
            set (n[11], scene.driveMode);
            set (n[5], scene.sends[tt][0]);                          // macroB: send 1
            set (n[6], scene.sends[tt][1]);                          // macroC: send 2
            set (n[1], scene.sends[tt][2]);                          // delay: send 3
            set (n[7], t == 5 ? 0.55 : 1.0);                         // decay
            set (n[2], (t % 5 - 2) * 0.25);                           // pan
        }
        set (names[4][8], 0.25);  // hat: DJ high-pass
        set (names[4][9], 0.3);
        set (names[11][10], 0.3); // cabasa: crush
        set (names[2][16], 180.0); // snare: low shelf body
        set (names[2][17], 3.0);
        set (names[2][22], 9000.0);
        set (names[2][23], 4.0);
        frame = 0;
        step = 0;
        return true;
    }

    // Renders `seconds` of the beat; returns the worst block time (s) and adds the CPU time to
    // `cpu`. With `kitChangeAt` >= 0, a second thread fills the kit's second samples into the
    // tracks' second tables from that second on.
    double render (double seconds, double& cpu, std::vector<float>* left = nullptr, std::vector<float>* right = nullptr,
                   double kitChangeAt = -1.0, double* worstDuringChange = nullptr)
    {
        const auto blocks = static_cast<int> (seconds * hostRate / hostBlock);
        double worst = 0.0;
        bool changing = false;
        int changeBlocks = 0;
        std::atomic<bool> filled { false };
        std::thread loader;
        std::vector<float> outL (hostBlock), outR (hostBlock);
        for (int b = 0; b < blocks; ++b)
        {
            const double blockStart = b * hostBlock / hostRate;
            if (kitChangeAt >= 0.0 && ! changing && blockStart >= kitChangeAt)
            {
                loader = std::thread ([this, &filled]
                {
                    for (int t = 0; t < 12; ++t)
                        fillTableFromFile (engine, t, 1, kit.second[static_cast<size_t> (t)], formats,
                                           kit.secondFrames[static_cast<size_t> (t)]);
                    filled = true;
                });
                changing = true;
            }
            const auto t0 = Clock::now();
            processBlock (outL.data(), outR.data(), hostBlock);
            const double took = std::chrono::duration<double> (Clock::now() - t0).count();
            cpu += took;
            worst = std::max (worst, took);
            if (blockStart >= warmUpSeconds)
                worstAfterWarmUp = std::max (worstAfterWarmUp, took);
            if (listSlowBlocks && took > 0.003)
                std::printf ("  slow block at %.3f s: %.3f ms\n", blockStart, took * 1000.0);
            if (changing && changeBlocks < 40 && worstDuringChange != nullptr)
            {
                *worstDuringChange = std::max (*worstDuringChange, took);
                if (filled && ++changeBlocks == 1)
                    for (int t = 0; t < 12; ++t)
                    {
                        engine.sampleFrames[static_cast<size_t> (t)][1] = kit.secondFrames[static_cast<size_t> (t)];
                        slot = 1;
                    }
            }
            if (left != nullptr)
            {
                left->insert (left->end(), outL.begin(), outL.end());
                right->insert (right->end(), outR.begin(), outR.end());
            }
        }
        if (loader.joinable())
            loader.join();
        return worst;
    }

    bool loadKit()
    {
        for (int t = 0; t < 12; ++t)
        {
            if (! fillTableFromFile (engine, t, 0, kit.first[static_cast<size_t> (t)], formats,
                                     kit.firstFrames[static_cast<size_t> (t)]))
            {
                std::fprintf (stderr, "the engine refused the table of track %d\n", t + 1);
                return false;
            }
            engine.sampleFrames[static_cast<size_t> (t)][0] = kit.firstFrames[static_cast<size_t> (t)];
        }
        // The first periods set up every always-on instrument; the plug-in runs them in
        // prepareToPlay, before the host's first block.
        for (int period = 0; period < 2; ++period)
            engine.performStep();
        slot = 0;
        return true;
    }

    CsoundEngine engine;
    double worstAfterWarmUp = 0.0;

private:
    void set (const std::string& name, double v) { engine.setControlChannel (name.c_str(), v); }

    void pushBlockChannels()
    {
        engine.csound.SetControlChannel ("eqtap", 0.0);
        engine.csound.SetControlChannel ("eqbypass", 0.0);
        engine.csound.SetControlChannel ("tempo", tempo);
        engine.csound.SetControlChannel ("lfoLive", 1.0);
        const double beat = std::fmod (static_cast<double> (frame) / CsoundEngine::engineRate * tempo / 60.0, 16.0);
        engine.csound.SetControlChannel ("lfoBeat", beat);
        engine.csound.SetControlChannel ("lfoPatternBeats", 16.0);
        for (int n = 0; n < 3; ++n)
        {
            const auto values = sendBusChannelValues (current.buses[static_cast<size_t> (n)]);
            for (int i = 0; i < channelsPerSendBus; ++i)
                engine.csound.SetControlChannel (sendBusChannelNames[static_cast<size_t> (n * channelsPerSendBus + i)], values[static_cast<size_t> (i)]);
        }
        // Two LFOs at work: the hat's pan and the ride's filter.
        const double lfo[2][5] = { { 0, 2, current.lfos ? 0.5 : 0.0, 5, 4 }, { 1, 4, current.lfos ? 0.4 : 0.0, 10, 1 } };
        for (int k = 0; k < lfoCount; ++k)
            for (int i = 0; i < channelsPerLfo; ++i)
                engine.csound.SetControlChannel (lfoChannelNames[static_cast<size_t> (k * channelsPerLfo + i)],
                                                 k < 2 ? lfo[k][i] : (i == 1 ? 1.0 : 0.0));
    }

    void sendStep (int s)
    {
        const int s16 = s % 16;
        const int bar = s / 16;
        for (int t = 0; t < 12; ++t)
        {
            const int vel = pattern[t][s16];
            if (vel == 0)
                continue;
            std::array<float, 15> locks {};
            if (t == 2 && s16 == 15)
                locks[0] = 2.0f + 3.0f / 12.0f; // snare ghost pitched up
            if (t == 4)
                locks[4] = 2.0f + (s16 % 4 == 0 ? -0.4f : 0.4f); // hat pan
            if (t == 0 && s16 == 10)
                locks[1] = 2.0f - 0.5f; // kick closed down
            if (t == 3)
                locks[12] = 2.6f; // clap into the room
            const int frames = slot == 0 ? kit.firstFrames[static_cast<size_t> (t)] : kit.secondFrames[static_cast<size_t> (t)];
            const double seconds = std::min (2.0, frames / 44100.0);
            sendChokeEvent (engine, t);
            if (t == 4)
                sendChokeEvent (engine, 5); // hats choke each other
            engine.claimVoiceSlot (t, slot, seconds);
            sendNoteEvent (engine, makeNoteEvent (t, seconds, vel, sampleTableNumber (t, slot), { 0, 0, 0, 0, 0 }, locks));
        }
        if (current.fxLanes)
        {
            // Each bar's last four steps: a lane effect, a different one every bar.
            if (s16 >= 12)
            {
                const int fx = bar % 9;
                const int preset = bar / 9 % 4;
                const auto& params = rack.presets[static_cast<size_t> (fx)][static_cast<size_t> (preset)];
                sendFxLaneEvent (engine, makeFxLaneEvent (fx, 0.0, stepSeconds, 16 - s16, s16 > 12, preset + 1, params, 0.0));
            }
            // A filter sweep on the second half of every other bar, beside it.
            if (bar % 2 == 1 && s16 >= 8)
            {
                const auto& params = rack.presets[7][0];
                sendFxLaneEvent (engine, makeFxLaneEvent (7, 0.0, stepSeconds, 16 - s16, s16 > 8, 1, params, 0.0));
            }
        }
    }

    // One host block: channels, then output frames, each linearly interpolated between two
    // engine frames; an engine period runs whenever the read position passes its frames.
    void processBlock (float* left, float* right, int n)
    {
        // The processor wraps its whole use of the engine in a block in the audio section.
        const bool inSection = engine.beginAudioSection();
        pushBlockChannels();
        const double ratio = CsoundEngine::engineRate / hostRate;
        for (int i = 0; i < n; ++i)
        {
            while (phase >= 1.0)
            {
                phase -= 1.0;
                previous[0] = next[0];
                previous[1] = next[1];
                if (indexInPeriod >= engine.ksmps)
                {
                    // The sequencer's steps that fall into the coming period.
                    while (static_cast<double> (frame) / CsoundEngine::engineRate >= step * stepSeconds)
                        sendStep (step++);
                    engine.performStep();
                    frame += engine.ksmps;
                    indexInPeriod = 0;
                }
                const double* spout = engine.csound.GetSpout();
                next[0] = static_cast<float> (spout[2 * indexInPeriod]);
                next[1] = static_cast<float> (spout[2 * indexInPeriod + 1]);
                ++indexInPeriod;
            }
            left[i] = previous[0] + (next[0] - previous[0]) * static_cast<float> (phase);
            right[i] = previous[1] + (next[1] - previous[1]) * static_cast<float> (phase);
            phase += ratio;
        }
        if (inSection)
            engine.endAudioSection();
    }

    const Kit& kit;
    juce::AudioFormatManager formats;
    Scene current;
    TrackChannelNames names;
    FxRackState rack = makeDefaultFxRack();
    std::int64_t frame = 0;
    int step = 0;
    int slot = 0;
    double phase = 1.0;
    int indexInPeriod = 32;
    float previous[2] = { 0, 0 }, next[2] = { 0, 0 };
};

bool writeWav (const juce::File& file, const std::vector<float>& left, const std::vector<float>& right)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), hostRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const float* channels[2] = { left.data(), right.data() };
    return writer->writeFromFloatArrays (channels, 2, static_cast<int> (left.size()));
}

float peakOf (const std::vector<float>& a, const std::vector<float>& b)
{
    float p = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        p = std::max (p, std::max (std::abs (a[i]), std::abs (b[i])));
    return p;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedNoDenormals noDenormals;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "engine-benchmark");
    out.createDirectory();
    auto samples = argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]) : out.getChildFile ("samples");
    if (argc <= 2)
    {
        juce::ChildProcess gen;
        if (! gen.start (juce::StringArray { BRINDLEX_SAMPLEGEN_PATH, samples.getFullPathName() }) || ! gen.waitForProcessToFinish (120000)
            || gen.getExitCode() != 0)
        {
            std::fprintf (stderr, "could not generate the factory samples into %s\n", samples.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    Kit kit;
    if (! findKit (samples, kit))
    {
        std::fprintf (stderr, "no factory samples in %s\n", samples.getFullPathName().toRawUTF8());
        return 1;
    }

    // 1. The dense beat: 32 bars.
    {
        Runner runner (kit);
        if (! runner.start (denseScene()))
            return 1;
        if (! runner.loadKit())
            return 1;
        const double seconds = 32 * 16 * stepSeconds;
        double cpu = 0.0;
        std::vector<float> l, r;
        const double worst = runner.render (seconds, cpu, &l, &r);
        std::printf ("dense beat: %.1f s of audio in %.3f s: real-time factor %.1f; worst block %.3f ms, after the first %.0f s %.3f ms, of %.3f ms (%d frames at %.0f Hz); peak %.3f\n",
                     seconds, cpu, seconds / cpu, worst * 1000.0, warmUpSeconds, runner.worstAfterWarmUp * 1000.0,
                     hostBlock / hostRate * 1000.0, hostBlock, hostRate, peakOf (l, r));
        writeWav (out.getChildFile ("dense-beat.wav"), l, r);

        // 2. A kit change while it plays: twelve tables filled by another thread.
        double cpu2 = 0.0, worstChange = 0.0;
        const double worst2 = runner.render (4.0, cpu2, nullptr, nullptr, 1.0, &worstChange);
        std::printf ("kit change: 4.0 s of audio in %.3f s: real-time factor %.1f; worst block during the change %.3f ms (worst overall %.3f ms)\n",
                     cpu2, 4.0 / cpu2, worstChange * 1000.0, worst2 * 1000.0);
    }

    // 3. Listening renders: the beat through each drive character and each send effect.
    const char* driveNames[3] = { "tape", "tube", "fuzz" };
    for (int mode = 0; mode < 3; ++mode)
    {
        Scene s = denseScene();
        s.fxLanes = false;
        s.driveMode = mode;
        s.drive.fill (0.0);
        s.drive[0] = s.drive[2] = s.drive[3] = 0.7;
        s.drive[4] = 0.4;
        Runner runner (kit);
        if (! runner.start (s))
            return 1;
        if (! runner.loadKit())
            return 1;
        double cpu = 0.0;
        std::vector<float> l, r;
        runner.render (8 * 16 * stepSeconds / 2, cpu, &l, &r);
        const auto file = out.getChildFile (juce::String ("drive-") + driveNames[mode] + ".wav");
        writeWav (file, l, r);
        std::printf ("%s: peak %.3f\n", file.getFileName().toRawUTF8(), peakOf (l, r));
    }
    const char* effectFiles[16] = { "room", "reverb", "delay", "grit", "tape-echo", "gated", "lo-fi", "resonator",
                                    "chorus", "flanger", "reverse", "wider", "ensemble", "plate", "ducked-reverb", "ring-mod" };
    for (int type = 0; type < 16; ++type)
    {
        Scene s = denseScene();
        s.fxLanes = false;
        s.lfos = false;
        const auto d = sendEffectDefaults (type);
        s.buses[0] = {};
        s.buses[0].effect = type;
        s.buses[0].a = d.a;
        s.buses[0].b = d.b;
        s.buses[1].volumeDb = -40.0f;
        s.buses[2].volumeDb = -40.0f;
        s.buses[1].slotEffectChoice = 0;
        s.buses[2].slotEffectChoice = 0;
        for (auto& sends : s.sends)
            sends = { 0.45, 0.0, 0.0 };
        s.sends[4][0] = 0.2;
        s.sends[9][0] = 0.2;
        Runner runner (kit);
        if (! runner.start (s))
            return 1;
        if (! runner.loadKit())
            return 1;
        double cpu = 0.0;
        std::vector<float> l, r;
        runner.render (4 * 16 * stepSeconds, cpu, &l, &r);
        const auto file = out.getChildFile (juce::String ("send-") + juce::String (type).paddedLeft ('0', 2) + "-" + effectFiles[type] + ".wav");
        writeWav (file, l, r);
        std::printf ("%s: peak %.3f\n", file.getFileName().toRawUTF8(), peakOf (l, r));
    }
    std::printf ("renders written to %s\n", out.getFullPathName().toRawUTF8());
    return 0;
}
