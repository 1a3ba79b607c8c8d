// A project whose twelve tracks each play a custom sample, restored and prepared as a host does
// when it opens the project (48 kHz, blocks of 128): prints the time the restore and
// prepareToPlay took (wall clock, and the processing time of all the process's threads, which a
// loaded machine does not stretch), the process's resident memory before, its peak during the two and its
// resident memory after, and the length of the table each track got. The sample is one of:
//   true     a tenth of a second of a stereo hit at 44.1 kHz written as FLAC (3 kB), true header;
//   lying    the same with a header that claims half a minute at 384 kHz (the most a sample may have);
//   day      24 hours of stereo silence at 44.1 kHz as FLAC (1 MB: blocks of 65,535 frames, each
//            channel one constant), its header giving its true length;
//   day-pipe the same bytes with a header that gives no length (0, as a FLAC written to a pipe has).
// Run it once per kind, each in a fresh process, since the peak is the process's own.
//
// With "opens" it instead opens FLAC files of silence whose header gives no length, and the same
// with their true length, through the check every reader of a sample makes (the loader, the
// sound-folder scan, the import and the waveform), three times each, and prints each time: two
// hours (85 kB) and 24 hours (1 MB).
//
// With "chains" it writes Ogg Vorbis files of a one-second stereo stream (7 kB) chained 1, 2,000,
// 8,000 and 30,000 times (each copy its own stream, as files joined end to end make), then for
// each, in a child process of its own: opens it once through the check, and restores and prepares
// a project one of whose tracks names it (the other tracks play nothing). It prints the time, the resident
// memory before and the peak during each, and how the child ended: a child that dies (a reader
// that walks tens of thousands of streams runs out of stack) or runs past its time limit is
// reported as such, with the peak memory the system measured for it.
//
// With "tails" it does the same for Ogg Vorbis files of one intact stream with something after
// it, against the stream alone: a megabyte and four of page headers that are not pages, zeros up
// to the largest Ogg file allowed, and a tag that holds "OggS_format" 16 times; then a stream
// with a 60 MB tag, alone and with a chain of 30,000 streams appended to it while it is restored
// and prepared (0 to 1,000 ms after the restore began).
//
// With "large" it writes three files of 29.9 s of 8 channels at 96 kHz (24-bit WAV, 32-bit float
// WAV, 24-bit AIFF: 230 MB in all), opens each through the check and reads all its frames (as
// the sample loader does, its first two channels), and prints the time each took; under callgrind
// (valgrind --tool=callgrind --collect-atstart=no ...) only those opens and reads are counted.
// Outside valgrind it then restores and prepares a project whose twelve tracks play the three
// files in turn.
//
// usage: brindlex_bench_CustomSampleBenchmark [true|lying|day|day-pipe|opens|chains|tails|large]

#include "engine/GrovikAudioProcessor.h"
#include "model/SampleFileCheck.h"
#include "WavFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
 #define BRINDLEX_TOGGLE_COUNTED() CALLGRIND_TOGGLE_COLLECT
 #define BRINDLEX_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
 #define BRINDLEX_TOGGLE_COUNTED() do {} while (false)
 #define BRINDLEX_UNDER_VALGRIND() false
#endif

namespace
{
using Clock = std::chrono::steady_clock;

double millisSince (Clock::time_point from)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - from).count();
}

// Processing time of all the process's threads so far, in milliseconds.
double processCpuMillis()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double statusMegabytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const auto prefix = std::string (key) + ":";
    while (std::getline (status, line))
        if (line.rfind (prefix, 0) == 0)
            return std::atof (line.c_str() + prefix.size()) / 1024.0;
    return 0.0;
}

// Starts the peak over from the memory resident now.
bool resetPeak()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
    return clear.good();
}

constexpr juce::uint64 oneDay = (juce::uint64) 24 * 3600 * 44100;

