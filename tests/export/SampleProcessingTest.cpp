// The sample-processing service: which orchestra each processor choice loads, the scores that cut
// a pad's audio into notes, and every processing orchestra run for real through the offline
// engine on a test loop, each checked for doing what its name says.

#include "ExportTestSupport.h"
#include "MessageLoop.h"
#include "WavFixture.h"

#include "export/AudioExportProcessService.h"
#include "export/ProcessingScores.h"
#include "library/PresetService.h"
#include "model/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace
{
using namespace brindlex::test;
using grovik::AudioExportProcessService;

// Turns each score line into its numbers after "i 1 ", so the columns are counted from the note's
// start: "i 1 0.000000 16.000000 0.850000 ..." gives row[0] = 0 (start), row[1] = 16 (duration)
// and row[2] = 0.85. A line without "i 1 " gives an empty row rather than being skipped, so the
// number of rows stays equal to the number of lines.
std::vector<std::vector<double>> numbersOf (const std::vector<juce::String>& lines)
{
    std::vector<std::vector<double>> rows;
    for (const auto& line : lines)
    {
        std::vector<double> row;
        // The trim removes the line's final newline before the split at spaces.
        for (const auto& token : juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("i 1 ", false, false).trim(), " ", {}))
            row.push_back (token.getDoubleValue());
        rows.push_back (row);
    }
    return rows;
}

// Each category with a processor and its count of choices.
const std::vector<std::pair<int, int>> processorChoiceCounts {
    { 0, 8 }, { 2, 9 }, { 3, 4 }, { 4, 7 }, { 5, 6 },
};

// Walks the counts in processorChoiceCounts, so a choice added to the service is covered only once
// its category's count is raised there.
TEST (SampleProcessing, EveryProcessorChoiceLoadsAStoredOrchestra)
{
    std::set<juce::String> names;
    for (const auto& [category, count] : processorChoiceCounts)
        for (int choice = 0; choice < count; ++choice)
        {
            const juce::String name (AudioExportProcessService::resourceNameFor (category, choice));
            int size = 0;
            EXPECT_NE (grovik::getNamedResource (name.toRawUTF8(), size), nullptr) << category << "/" << choice;
            // The lookup in the check above has already set size, so the value passed here is
            // right in whichever order the two arguments are evaluated.
            EXPECT_TRUE (grovik::loadSealedResourceAsString (grovik::getNamedResource (name.toRawUTF8(), size), size)
                             .contains ("{{INPUT}}"))
                << name;
            names.insert (name);
        }
    // The table lists 8 + 9 + 4 + 7 + 6 = 34 choices, but the set keeps one entry per name:
    // several choices share an orchestra, and 22 different ones remain.
    EXPECT_EQ (names.size(), 22u);
    // Choices outside the table: a category with no processor, one past the last choice of
    // category 0, a negative choice, and a category past the last. Each must give an empty string
    // and not a null pointer, which EXPECT_STREQ would tell apart from "".
    for (const auto& [category, choice] : std::vector<std::pair<int, int>> { { 1, 0 }, { 0, 8 }, { 2, -1 }, { 6, 0 } })
        EXPECT_STREQ (AudioExportProcessService::resourceNameFor (category, choice), "");
}

