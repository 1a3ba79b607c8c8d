// The factory sample generator, run as the installer runs it: into a samples folder (inside
// this test process's private folder). Checks the layout the sample scan
// expects, that every file reads as 44.1 kHz stereo through JUCE, and acoustic traits that
// tell a kick from a hat: where the energy sits, how long it rings, how the toms are tuned.

#include "model/TrackVocabulary.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <vector>

namespace
{
// The sample scan looks for one folder per track, named by the track's file-name form.
const auto trackFolders = grovik::makeTrackFileNames();

// Outcome of one generator run. The exit code stays -1 when the process did not start or did not
// finish in time, which matches none of the codes the tests expect (0, 1 and 2).
struct RunResult
{
    bool started = false;
    int exitCode = -1;
    juce::String output;
};

// Starts the generator, collects its output, then waits up to 60 seconds for it to exit. A failure
// to start or finish is returned in the result rather than asserted here.
RunResult runGenerator (const juce::StringArray& arguments)
{
    juce::StringArray command { BRINDLEX_SAMPLEGEN_PATH };
    command.addArray (arguments);
    juce::ChildProcess process;
    RunResult result;
    result.started = process.start (command);
    if (! result.started)
        return result;
    // Read before waiting: a child whose output pipe fills up would block and never exit if nobody
    // drained it.
    result.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (60000))
        result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

// One decoded file. A file that cannot be read keeps sample rate 0 and empty buffers, so tests
// check the rate before they measure anything.
struct Sound
{
    juce::File file;
    double sampleRate = 0;
    int channels = 0;
    int bits = 0;
    juce::AudioBuffer<float> audio;
    std::vector<double> mono; // mean of the two sides

    double seconds() const { return static_cast<double> (mono.size()) / sampleRate; }
};

Sound readSound (juce::AudioFormatManager& formats, const juce::File& file)
{
    Sound s;
    s.file = file;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return s;
    s.sampleRate = reader->sampleRate;
    s.channels = static_cast<int> (reader->numChannels);
    s.bits = static_cast<int> (reader->bitsPerSample);
    const int frames = static_cast<int> (reader->lengthInSamples);
    s.audio.setSize (s.channels, frames);
    reader->read (&s.audio, 0, frames, 0, true, true);
    s.mono.resize (static_cast<std::size_t> (frames));
    for (int i = 0; i < frames; ++i)
    {
        double sum = 0;
        for (int c = 0; c < s.channels; ++c)
            sum += s.audio.getSample (c, i);
        // Left 0.5 and right -0.1 give 0.2. Dividing by at least 1 avoids a division by zero for a
        // reader with no channels.
        s.mono[static_cast<std::size_t> (i)] = sum / std::max (1, s.channels);
    }
    return s;
}

// ---- Analysis ------------------------------------------------------------------------------

void fft (std::vector<std::complex<double>>& a)
{
    // In-place radix-2 transform. The size must be a power of two, as the halving and doubling
    // below assume; the callers use 2048 and 16384.
    const std::size_t n = a.size();
    // Puts the samples in bit-reversed order. For n = 8, j runs 4, 2, 6, 1, 5, 3, 7 while i runs 1
    // to 7. Swapping only when i < j exchanges 1 with 4 and 3 with 6 once; otherwise each pair
    // would be swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    // Merges neighbouring transforms of length len / 2 into one of length len. Each pass relies on
    // the finished results of the one before.
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi / static_cast<double> (len);
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Power spectrum summed over Hann-windowed frames between `from` and `to` seconds; loud frames
// weigh most, as they do for the ear.
std::vector<double> powerSpectrum (const Sound& s, std::size_t size, double from = 0.0, double to = 1e9)
{
    std::vector<double> power (size / 2 + 1, 0.0);
    const auto first = static_cast<std::size_t> (from * s.sampleRate);
    const auto last = std::min (s.mono.size(), static_cast<std::size_t> (to * s.sampleRate));
    std::vector<std::complex<double>> frame (size);
    // Frames advance by half their size, so a sample where one window fades to zero lies near the
    // middle of a neighbouring frame, except at the very start.
    for (std::size_t start = first; start < last; start += size / 2)
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * static_cast<double> (i) / static_cast<double> (size));
            // Past the end the frame is filled with zeros, so a range shorter than one frame is
            // still measured.
            frame[i] = start + i < last ? s.mono[start + i] * window : 0.0;
        }
        fft (frame);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm (frame[k]);
    }
    return power;
}