juce::File writeSample (const juce::File& folder, const std::string& kind)
{
    const auto file = folder.getChildFile (juce::String (kind) + ".flac");
    if (kind == "day" || kind == "day-pipe")
        return brindlex::test::writeSilentFlacFile (file, 44100, 2, oneDay, kind == "day") ? file : juce::File();

    const bool lying = kind == "lying";
    juce::AudioBuffer<float> hit (2, 4410);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hit.getNumSamples(); ++i)
            hit.setSample (c, i, (float) (0.7 * std::exp (-30.0 * i / 44100.0) * std::sin (0.03 * (c + 1) * i)));
    const bool written = brindlex::test::writeFlacFile (file, hit);
    const bool claimed = ! lying || brindlex::test::claimInFlacHeader (file, 384000, 30 * 384000);
    return written && claimed ? file : juce::File();
}

int opens (const juce::File& folder)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    struct Case
    {
        const char* name;
        juce::uint64 frames;
    };
    for (const auto& c : { Case { "2 h", (juce::uint64) 2 * 3600 * 44100 }, Case { "24 h", oneDay } })
        for (const bool declared : { false, true })
        {
            const auto file = folder.getChildFile (juce::String (c.name).removeCharacters (" ") + (declared ? "-true" : "-pipe") + ".flac");
            if (! brindlex::test::writeSilentFlacFile (file, 44100, 2, c.frames, declared))
            {
                std::fprintf (stderr, "the sample could not be written\n");
                return 1;
            }
            std::printf ("FLAC, %s of stereo silence (%lld bytes), header giving %s: one open took", c.name,
                         (long long) file.getSize(), declared ? "its true length" : "no length");
            for (int round = 0; round < 3; ++round)
            {
                const auto start = Clock::now();
                const auto checked = grovik::samples::openSample (formats, file);
                const double ms = millisSince (start);
                std::printf (" %.1f ms%s", ms, round == 0 ? (checked ? " (accepted)" : (" (refused: " + checked.problem.toStdString() + ")").c_str()) : "");
                std::fflush (stdout);
            }
            std::printf ("\n");
        }
    return 0;
}

// Restores and prepares a project whose first `tracks` tracks play `samples` in turn, and prints
// what it took.
int restoreAndPrepare (const std::vector<juce::File>& samples, int tracks, const std::string& label,
                       const std::function<void()>& onRestore = {})
{
    // The project, as the host saved it.
    juce::MemoryBlock state;
    {
        grovik::GrovikAudioProcessor author;
        for (int t = 0; t < tracks; ++t)
            author.setTrackCustomSample (t, samples[(size_t) t % samples.size()].getFullPathName());
        author.getStateInformation (state);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const double before = statusMegabytes ("VmRSS");
    const bool peakReset = resetPeak();

    const auto cpuStart = processCpuMillis();
    const auto restoreStart = Clock::now();
    if (onRestore)
        onRestore();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    const double restoreMs = millisSince (restoreStart);
    const auto prepareStart = Clock::now();
    processor->prepareToPlay (48000.0, 128);
    const double prepareMs = millisSince (prepareStart);
    const double cpuMs = processCpuMillis() - cpuStart;
    const double peak = statusMegabytes ("VmHWM");
    const double after = statusMegabytes ("VmRSS");

    const auto& engine = processor->getLiveEngine();
    auto& store = processor->getSampleStore();
    int shortest = -1, longest = -1;
    for (int t = 0; t < grovik::numTracks; ++t)
    {
        const int frames = engine.sampleFrames[(size_t) t][(size_t) store.currentSlot[(size_t) t].load()].load();
        shortest = shortest < 0 ? frames : std::min (shortest, frames);
        longest = std::max (longest, frames);
    }

    juce::int64 bytes = 0;
    for (const auto& sample : samples)
        bytes += sample.getSize();
    std::printf ("%s (%lld bytes), %s: restore %.0f ms, prepareToPlay %.0f ms (processing time of "
                 "both, all threads: %.0f ms)\n",
                 label.c_str(), (long long) bytes, tracks == grovik::numTracks ? "twelve tracks" : "one track", restoreMs,
                 prepareMs, cpuMs);
    std::printf ("  resident %.1f MB before, peak %.1f MB during restore and prepare%s, %.1f MB after\n", before, peak,
                 peakReset ? "" : " (peak since the process started: it could not be reset)", after);
    std::printf ("  tables: %d to %d frames per track\n", shortest, longest);
    processor->releaseResources();
    return 0;
}

int run (const std::string& kind, const juce::File& folder)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto sample = writeSample (folder, kind);
    if (sample == juce::File())
    {
        std::fprintf (stderr, "the sample could not be written\n");
        return 1;
    }
    return restoreAndPrepare ({ sample }, grovik::numTracks, "FLAC, " + kind);
}