// Checks the score builders as text, without rendering anything. Starts and durations are in
// beats, while positions in the source are in seconds, so at 120 bpm beat 16 of the source is
// written as 8.
TEST (SampleProcessing, CuttingScoresFillTheirSpan)
{
    const double tempo = 120.0;
    {
        std::vector<juce::String> lines;
        grovik::buildBuildUpScore (lines, tempo);
        const auto rows = numbersOf (lines);
        ASSERT_EQ (rows.size(), 81u);
        EXPECT_EQ (lines.front(), "i 1 0.000000 16.000000 0.850000 1.000000 0.000000 0\n");
        // The last note ends exactly where the 32 beats do, so the build-up neither stops early
        // nor runs over.
        EXPECT_NEAR (rows.back()[0] + rows.back()[1], 32.0, 1e-6);
        // Row 65 is 15 rows before the last one, row 80; the gain dips to 0.3 there and is back at
        // 0.9 by the end.
        EXPECT_NEAR (rows[49 + 16][2], 0.3, 1e-6);  // the quietest sixteenth
        EXPECT_NEAR (rows.back()[2], 0.9, 1e-6);
    }
    {
        std::vector<juce::String> lines;
        grovik::buildRollScore (lines, tempo);
        const auto rows = numbersOf (lines);
        ASSERT_EQ (rows.size(), 34u);
        for (const auto& r : rows)
            EXPECT_LE (r[0] + r[1], 32.0 + 1e-9);
        // The closing note starts at beat 31 and reads the source from 15.5 s, which is the same
        // place at 120 bpm (31 x 0.5 s), at half rate.
        EXPECT_EQ (lines.back(), "i 1 31.000000 1.000000 0.900000 0.500000 15.500000 1\n");
        // The eighth of the fast run has gain and rate 0.9 and 1 times (15/16)^7.
        EXPECT_NEAR (rows[32][2], 0.9 * std::pow (15.0 / 16.0, 7), 1e-6);
        // (15/16)^7 is about 0.637, so this note plays at that rate and at a gain of about 0.573.
        // It is row 32, the last before the closing note in row 33.
        EXPECT_NEAR (rows[32][3], std::pow (15.0 / 16.0, 7), 1e-6);
    }
    // The two forms mirror each other: 64 repeats and one straight note of 16 beats make 65 rows.
    // The plain form puts the straight note first and the repeats in beats 16 to 32; the growing
    // form puts the repeats in beats 0 to 16 and the straight note last. The rows to check are
    // picked accordingly.
    for (const bool growing : { false, true })
    {
        std::vector<juce::String> lines;
        grovik::buildStutterScore (lines, 32, growing, tempo);
        const auto rows = numbersOf (lines);
        ASSERT_EQ (rows.size(), 65u);
        const auto& straight = growing ? rows.back() : rows.front();
        EXPECT_EQ (straight[0], growing ? 16.0 : 0.0);
        EXPECT_EQ (straight[1], 16.0);
        const auto& lastRepeat = growing ? rows[63] : rows.back();
        // A repeat sounds for 0.9 of its slot, so dividing its duration by 0.9 gives the slot's
        // full length. Start plus slot must reach the end of the half that the repeats fill.
        EXPECT_NEAR (lastRepeat[0] + lastRepeat[1] / 0.9, growing ? 16.0 : 32.0, 1e-6);
        EXPECT_EQ (rows[1][4], 8.0); // the repeats replay from the half-way point (16 beats = 8 s)
    }
    {
        std::vector<juce::String> lines;
        // A fixed seed gives the same sequence of numbers on every run, so a failure here can be
        // repeated.
        std::mt19937 shuffler (7);
        grovik::buildSliceShuffleScore (lines, 8, 3.0f, tempo, shuffler); // quarter notes
        const auto rows = numbersOf (lines);
        ASSERT_EQ (rows.size(), 32u);
        std::multiset<double> sources;
        // The columns differ from the scores above: row[2] is here the source position in seconds,
        // not a gain. The starts must stay in order, a quarter of a beat apart, while the sources
        // may come in any order.
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (rows[i][0], i * 0.25);
            sources.insert (rows[i][2]);
        }
        std::multiset<double> expected;
        for (int i = 0; i < 32; ++i)
            expected.insert (i * 0.125); // a quarter of a beat at 120 bpm
        // Comparing multisets checks that every slice is used exactly once: a slice lost and
        // another doubled would still give 32 rows. Exact comparison works because multiples of
        // 0.125 are exact both in binary and in the score's decimals.
        EXPECT_EQ (sources, expected);
    }
    {
        std::vector<juce::String> lines;
        std::mt19937 shuffler (7);
        grovik::RandomSource reverser;
        grovik::buildPartialShuffleScore (lines, 32, 5.0f, tempo, shuffler, reverser, 30);
        const auto rows = numbersOf (lines);
        ASSERT_EQ (rows.size(), 32u);
        int backwards = 0;
        for (const auto& r : rows)
        {
            ASSERT_EQ (r.size(), 4u);
            // A negative fourth number marks a slice played backwards. Its source position is then
            // the slice's end, so it is above zero even for the first slice, which played forwards
            // would start at 0.
            if (r[3] < 0)
            {
                ++backwards;
                EXPECT_GT (r[2], 0.0); // starts from its slice's end
            }
        }
        // No seed is given to the reverser here, so the number of reversed slices is held between
        // wide bounds instead of being compared with one value.
        EXPECT_GT (backwards, 2);
        EXPECT_LT (backwards, 20);
    }
}