double binHz (const Sound& s, std::size_t bin, std::size_t size) { return static_cast<double> (bin) * s.sampleRate / static_cast<double> (size); }

// Mean frequency weighted by power: equal power at 100 and 300 Hz gives 200 Hz. Silence gives 0,
// which is under each minimum in the expectation table and so fails there.
double spectralCentroid (const Sound& s)
{
    constexpr std::size_t size = 2048;
    const auto power = powerSpectrum (s, size);
    double weighted = 0, total = 0;
    // Bin 0 is the constant offset. It would add nothing to the weighted sum but raise the total,
    // pulling the result down.
    for (std::size_t k = 1; k < power.size(); ++k)
    {
        weighted += binHz (s, k, size) * power[k];
        total += power[k];
    }
    return total > 0 ? weighted / total : 0.0;
}

// The strongest frequency between `low` and `high` hertz once the attack is over.
double dominantFrequency (const Sound& s, double low, double high, double from, double to)
{
    // Close pitches need the long frame: a whole tone above 60 Hz is only about 7 Hz away. At 44.1
    // kHz these bins are about 2.7 Hz apart, those of a 2048 frame about 21.5 Hz.
    constexpr std::size_t size = 16384;
    const auto power = powerSpectrum (s, size, from, to);
    // 0 also stands for nothing found yet, which works because the search starts at bin 1. When no
    // bin lies between the limits the result is 0 Hz. On a tie the lower frequency stays.
    std::size_t best = 0;
    for (std::size_t k = 1; k < power.size(); ++k)
    {
        const double hz = binHz (s, k, size);
        if (hz >= low && hz <= high && (best == 0 || power[k] > power[best]))
            best = k;
    }
    return binHz (s, best, size);
}

// Seconds from the start until the 5 ms loudness last stands within `belowPeakDb` of its peak.
double ringTime (const Sound& s, double belowPeakDb)
{
    // 0.005 x 44100 = 220.5 is cut to 220 samples. A remainder shorter than a block at the end of
    // the sound is left out.
    const auto block = static_cast<std::size_t> (0.005 * s.sampleRate);
    std::vector<double> levels;
    for (std::size_t start = 0; start + block <= s.mono.size(); start += block)
    {
        double sum = 0;
        for (std::size_t i = start; i < start + block; ++i)
            sum += s.mono[i] * s.mono[i];
        levels.push_back (std::sqrt (sum / static_cast<double> (block)));
    }
    if (levels.empty())
        return 0.0;
    // The limit is relative to the loudest block, so the result does not depend on the file's
    // level. For 30 dB it is the peak times about 0.0316.
    const double threshold = *std::max_element (levels.begin(), levels.end()) * std::pow (10.0, -belowPeakDb / 20.0);
    // The search runs to the end and keeps the last loud block, so a gap between bursts does not
    // cut the time short. With last = 9 the result is 10 x 220 / 44100, about 0.05 seconds.
    std::size_t last = 0;
    for (std::size_t b = 0; b < levels.size(); ++b)
        if (levels[b] >= threshold)
            last = b;
    return static_cast<double> ((last + 1) * block) / s.sampleRate;
}

double rms (const float* data, int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double> (data[i]) * data[i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

// 0.5 gives about -6 dB. The floor keeps silence at -240 dB, since the logarithm of 0 would be
// minus infinity.
double decibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-12)); }

// ---- Fixture -------------------------------------------------------------------------------