//==============================================================================
// One open of `file` through the check, in this process (a child of "chains").
int openOnce (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const double before = statusMegabytes ("VmRSS");
    const bool peakReset = resetPeak();
    const auto start = Clock::now();
    const auto checked = grovik::samples::openSample (formats, file);
    const double ms = millisSince (start);
    std::printf ("  one open: %.0f ms, resident %.1f MB before, peak %.1f MB during%s; %s\n", ms, before, statusMegabytes ("VmHWM"),
                 peakReset ? "" : " (since the process started)",
                 checked ? ("accepted, " + std::to_string (checked.frames) + " frames").c_str()
                         : ("refused: " + checked.problem.toStdString()).c_str());
    return 0;
}

int stateOnce (const juce::File& file)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return restoreAndPrepare ({ file }, 1, "  host state");
}

// As stateOnce, while another thread appends `addition` to the file `delayMs` after the restore
// began (the file is put back as it was afterwards).
int stateWhileGrowing (const juce::File& file, const juce::File& addition, int delayMs)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto size = file.getSize();
    std::atomic<bool> restoring { false };
    std::thread grow ([&]
    {
        while (! restoring.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        juce::FileOutputStream out (file);
        juce::FileInputStream in (addition);
        out.writeFromInputStream (in, -1);
        std::printf ("  (appended %lld bytes %d ms into the restore)\n", (long long) addition.getSize(), delayMs);
    });
    const int result = restoreAndPrepare ({ file }, 1, "  host state", [&] { restoring = true; });
    grow.join();
    return result + (truncate (file.getFullPathName().toRawUTF8(), size) == 0 ? 0 : 1);
}