//==============================================================================
// The test loop: 16 s (32 beats at 120 bpm) of a 660 Hz tone in hits every half second for two
// seconds, then two seconds of silence (where echoes and reverbs show), decaying, louder on the
// left.
juce::AudioBuffer<float> makeLoop()
{
    juce::AudioBuffer<float> audio (2, 16 * 44100);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / 44100.0;
        const double cycle = std::fmod (t, 4.0);
        // The time since the latest hit began. At t = 4.7 the cycle time is 0.7, the latest hit
        // began at 0.5 and inHit is 0.2. The cap at 1.5 makes the fourth hit the last of each
        // cycle: at cycle time 3.0 inHit is 1.5, where the decay has left practically nothing.
        // Without the cap, hits would also fall in the two seconds meant to be silent.
        const double inHit = cycle - std::min (std::floor (cycle / 0.5) * 0.5, 1.5);
        // The sine runs on t, not on inHit. Half a second holds 330 whole periods of 660 Hz, so
        // every hit still begins at a zero crossing, without a click.
        const float v = (float) (0.5 * std::exp (-inHit * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * t));
        audio.setSample (0, i, v);
        audio.setSample (1, i, 0.8f * v);
    }
    return audio;
}

// An ExportRig with pad 0's render folder filled with a known source, so that processing jobs can
// run on it directly without an export first. The checks compare a job's output with `input`.
struct ProcessingRig
{
    ExportRig rig;
    juce::File folder;
    juce::AudioBuffer<float> input;

    explicit ProcessingRig (juce::AudioBuffer<float> source = makeLoop())
    {
        folder = rig.service->getBeatRenderFolder (0);
        use (std::move (source));
    }

    // Makes `source` the pad's first render and what it plays.
    void use (juce::AudioBuffer<float> source)
    {
        // The source is moved first, so both files are written from `input`. A reset goes back to
        // original.wav and a process job reads current.wav; the test of reset and undo overwrites
        // one to tell them apart.
        input = std::move (source);
        writeWavFile (folder.getChildFile ("original.wav"), input);
        writeWavFile (folder.getChildFile ("current.wav"), input);
    }

    // Runs a job and returns preview.wav (empty when it failed).
    bool run (int mode, int category, int choice, float amount, int lengthBeats, WavContent& out)
    {
        auto& service = rig.service->getProcessService();
        struct Ended : AudioExportProcessService::Listener
        {
            bool ended = false, ok = false;
            void onDidEndAudioProcessing (int, bool success) override { ended = true; ok = success; }
        } ended;
        // Registered before the job starts, so its end cannot be missed, and removed below before
        // `ended` goes out of scope, so the service never keeps a pointer to a dead listener.
        service.addListener (&ended);
        AudioExportProcessService::Job job;
        job.mode = mode;
        job.category = category;
        job.choice = choice;
        job.amount = amount;
        job.lengthBeats = lengthBeats;
        job.workFolder = folder;
        const bool started = service.start (job);
        runUntil ([&] { return ended.ended; });
        service.removeListener (&ended);
        // Success needs both an accepted start and a callback reporting success. If the wait runs
        // out, ok is still false and the run counts as failed.
        if (! started || ! ended.ok)
            return false;
        // Only a process job has a preview to read back. Reset and undo return true and leave
        // `out` as it was.
        return mode != AudioExportProcessService::processMode || readWav (folder.getChildFile ("preview.wav"), out);
    }
};

double rmsOfRange (const juce::AudioBuffer<float>& a, double from, double to)
{
    // Takes the start and the end in seconds at 44.1 kHz and pools both channels. A range reaching
    // past the end averages only the frames that exist.
    return rmsOf (a, (int) (from * 44100), (int) ((to - from) * 44100));
}

// Unlike rmsOfRange, the last argument is a length and not an end time, and the span must lie
// wholly inside the buffer.
double channelRms (const juce::AudioBuffer<float>& a, int channel, double from, double seconds)
{
    return a.getRMSLevel (channel, (int) (from * 44100), (int) (seconds * 44100));
}

// How much of the output is not the input, relative to the input, over the first `seconds`.
double differenceFrom (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, double seconds)
{
    // The result is 0 for identical audio and 1 for a silent output. Both buffers need two
    // channels and at least `seconds` of frames, and the input must not be silent over that span,
    // since its energy is the divisor.
    double diff = 0.0, ref = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < (int) (seconds * 44100); ++i)
        {
            const double d = (double) out.getSample (c, i) - in.getSample (c, i);
            diff += d * d;
            ref += (double) in.getSample (c, i) * in.getSample (c, i);
        }
    return std::sqrt (diff / ref);
}