class SampleGenerator : public ::testing::Test
{
protected:
    // Runs the generator once before the first test of the suite. The tests share its folder and
    // result, so a test that changes files under root affects the ones that run after it.
    static void SetUpTestSuite()
    {
        // A folder of the suite's own: the shared "Samples" folder belongs to the processor tests,
        // which install the factory samples there once per process.
        root = new juce::File (juce::File (brindlex::test::privateRoot()).getChildFile ("GeneratedSamples"));
        firstRun = new RunResult (runGenerator ({ root->getFullPathName() }));
    }

    static void TearDownTestSuite()
    {
        root->deleteRecursively();
        delete firstRun;
        delete root;
        firstRun = nullptr;
        root = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a failed run is
        // reported with the generator's output instead of as many missing files.
        ASSERT_TRUE (firstRun->started) << BRINDLEX_SAMPLEGEN_PATH;
        ASSERT_EQ (firstRun->exitCode, 0) << firstRun->output;
        formats.registerBasicFormats();
    }

    // Every generated sound of a track, in the order the sample scan offers them.
    std::vector<Sound> soundsOf (const std::string& folder)
    {
        auto files = root->getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*.wav");
        // Directory listings come in no promised order. Sorting by name lines up the numbered
        // files of different folders, which the hat and tom tests rely on when they pair sounds by
        // index.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
        });
        std::vector<Sound> sounds;
        for (const auto& f : files)
            sounds.push_back (readSound (formats, f));
        return sounds;
    }

    // Maps each file's path below root to its bytes, through all subfolders. Comparing two
    // snapshots therefore shows files that were added, removed, renamed or changed.
    std::map<juce::String, juce::MemoryBlock> snapshotContents()
    {
        std::map<juce::String, juce::MemoryBlock> contents;
        for (const auto& f : root->findChildFiles (juce::File::findFiles, true, "*"))
        {
            juce::MemoryBlock block;
            f.loadFileAsData (block);
            contents[f.getRelativePathFrom (*root)] = block;
        }
        return contents;
    }

    inline static juce::File* root = nullptr;
    inline static RunResult* firstRun = nullptr;
    juce::AudioFormatManager formats;
};

TEST_F (SampleGenerator, FillsOneFolderPerTrackWithItsOwnNamedWavFiles)
{
    auto folders = root->findChildFiles (juce::File::findDirectories, false);
    juce::StringArray folderNames;
    for (const auto& f : folders)
        folderNames.add (f.getFileName());
    folderNames.sort (false);
    juce::StringArray expected;
    for (const auto& folder : trackFolders)
        expected.add (folder);
    expected.sort (false);
    EXPECT_EQ (folderNames, expected);
    EXPECT_TRUE (root->findChildFiles (juce::File::findFiles, false).isEmpty());

    for (const auto& folder : trackFolders)
    {
        SCOPED_TRACE (folder);
        const auto entries = root->getChildFile (folder).findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*");
        // The listing above leaves hidden entries out, so names starting with a dot are looked up
        // separately.
        const auto hidden = root->getChildFile (folder).findChildFiles (juce::File::findFilesAndDirectories, false, ".*");
        EXPECT_TRUE (hidden.isEmpty()) << "left-over partial files";
        EXPECT_GE (entries.size(), 4) << "several variations per track";
        juce::StringArray characters;
        for (const auto& f : entries)
        {
            const auto name = f.getFileName();
            SCOPED_TRACE (name);
            EXPECT_TRUE (f.existsAsFile());
            EXPECT_TRUE (name.endsWith (".wav"));
            // "<FORM>_<NN>_<Character>.wav": the track's file-name form, then a two-digit number.
            const auto rest = name.fromFirstOccurrenceOf (juce::String (folder) + "_", false, false);
            EXPECT_TRUE (name.startsWith (juce::String (folder) + "_"));
            // For HAT_01_Classic.wav the rest is 01_Classic.wav: two digits, an underscore at
            // index 2, then the character from index 3 up to the last dot. Without the prefix the
            // rest is empty and the underscore check fails too.
            EXPECT_TRUE (rest.substring (0, 2).containsOnly ("0123456789") && rest[2] == '_');
            characters.add (rest.substring (3).upToLastOccurrenceOf (".", false, false));
        }
        // Every variation has a character of its own.
        auto distinct = characters;
        distinct.removeDuplicates (true);
        EXPECT_EQ (distinct.size(), characters.size());
    }
}