// Runs this program again with `args` and waits for it, at most `limitSeconds`; prints how it
// ended, its time and the peak resident memory the system measured for it.
void inChild (const std::vector<std::string>& args, double limitSeconds)
{
    std::fflush (stdout);
    std::vector<char*> argv;
    std::string self (4096, '\0');
    const auto length = readlink ("/proc/self/exe", self.data(), self.size() - 1);
    self.resize (length > 0 ? (size_t) length : 0);
    argv.push_back (self.data());
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    pid_t child = 0;
    const auto start = Clock::now();
    if (posix_spawn (&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    {
        std::printf ("  (the child could not be started)\n");
        return;
    }
    int status = 0;
    rusage usage {};
    bool killed = false;
    while (wait4 (child, &status, WNOHANG, &usage) == 0)
    {
        if (millisSince (start) > limitSeconds * 1000.0 && ! killed)
        {
            kill (child, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    const double seconds = millisSince (start) / 1000.0;
    const double peak = (double) usage.ru_maxrss / 1024.0;
    if (killed)
        std::printf ("  child stopped after the limit of %.0f s, peak %.0f MB\n", limitSeconds, peak);
    else if (WIFSIGNALED (status))
        std::printf ("  child DIED of signal %d (%s) after %.1f s, peak %.0f MB\n", WTERMSIG (status), strsignal (WTERMSIG (status)),
                     seconds, peak);
    else
        std::printf ("  child ended with %d after %.1f s, peak %.0f MB\n", WEXITSTATUS (status), seconds, peak);
}

// A second of a stereo hit that dies away, at the writer's middle quality: 7 kB a stream.
juce::AudioBuffer<float> aSecondOfAHit()
{
    juce::AudioBuffer<float> second (2, 44100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < second.getNumSamples(); ++i)
            second.setSample (c, i, (float) (0.7 * std::exp (-30.0 * i / 44100.0) * std::sin (0.03 * (c + 1) * i)));
    return second;
}

int chains (const juce::File& folder)
{
    const auto second = aSecondOfAHit();

    for (const int links : { 1, 2000, 8000, 30000 })
    {
        const auto file = folder.getChildFile ("chain-" + juce::String (links) + ".ogg");
        const auto start = Clock::now();
        if (! brindlex::test::writeOggVorbisChain (file, second, 44100.0, links))
        {
            std::fprintf (stderr, "the sample could not be written\n");
            return 1;
        }
        std::printf ("Ogg Vorbis, %d chained one-second stream%s (%lld bytes, written in %.1f s):\n", links, links == 1 ? "" : "s",
                     (long long) file.getSize(), millisSince (start) / 1000.0);
        inChild ({ "chain-open", file.getFullPathName().toStdString() }, 600.0);
        inChild ({ "chain-state", file.getFullPathName().toStdString() }, 600.0);
        file.deleteFile();
    }
    return 0;
}
bool appendTo (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    return out.openedOk() && out.write (bytes.getData(), bytes.getSize());
}

int tails (const juce::File& folder)
{
    const auto second = aSecondOfAHit();
    const auto stream = folder.getChildFile ("stream.ogg");
    juce::StringPairArray text;
    text.set (juce::OggVorbisAudioFormat::id3comment, juce::String::repeatedString ("OggS_format ", 16));
    const auto tagged = folder.getChildFile ("tagged.ogg");
    if (! brindlex::test::writeOggVorbisFile (stream, second) || ! brindlex::test::writeOggVorbisFile (tagged, second, 44100.0, text))
        return 1;
    const auto followedBy = [&] (const char* name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        stream.copyFileTo (file);
        appendTo (file, bytes);
        return file;
    };
    const std::pair<const char*, juce::File> cases[] = {
        { "one stream (the control)", stream },
        { "one stream, then 1 MB of page headers that are not pages", followedBy ("fake1.ogg", brindlex::test::fakeOggPageHeaders (1 << 20)) },
        { "one stream, then 4 MB of page headers that are not pages", followedBy ("fake4.ogg", brindlex::test::fakeOggPageHeaders (4 << 20)) },
        { "one stream, then zeros up to 64 MB",
          followedBy ("zeros.ogg", juce::MemoryBlock ((size_t) (grovik::samples::maxOggBytes - stream.getSize()), true)) },
        { "one stream tagged \"OggS_format\" 16 times", tagged },
    };
    for (const auto& [name, file] : cases)
    {
        std::printf ("Ogg Vorbis, %s (%lld bytes):\n", name, (long long) file.getSize());
        inChild ({ "chain-open", file.getFullPathName().toStdString() }, 600.0);
        inChild ({ "chain-state", file.getFullPathName().toStdString() }, 600.0);
    }

    // A stream with a 60 MB tag, and the same with a long chain appended while it is restored.
    juce::StringPairArray large;
    large.set (juce::OggVorbisAudioFormat::id3comment, juce::String::repeatedString ("a", 60 << 20));
    const auto big = folder.getChildFile ("big.ogg");
    const auto chain = folder.getChildFile ("chain.ogg");
    if (! brindlex::test::writeOggVorbisFile (big, second, 44100.0, large) || ! brindlex::test::writeOggVorbisChain (chain, second, 44100.0, 30000))
        return 1;
    std::printf ("Ogg Vorbis, one stream with a 60 MB tag (%lld bytes):\n", (long long) big.getSize());
    inChild ({ "chain-open", big.getFullPathName().toStdString() }, 600.0);
    inChild ({ "chain-state", big.getFullPathName().toStdString() }, 600.0);
    for (const int delayMs : { 0, 100, 300, 600, 1000 })
    {
        std::printf ("Ogg Vorbis, the same with 30,000 chained streams appended %d ms into the restore:\n", delayMs);
        inChild ({ "grow-state", big.getFullPathName().toStdString(), chain.getFullPathName().toStdString(), std::to_string (delayMs) }, 600.0);
    }
    return 0;
}

//==============================================================================
// Writes `audio` with the format's writer straight to `file`.
bool writeAudioFile (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

int large (const juce::File& folder)
{
    constexpr double rate = 96000.0;
    std::vector<juce::File> files;
    {
        const auto audio = brindlex::test::toneOverNoise (grovik::samples::maxChannels, 110.0, 29.9, rate);
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        const struct
        {
            juce::AudioFormat* format;
            const char* name;
            int bits;
        } kinds[] = { { &wav, "large-24.wav", 24 }, { &wav, "large-float.wav", 32 }, { &aiff, "large-24.aiff", 24 } };
        for (const auto& kind : kinds)
        {
            files.push_back (folder.getChildFile (kind.name));
            if (! writeAudioFile (*kind.format, files.back(), audio, rate, kind.bits))
            {
                std::fprintf (stderr, "the sample could not be written\n");
                return 1;
            }
        }
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& file : files)
    {
        juce::AudioBuffer<float> audio;
        const auto start = Clock::now();
        BRINDLEX_TOGGLE_COUNTED();
        const auto checked = grovik::samples::openSample (formats, file);
        const bool read = checked && grovik::samples::readStereo (*checked.reader, (int) checked.frames, audio);
        BRINDLEX_TOGGLE_COUNTED();
        const double ms = millisSince (start);
        std::printf ("%s (%lld bytes): open and read %.0f ms, %s\n", file.getFileName().toRawUTF8(), (long long) file.getSize(), ms,
                     read ? ("all " + std::to_string (checked.frames) + " frames").c_str()
                          : ("FAILED: " + checked.problem.toStdString()).c_str());
        std::fflush (stdout);
    }
    if (BRINDLEX_UNDER_VALGRIND())
        return 0;

    juce::ScopedJuceInitialiser_GUI juce;
    return restoreAndPrepare (files, grovik::numTracks, "WAV and AIFF, 29.9 s, 8 channels at 96 kHz");
}
} // namespace

int main (int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "true";
    // A child of "chains", given the file (and the environment) its parent made.
    if ((kind == "chain-open" || kind == "chain-state") && argc > 2)
        return kind == "chain-open" ? openOnce (juce::File (argv[2])) : stateOnce (juce::File (argv[2]));
    if (kind == "grow-state" && argc > 4)
        return stateWhileGrowing (juce::File (argv[2]), juce::File (argv[3]), std::atoi (argv[4]));
    if (kind != "true" && kind != "lying" && kind != "day" && kind != "day-pipe" && kind != "opens" && kind != "chains" && kind != "tails"
        && kind != "large")
    {
        std::fprintf (stderr, "usage: brindlex_bench_CustomSampleBenchmark [true|lying|day|day-pipe|opens|chains|tails|large]\n");
        return 2;
    }

    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    const auto samples = root.getChildFile ("samples");
    samples.createDirectory();
    const int result = kind == "opens"    ? opens (samples)
                       : kind == "chains" ? chains (samples)
                       : kind == "tails"  ? tails (samples)
                       : kind == "large"  ? large (samples)
                                          : run (kind, samples);
    root.deleteRecursively();
    return result;
}