// Zero crossings per second of the left channel over a span: twice the frequency of a tone.
double crossingsPerSecond (const juce::AudioBuffer<float>& a, double from, double to)
{
    // Zero counts as positive, so a sample of exactly 0 never adds a crossing of its own. The 660
    // Hz tone gives about 1320 per second, and an octave up doubles that.
    int count = 0;
    const int start = (int) (from * 44100), end = (int) (to * 44100);
    for (int i = start + 1; i < end; ++i)
        count += (a.getSample (0, i - 1) < 0.0f) != (a.getSample (0, i) < 0.0f) ? 1 : 0;
    return count / (to - from);
}

TEST (SampleProcessing, EveryOrchestraDoesWhatItsNameSays)
{
    ProcessingRig p;
    const auto& in = p.input;
    const double inRms = rmsOfRange (in, 0.0, 4.0);
    // Makes sure the gap after the fourth hit is empty in the input. The echo and reverb checks
    // ask for more than 0.002 there, four times this limit, so what they find must come from the
    // processor.
    ASSERT_LT (rmsOfRange (in, 2.05, 2.6), 0.0005);
    const auto fillsTheSilence = [] (const juce::AudioBuffer<float>& out) { EXPECT_GT (rmsOfRange (out, 2.05, 2.6), 0.002); };

    // `amount` means something different for each processor: decibels for the volume, semitones
    // for the pitch, a share for others. `beats` is the job's length and also fixes how long the
    // output must be.
    struct Case
    {
        const char* name;
        int category, choice;
        float amount;
        int beats;
        std::function<void (const juce::AudioBuffer<float>&)> check;
    };
    // The expected levels are the decibel amounts as gains: -6 dB is 10^(-6/20) = 0.501 and -1 dB
    // is 0.891.
    const std::vector<Case> cases {
        { "volume -6 dB", 5, 0, -6.0f, 8, [&] (const auto& out) { EXPECT_NEAR (rmsOfRange (out, 0, 4) / inRms, 0.501, 0.02); } },
        { "normalize to -1 dB", 5, 5, -1.0f, 8, [&] (const auto& out) { EXPECT_NEAR (out.getMagnitude (0, 0, out.getNumSamples()), 0.891f, 0.01f); } },
        { "reverse", 5, 2, 0.0f, 8, [&] (const auto& out)
          {
              // Eight beats are 4 s, or 176400 frames, so output frame i should match input frame
              // 176399 - i. A product sum near its maximum needs the same wave in the same phase,
              // which a level check could not show.
              double dot = 0.0;
              for (int i = 0; i < 176400; ++i)
                  dot += (double) out.getSample (0, i) * in.getSample (0, 176399 - i);
              // A perfect reversal scores about 1.22, not 1: the sum uses the left channel alone,
              // while inRms also pools the right one at 0.8 of it, and 1 / ((1 + 0.64) / 2) =
              // 1.22.
              EXPECT_GT (dot / (inRms * inRms * 176400), 0.9);
          } },
        { "fade in", 5, 3, 0.5f, 4, [&] (const auto& out)
          {
              // Four beats are 2 s with a hit at every half second. A hit's power falls as exp(-24
              // t), so the first window mostly weighs the fade's first few hundredths of a second,
              // where the gain is still near zero.
              EXPECT_LT (rmsOfRange (out, 0.0, 0.5), 0.2 * rmsOfRange (in, 0.0, 0.5));
              EXPECT_NEAR (rmsOfRange (out, 1.5, 2.0) / rmsOfRange (in, 1.5, 2.0), 1.0, 0.05);
          } },
        { "fade out", 5, 4, 0.5f, 4, [&] (const auto& out)
          {
              EXPECT_NEAR (rmsOfRange (out, 0.0, 0.5) / rmsOfRange (in, 0.0, 0.5), 1.0, 0.05);
              EXPECT_LT (rmsOfRange (out, 1.5, 2.0), 0.2 * rmsOfRange (in, 1.5, 2.0));
          } },
        { "pitch up an octave", 5, 1, 12.0f, 8, [&] (const auto& out)
          { EXPECT_NEAR (crossingsPerSecond (out, 0.2, 1.9) / crossingsPerSecond (in, 0.2, 1.9), 2.0, 0.2); } },
        { "bitcrush", 0, 7, 1.0f, 8, [&] (const auto& out)
          {
              // Counts the distinct 16-bit values in the first second. The untouched decaying tone
              // passes through far more than 20 of them, while a coarse quantizer leaves only a
              // few steps.
              std::set<int> levels;
              for (int i = 0; i < 44100; ++i)
                  levels.insert ((int) std::lround (out.getSample (0, i) * 32767.0f));
              EXPECT_LT (levels.size(), 20u);
          } },
        { "low-pass sweep", 0, 0, 1.0f, 4, [&] (const auto& out)
          {
              // The sweep runs over the job's 2 s. The 660 Hz tone passes almost untouched at the
              // first hit, and by the last one, at 1.5 s, the cutoff has fallen far enough to
              // remove most of it.
              EXPECT_GT (rmsOfRange (out, 0.0, 0.4), 0.7 * rmsOfRange (in, 0.0, 0.4));
              EXPECT_LT (rmsOfRange (out, 1.5, 2.0), 0.3 * rmsOfRange (in, 1.5, 2.0));
          } },
        { "high-pass sweep", 0, 1, 1.0f, 4, [&] (const auto& out)
          {
              // The opposite sweep: the cutoff starts below the tone and has climbed past it by
              // the last hit.
              EXPECT_GT (rmsOfRange (out, 0.0, 0.4), 0.7 * rmsOfRange (in, 0.0, 0.4));
              EXPECT_LT (rmsOfRange (out, 1.5, 2.0), 0.2 * rmsOfRange (in, 1.5, 2.0));
          } },
        { "auto-pan", 2, 2, 1.0f, 8, [&] (const auto& out)
          {
              // The left channel is the louder one at one time and the quieter at another.
              double lo = 1e9, hi = 0.0;
              // Sixteen windows of 50 ms, the last from 1.875 to 1.925 s, which keeps them all
              // inside the two seconds that hold hits.
              for (double t = 0.0; t < 1.9; t += 0.125)
              {
                  // The floor under the divisor keeps the ratio finite when the pan leaves the
                  // right channel silent.
                  const double ratio = channelRms (out, 0, t, 0.05) / std::max (1e-9, channelRms (out, 1, t, 0.05));
                  lo = std::min (lo, ratio);
                  hi = std::max (hi, ratio);
              }
              // The input's ratio is a constant 1 / 0.8 = 1.25, so without panning hi / lo would
              // be about 1. A factor of 4 needs real movement between the sides.
              EXPECT_GT (hi / lo, 4.0);
          } },
        { "filter wobble", 2, 3, 1.0f, 8, [&] (const auto& out) { EXPECT_LT (rmsOfRange (out, 0, 4), 0.8 * inRms); } },
        // Echoes and reverbs fill the silence after the last hit.
        { "reverb", 2, 0, 1.0f, 8, fillsTheSilence },
        { "hall reverb", 2, 4, 1.0f, 8, fillsTheSilence },
        { "delay", 2, 1, 1.0f, 8, fillsTheSilence },
        { "dark delay", 2, 5, 1.0f, 8, fillsTheSilence },
        { "thin delay", 2, 6, 1.0f, 8, fillsTheSilence },
        { "dark eighth delay", 2, 7, 1.0f, 8, fillsTheSilence },
        { "thin eighth delay", 2, 8, 1.0f, 8, fillsTheSilence },
        // The cutting processors keep the first half or quarter as it is and rearrange the rest.
        { "stutter", 0, 6, 0.0f, 16, [&] (const auto& out)
          {
              // Half of the 16 beats is 4 s; stopping at 3.9 s keeps the start of the repeats out
              // of the comparison.
              EXPECT_LT (differenceFrom (out, in, 3.9), 0.1);
              EXPECT_GT (rmsOfRange (out, 4.0, 8.0), 0.01); // the repeats of the second half's first hit
          } },
        { "slice shuffle", 0, 5, 4.0f, 8, [&] (const auto& out)
          { EXPECT_NEAR (rmsOfRange (out, 0, 4) / inRms, 1.0, 0.15); } },
        { "shuffle with reversed slices", 4, 4, 1.0f, 8, [&] (const auto& out)
          { EXPECT_GT (rmsOfRange (out, 0, 4), 0.5 * inRms); } },
        { "repeats", 0, 2, 4.0f, 8, [&] (const auto& out)
          {
              // Each beat replays its first 1/8 beat eight times.
              EXPECT_GT (rmsOfRange (out, 0.45, 0.5), 2.0 * rmsOfRange (in, 0.45, 0.5));
          } },
        { "build-up", 3, 0, 0.0f, 32, [&] (const auto& out)
          {
              EXPECT_NEAR (out.getNumSamples() / 44100.0, 16.0, 0.05);
              // The build-up's straight note has a gain of 0.85, which alone makes a difference of
              // 0.15. The limit is therefore wider than the 0.05 allowed for the roll.
              EXPECT_LT (differenceFrom (out, in, 7.9), 0.2); // the first 16 beats replay the source
          } },
        { "roll", 3, 1, 0.0f, 32, [&] (const auto& out)
          {
              EXPECT_LT (differenceFrom (out, in, 7.9), 0.05);
              // The loop's cycle is 4 s, so 12 to 14 s is a stretch with hits in the input and the
              // comparison is not made against silence.
              EXPECT_GT (rmsOfRange (out, 12.0, 14.0), 0.3 * rmsOfRange (in, 12.0, 14.0));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WavContent out;
        // The cases share one rig and none calls use() again, so they rely on a process job
        // leaving current.wav as it found it. The assertion also stops the test before a check
        // could read an empty buffer.
        ASSERT_TRUE (p.run (AudioExportProcessService::processMode, c.category, c.choice, c.amount, c.beats, out));
        ASSERT_EQ (out.bits, 16u);
        // A beat at 120 bpm is 22050 frames, so 8 beats should give 176400, with 64 frames of
        // slack either way.
        ASSERT_GE (out.audio.getNumSamples(), c.beats * 22050 - 64);
        ASSERT_LE (out.audio.getNumSamples(), c.beats * 22050 + 64);
        c.check (out.audio);
    }
}
} // namespace

namespace
{
TEST (SampleProcessing, ResetAndUndoRestoreTheWorkFilesAndAProcessorWithoutOrchestraFails)
{
    ProcessingRig p;
    // One second of a constant 0.25, against the 16 s loop in original.wav: the length alone then
    // tells which of the two a work file holds.
    juce::AudioBuffer<float> other (2, 44100);
    other.clear();
    for (int i = 0; i < 44100; ++i)
        other.setSample (0, i, 0.25f);
    ASSERT_TRUE (writeWavFile (p.folder.getChildFile ("current.wav"), other));

    WavContent unused;
    ASSERT_TRUE (p.run (AudioExportProcessService::resetMode, 0, 0, 0.0f, 8, unused));
    WavContent current, undo, scratch;
    ASSERT_TRUE (readWav (p.folder.getChildFile ("current.wav"), current));
    ASSERT_TRUE (readWav (p.folder.getChildFile ("undo.wav"), undo));
    ASSERT_TRUE (readWav (p.rig.service->getRenderRoot().getChildFile ("audioProcess.wav"), scratch));
    // After a reset, current.wav, undo.wav and the scratch file all have the original's length,
    // and none has the one second that current.wav held before.
    EXPECT_EQ (current.audio.getNumSamples(), p.input.getNumSamples());
    EXPECT_EQ (undo.audio.getNumSamples(), p.input.getNumSamples());
    EXPECT_EQ (scratch.audio.getNumSamples(), p.input.getNumSamples());
    EXPECT_EQ (scratch.bits, 16u);

    // undo.wav now differs from current.wav, so the undo that follows can only pass by bringing
    // this file back.
    ASSERT_TRUE (writeWavFile (p.folder.getChildFile ("undo.wav"), other));
    ASSERT_TRUE (p.run (AudioExportProcessService::undoMode, 0, 0, 0.0f, 8, unused));
    ASSERT_TRUE (readWav (p.folder.getChildFile ("current.wav"), current));
    EXPECT_EQ (current.audio.getNumSamples(), 44100);
    EXPECT_NEAR (current.audio.getSample (0, 100), 0.25f, 1e-3f);

    // Category 1 has no orchestra. This runs while current.wav is still there, so the missing
    // orchestra is the only reason to fail.
    EXPECT_FALSE (p.run (AudioExportProcessService::processMode, 1, 0, 0.0f, 8, unused));
    p.folder.getChildFile ("current.wav").deleteFile();
    // The volume processor has an orchestra and works in the test above, so here it is the deleted
    // input that makes the job fail.
    EXPECT_FALSE (p.run (AudioExportProcessService::processMode, 5, 0, 0.0f, 8, unused));
}
} // namespace

namespace
{
// A normal drum mix: 8 s of a kick on every beat and a noise hat on every eighth, peaking at
// -3.9 dBFS, as a mixdown a producer would process.
juce::AudioBuffer<float> makeDrumMix()
{
    juce::AudioBuffer<float> audio (2, 8 * 44100);
    // The fixed seed gives the same noise, and so the same peak and the same mix, on every run.
    juce::Random noise (7);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / 44100.0;
        const double inBeat = std::fmod (t, 0.5), inEighth = std::fmod (t, 0.25);
        // The kick's pitch drops from 110 Hz at the start of the beat towards 50 Hz as the inner
        // exponential dies away.
        const double kick = std::exp (-inBeat * 9.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 60.0 * std::exp (-inBeat * 30.0)) * inBeat);
        // Drawn once per frame and shared by both channels, so the hat is one sound, slightly
        // louder on the left, rather than two unrelated noises.
        const double hat = std::exp (-inEighth * 60.0) * (noise.nextDouble() * 2.0 - 1.0);
        audio.setSample (0, i, (float) (0.52 * kick + 0.12 * hat));
        audio.setSample (1, i, (float) (0.52 * kick + 0.1 * hat));
    }
    // Scales by the wanted peak over the present one, so the loudest sample of either channel
    // lands at about 0.638.
    audio.applyGain (juce::Decibels::decibelsToGain (-3.9f) / audio.getMagnitude (0, audio.getNumSamples()));
    return audio;
}