TEST_F (SampleGenerator, EveryFileIsCleanStereo44kAudioNormalisedBelowFullScale)
{
    for (const auto& folder : trackFolders)
    {
        const auto sounds = soundsOf (folder);
        EXPECT_FALSE (sounds.empty()) << folder;
        for (const auto& s : sounds)
        {
            SCOPED_TRACE (s.file.getFileName());
            ASSERT_EQ (s.sampleRate, 44100.0) << "unreadable or at the wrong rate";
            // Stereo at 44.1 kHz is what the engine loads without converting.
            EXPECT_EQ (s.channels, 2);
            EXPECT_GE (s.bits, 16);
            ASSERT_GT (s.audio.getNumSamples(), 0);

            double peak = 0;
            for (int c = 0; c < s.channels; ++c)
            {
                const float* data = s.audio.getReadPointer (c);
                const int n = s.audio.getNumSamples();
                double sum = 0;
                for (int i = 0; i < n; ++i)
                {
                    // Checked before the peak is updated: std::max keeps the old peak when the new
                    // value is NaN, so the peak check alone would miss it.
                    ASSERT_TRUE (std::isfinite (data[i]));
                    peak = std::max (peak, static_cast<double> (std::abs (data[i])));
                    sum += data[i];
                }
                EXPECT_LT (std::abs (sum / n), 0.002) << "DC offset on channel " << c;
                EXPECT_LT (std::abs (data[0]), 0.01) << "click at the start";
                // 88 samples at 44.1 kHz. Their RMS has to stay below -60 dB, which is 0.001 of
                // full scale.
                const int tail = static_cast<int> (0.002 * s.sampleRate);
                EXPECT_LT (decibels (rms (data + n - tail, tail)), -60.0) << "click at the end";
                EXPECT_GT (decibels (rms (data, n)), -40.0) << "nearly silent";
            }
            // Normalised to about -1 dBFS and never over full scale.
            EXPECT_LE (peak, 1.0);
            // Allows peaks from about 0.861 to 0.923; -1 dB itself is about 0.891.
            EXPECT_NEAR (decibels (peak), -1.0, 0.3);
        }
    }
}

// Measures each file of a track against wide limits for brightness, length and ring. The loop
// follows the table, so a track without a row is not measured here.
TEST_F (SampleGenerator, EachTrackSoundsInItsInstrumentsRange)
{
    struct Expectation
    {
        const char* folder;
        double minCentroidHz, maxCentroidHz; // where the energy sits
        double minSeconds, maxSeconds;       // file length
        double minRing, maxRing;             // seconds until 30 dB below the peak
    };
    const Expectation table[] = {
        { "KICK", 30, 200, 0.3, 1.6, 0.1, 1.2 },
        { "RIM", 500, 4000, 0.05, 0.5, 0.005, 0.15 },
        { "SNARE", 800, 6000, 0.2, 1.5, 0.05, 0.6 },
        { "CLAP", 700, 5000, 0.2, 2.0, 0.05, 1.0 },
        { "HAT", 5000, 14000, 0.05, 0.5, 0.01, 0.2 },
        { "O_HAT", 5000, 14000, 0.3, 2.0, 0.15, 1.5 },
        { "L_TOM", 50, 400, 0.4, 2.5, 0.15, 1.5 },
        { "M_TOM", 60, 500, 0.4, 2.5, 0.15, 1.5 },
        { "H_TOM", 80, 600, 0.3, 2.5, 0.1, 1.5 },
        { "RIDE", 2500, 12000, 1.5, 5.0, 0.8, 4.0 },
        { "CRASH", 2500, 12000, 1.2, 4.0, 0.6, 4.0 },
        { "CABASA", 3500, 14000, 0.05, 0.6, 0.01, 0.3 },
    };

    for (const auto& e : table)
    {
        const auto sounds = soundsOf (e.folder);
        EXPECT_FALSE (sounds.empty()) << e.folder;
        for (const auto& s : sounds)
        {
            SCOPED_TRACE (s.file.getFileName());
            ASSERT_EQ (s.sampleRate, 44100.0);
            const double centroid = spectralCentroid (s);
            EXPECT_GE (centroid, e.minCentroidHz);
            EXPECT_LE (centroid, e.maxCentroidHz);
            EXPECT_GE (s.seconds(), e.minSeconds);
            EXPECT_LE (s.seconds(), e.maxSeconds);
            const double ring = ringTime (s, 30.0);
            EXPECT_GE (ring, e.minRing);
            EXPECT_LE (ring, e.maxRing);
        }
    }

    // A kick's body sits in the sub-bass once its pitch has fallen.
    for (const auto& s : soundsOf ("KICK"))
    {
        SCOPED_TRACE (s.file.getFileName());
        // The search is wider than the accepted 35 to 90 Hz, so a body at, say, 150 Hz is found
        // and rejected instead of hidden. Starting at 0.05 seconds skips the attack.
        const double body = dominantFrequency (s, 20, 1000, 0.05, 0.4);
        EXPECT_GE (body, 35.0);
        EXPECT_LE (body, 90.0);
    }
}

// Compares closed and open hats pair by pair, then each crash with the longest open hat. For a
// closed hat ringing 0.05 seconds, its open partner must ring longer than 0.1.
TEST_F (SampleGenerator, OpenHatsRingLongerThanClosedHatsAndCrashesLongerStill)
{
    const auto closed = soundsOf ("HAT");
    const auto open = soundsOf ("O_HAT");
    const auto crashes = soundsOf ("CRASH");
    ASSERT_FALSE (closed.empty());
    ASSERT_FALSE (crashes.empty());
    // Equal sizes keep open[i] in range in the loop and, with closed not empty, ensure that open
    // has sounds as well.
    ASSERT_EQ (closed.size(), open.size()) << "closed and open hats come in matching colours";
    double longestOpen = 0;
    for (std::size_t i = 0; i < closed.size(); ++i)
    {
        SCOPED_TRACE (open[i].file.getFileName());
        EXPECT_GT (ringTime (open[i], 30.0), 2.0 * ringTime (closed[i], 30.0));
        longestOpen = std::max (longestOpen, ringTime (open[i], 30.0));
    }
    for (const auto& c : crashes)
    {
        SCOPED_TRACE (c.file.getFileName());
        // A crash may fall a little short of the longest open hat: if that rings 1.0 second, more
        // than 0.8 is enough.
        EXPECT_GT (ringTime (c, 30.0), longestOpen * 0.8);
    }
}

TEST_F (SampleGenerator, TomsAreTunedLowMidHigh)
{
    const auto low = soundsOf ("L_TOM");
    const auto mid = soundsOf ("M_TOM");
    const auto high = soundsOf ("H_TOM");
    ASSERT_FALSE (low.empty());
    ASSERT_EQ (low.size(), mid.size());
    ASSERT_EQ (low.size(), high.size());
    for (std::size_t i = 0; i < low.size(); ++i)
    {
        SCOPED_TRACE (low[i].file.getFileName());
        const double l = dominantFrequency (low[i], 40, 500, 0.06, 0.4);
        const double m = dominantFrequency (mid[i], 40, 500, 0.06, 0.4);
        const double h = dominantFrequency (high[i], 40, 500, 0.06, 0.4);
        // Each step up is at least a whole tone and no more than an octave.
        EXPECT_GT (m, l * 1.12);
        // With a low tom at 100 Hz the mid tom must lie between 112 and 200 Hz. A whole tone is a
        // factor of about 1.122, just over the 1.12 used.
        EXPECT_LT (m, l * 2.0);
        EXPECT_GT (h, m * 1.12);
        EXPECT_LT (h, m * 2.0);
    }
}