int samplesAtFullScale (const juce::AudioBuffer<float>& audio)
{
    int count = 0;
    // The limit lies one 16-bit step below the highest positive value, 32767 / 32768, so samples
    // clipped at either end are counted in spite of rounding.
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::abs (audio.getSample (c, i)) >= 32766.0f / 32768.0f ? 1 : 0;
    return count;
}

// The reverbs at their full amount leave headroom on a normal mix: nothing reaches full scale,
// and the wet tail still fills the silence after the mix.
TEST (SampleProcessing, ReverbsAtFullAmountStayBelowFullScaleOnANormalMix)
{
    ProcessingRig p (makeDrumMix());
    // The input has no sample at full scale, so one found in the output was made by the reverb.
    ASSERT_EQ (samplesAtFullScale (p.input), 0);
    for (const auto& [name, choice] : { std::pair<const char*, int> { "reverb", 0 }, { "hall reverb", 4 } })
    {
        SCOPED_TRACE (name);
        WavContent out;
        ASSERT_TRUE (p.run (AudioExportProcessService::processMode, 2, choice, 1.0f, 16, out));
        EXPECT_EQ (samplesAtFullScale (out.audio), 0);
        // Stricter than the count above: the peak must stay under about 0.944, not merely short of
        // clipping.
        EXPECT_LT (out.audio.getMagnitude (0, out.audio.getNumSamples()), juce::Decibels::decibelsToGain (-0.5f));
        EXPECT_GT (rmsOfRange (out.audio, 0.0, 8.0), 0.3 * rmsOfRange (p.input, 0.0, 8.0)) << "still a mix, not a whisper";
    }
}

// A factory preset's loudest pad (by RMS over its first two bars, among its sixteen), the mix a
// producer would process.
struct LoudestPresetPad
{
    // Looked up by its exact name among the factory presets, so a renamed preset fails the test
    // instead of being skipped.
    const char* preset;
    int pad; // 1..16
};

class PresetMixThroughEveryProcessor : public ::testing::TestWithParam<LoudestPresetPad>
{
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoudestPresetPad; without it, failures would show the parameter as raw bytes.
void PrintTo (const LoudestPresetPad& p, std::ostream* os)
{
    *os << p.preset << " pad " << p.pad;
}

// GoogleTest accepts only letters, digits and underscores in test names, so the rest is dropped:
// "Drum'n'Bass Song 1" becomes DrumnBassSong1. The pad is not part of the name, so a second entry
// for the same preset would clash with the first.
std::string presetPadTestName (const ::testing::TestParamInfo<LoudestPresetPad>& preset)
{
    std::string name;
    for (const char* c = preset.param.preset; *c != 0; ++c)
        if (std::isalnum ((unsigned char) *c))
            name += *c;
    return name;
}

// Reverbs build up over a dense loop, delays add echoes to the next hits, and filters and
// resynthesis lift a hit's peak: every processor at its full amount keeps a real mix under full
// scale. (The shuffles draw new slices on every run.)
TEST_P (PresetMixThroughEveryProcessor, StaysBelowFullScaleAtFullAmount)
{
    ProcessingRig p;
    auto& presets = p.rig.project().getPresetService();
    const int index = presets.getFactoryPresetNames().indexOf (GetParam().preset);
    ASSERT_GE (index, 0) << GetParam().preset;
    ASSERT_TRUE (presets.loadFactoryPreset (index));
    // The preset's samples must be in place before the export, or the mix would not be the one
    // this pad is listed for.
    ASSERT_TRUE (p.rig.processor->waitForSampleLoads (brindlex::test::defaultWaitMs));
    const int pad = GetParam().pad - 1;
    const auto bars = p.rig.project().getLoopBars (pad);
    // The end bar is inclusive, so this keeps at most two bars: a loop of bars 0 to 3 becomes 0 to
    // 1, and a one-bar loop stays as it is.
    p.rig.setLoop (pad, bars.first, std::min (bars.second, bars.first + 1));
    const auto done = p.rig.exportAndWait (pad, -1);
    ASSERT_EQ (done.kind, "finish") << done.text;
    WavContent mix;
    ASSERT_TRUE (readWav (juce::File (done.text), mix));
    const float mixPeak = mix.audio.getMagnitude (0, mix.audio.getNumSamples());
    // Guards the test's worth: a quiet mix would stay under full scale whatever the processors
    // did.
    ASSERT_GT (mixPeak, juce::Decibels::decibelsToGain (-6.0f)) << "a loud pad";
    // Replaces the synthetic loop the rig began with. The files go into pad 0's folder whichever
    // pad was exported, as that is where the rig's jobs work.
    p.use (mix.audio);

    float worst = 0.0f;
    juce::String worstName;
    for (const auto& [category, count] : processorChoiceCounts)
        for (int choice = 0; choice < count; ++choice)
        {
            const juce::String name = juce::String (category) + "/" + juce::String (choice) + " "
                                      + AudioExportProcessService::resourceNameFor (category, choice);
            SCOPED_TRACE (name);
            WavContent out;
            ASSERT_TRUE (p.run (AudioExportProcessService::processMode, category, choice, 1.0f, 8, out));
            EXPECT_EQ (samplesAtFullScale (out.audio), 0);
            // The peak only feeds the line printed at the end; the count above decides whether the
            // test passes. Normalize is left out of that line but is still held to the count.
            const float peak = out.audio.getMagnitude (0, out.audio.getNumSamples());
            if (peak > worst && ! (category == 5 && choice == 5)) // normalize's level is its target's
                worst = peak, worstName = name;
        }
    std::printf ("%s pad %d (peak %.2f dBFS): the loudest other than normalize %.2f dBFS (%s)\n", GetParam().preset,
                 GetParam().pad, juce::Decibels::gainToDecibels (mixPeak), juce::Decibels::gainToDecibels (worst),
                 worstName.toRawUTF8());
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets, PresetMixThroughEveryProcessor,
                          ::testing::Values (LoudestPresetPad { "Hip-Hop Beats", 13 }, LoudestPresetPad { "Techno Beats", 13 },
                                             LoudestPresetPad { "Drum'n'Bass Beats", 6 }, LoudestPresetPad { "Hip-Hop Song 1", 8 },
                                             LoudestPresetPad { "Hip-Hop Song 2", 8 }, LoudestPresetPad { "Hip-Hop Song 3", 6 },
                                             LoudestPresetPad { "Techno Song 1", 5 }, LoudestPresetPad { "Techno Song 2", 8 },
                                             LoudestPresetPad { "Techno Song 3", 8 }, LoudestPresetPad { "Drum'n'Bass Song 1", 5 },
                                             LoudestPresetPad { "Drum'n'Bass Song 2", 8 }, LoudestPresetPad { "Drum'n'Bass Song 3", 4 }),
                          presetPadTestName);

TEST (SampleProcessing, AnInputWithoutFramesIsRefusedAndLeavesNoPreview)
{
    ProcessingRig p;
    const juce::AudioBuffer<float> noFrames (2, 0);
    // A valid WAV file with a header and no audio, which is a different case from the missing file
    // tested above.
    ASSERT_TRUE (writeWavFile (p.folder.getChildFile ("current.wav"), noFrames));
    const auto preview = p.folder.getChildFile ("preview.wav");

    struct Case
    {
        const char* name;
        int category, choice;
    };
    // The roll and the rearranger used to make silence of it; the volume failed but left a file.
    for (const auto& c : { Case { "roll", 3, 1 }, Case { "rearranger", 0, 5 }, Case { "volume", 5, 0 } })
    {
        SCOPED_TRACE (c.name);
        // Written anew for each case, since the run before should have removed it. With an old
        // preview in place, the last check shows that a refused job clears it, so it cannot be
        // taken for the new result.
        ASSERT_TRUE (preview.replaceWithText ("the preview of an earlier run"));
        WavContent out;
        EXPECT_FALSE (p.run (AudioExportProcessService::processMode, c.category, c.choice, 0.0f, 8, out));
        EXPECT_FALSE (preview.exists());
    }
}
} // namespace