TEST_F (SampleGenerator, RunningAgainRestoresOnlyItsOwnFilesAndKeepsTheUsers)
{
    // A user's own samples beside the factory ones, and a damaged factory file.
    const auto userSample = root->getChildFile ("KICK").getChildFile ("My kick.wav");
    const auto userNotes = root->getChildFile ("SNARE").getChildFile ("notes.txt");
    // Both files stay in the shared folder after this test. The tests that list or decode the KICK
    // and SNARE folders expect factory files only, so they have to run earlier, as they do in
    // declaration order.
    ASSERT_TRUE (userSample.replaceWithText ("not really audio"));
    ASSERT_TRUE (userNotes.replaceWithText ("tune down a little"));

    // Taken after the user's files are added and before the damage, so it holds the state the
    // second run has to bring back.
    const auto before = snapshotContents();
    const auto damaged = root->getChildFile ("HAT").getChildFile ("HAT_01_Classic.wav");
    ASSERT_TRUE (damaged.existsAsFile());
    // Equal bytes cannot show whether a file was written again with the same content; the
    // modification time can.
    const auto undamagedTime = root->getChildFile ("KICK").getChildFile ("KICK_01_Punch.wav").getLastModificationTime();
    ASSERT_TRUE (damaged.replaceWithText ("broken"));

    const auto again = runGenerator ({ root->getFullPathName() });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    EXPECT_TRUE (again.output.contains ("1 written")) << again.output;

    // Same bytes everywhere: the damaged file is made again exactly, the rest never rewritten.
    EXPECT_EQ (snapshotContents(), before);
    EXPECT_EQ (root->getChildFile ("KICK").getChildFile ("KICK_01_Punch.wav").getLastModificationTime(), undamagedTime);
    EXPECT_EQ (userSample.loadFileAsString(), "not really audio");
    EXPECT_EQ (userNotes.loadFileAsString(), "tune down a little");
}

// Pins the exit codes: 2 for a wrong number of arguments, 1 when the output folder or one of its
// track folders cannot be used. It works on paths of its own and leaves root alone.
TEST_F (SampleGenerator, RefusesAMissingOrBlockedOutputFolder)
{
    EXPECT_EQ (runGenerator ({}).exitCode, 2);
    EXPECT_EQ (runGenerator ({ "one", "two" }).exitCode, 2);

    const auto blocker = juce::File (brindlex::test::privateRoot()).getChildFile ("a file, not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("keep me"));
    const auto onFile = runGenerator ({ blocker.getFullPathName() });
    EXPECT_EQ (onFile.exitCode, 1) << onFile.output;
    EXPECT_EQ (blocker.loadFileAsString(), "keep me");

    // A track folder name taken by a file: that track fails, the file stays, the rest is written.
    const auto other = juce::File (brindlex::test::privateRoot()).getChildFile ("OtherSamples");
    ASSERT_TRUE (other.createDirectory());
    ASSERT_TRUE (other.getChildFile ("CLAP").replaceWithText ("in the way"));
    const auto blockedTrack = runGenerator ({ other.getFullPathName() });
    EXPECT_EQ (blockedTrack.exitCode, 1) << blockedTrack.output;
    EXPECT_EQ (other.getChildFile ("CLAP").loadFileAsString(), "in the way");
    // Two other tracks are checked to show that the blocked CLAP folder did not stop the run.
    EXPECT_TRUE (other.getChildFile ("KICK").getChildFile ("KICK_01_Punch.wav").existsAsFile());
    EXPECT_TRUE (other.getChildFile ("CABASA").isDirectory());
    other.deleteRecursively();
    blocker.deleteFile();
}
} // namespace
