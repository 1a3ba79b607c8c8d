/*
 * Runs one audio job at a time on its own thread: an orchestra pass over a pad's WAV, an undo or a
 * reset. start() claims the busy flag and copies the job, run() picks the work, finish() records
 * the outcome and posts an update, and handleAsyncUpdate() tells the listeners, hands the buffer
 * to the engine and frees the flag. The job, the buffer and the outcome have no lock and rely on
 * that order. A path that ended without finish() would leave the service busy for good.
 */
#include "export/AudioExportProcessService.h"

#include "engine/ExportScore.h"
#include "engine/GrovikAudioProcessor.h"
#include "engine/ParameterText.h"
#include "export/AudioExportService.h"
#include "export/ExportAudioFiles.h"
#include "export/OfflineEngineLock.h"
#include "export/ProcessingScores.h"
#include "model/EmbeddedResources.h"

#include <cmath>

namespace grovik
{
namespace
{
// A NaN or infinity becomes 0, so the score text holds a plain number and not a word such as
// "nan".
std::string four (double value) { return formatFixed (std::isfinite (value) ? value : 0.0, 4); }

// Text placed inside the orchestra's code must not be able to end its string or escape from it.
bool isSafeOrchestraPath (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || path.length() > 400)
        return false;
    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '{' || c == '}')
            return false;
    }
    return true;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}
} // namespace

AudioExportProcessService::AudioExportProcessService (GrovikAudioProcessor& p, juce::File scratch)
    : juce::Thread (threadName), processor (p), scratchFile (std::move (scratch))
{
    formatManager.registerBasicFormats();
}

AudioExportProcessService::~AudioExportProcessService()
{
    cancelPendingUpdate();
    // Asked to stop and waited for; the render loop checks between engine periods.
    signalThreadShouldExit();
    // No time-out: run() uses the members of this object, so it must have returned before the
    // buffer or anything else here is destroyed.
    waitForThreadToExit (-1);
    processedBuffer.reset();
}

void AudioExportProcessService::addListener (Listener* listener) { listeners.add (listener); }
void AudioExportProcessService::removeListener (Listener* listener) { listeners.remove (listener); }

bool AudioExportProcessService::start (const Job& newJob)
{
    // The exchange tests and claims in one step, so two callers at once cannot both pass. The flag
    // stays set until handleAsyncUpdate has delivered the result, not just until the thread ends.
    if (busy.exchange (true))
        return false;
    // busy can already be false while the last run is still returning from finish(); that thread
    // has to be gone before startThread can start a new one.
    waitForThreadToExit (-1);
    job = newJob;
    processedBuffer.reset();
    succeeded = false;
    startThread();
    return true;
}

// choice indexes the table of its category: 5 and 5 give "normalize_csd_sealed", while 5 and 6, a
// negative choice or category 1 give "", which process() treats as a failure. buildProcessorLines
// branches on the same pairs, so a change of order here needs the same change there.
const char* AudioExportProcessService::resourceNameFor (int category, int choice)
{
    static const char* const category0[] = { "transition_lpsweep_csd_sealed", "transition_hpsweep_csd_sealed",
                                              "combo_buildup_0_csd_sealed", "reverse_csd_sealed", "pitch_csd_sealed",
                                              "rearranger_csd_sealed", "bounce_csd_sealed", "bitcrush_csd_sealed" };
    static const char* const category2[] = { "reverb_csd_sealed", "delay_csd_sealed", "pan_csd_sealed",
                                              "filter_csd_sealed", "reverb_2_csd_sealed", "delay_lp_csd_sealed",
                                              "delay_hp_csd_sealed", "delay_lp8_csd_sealed", "delay_hp8_csd_sealed" };
    // The first two entries share an orchestra and differ in their score: choice 0 gets
    // buildBuildUpScore, choice 1 buildRollScore.
    static const char* const category3[] = { "combo_buildup_0_csd_sealed", "combo_buildup_0_csd_sealed",
                                              "transition_hpsweep_csd_sealed", "transition_lpsweep_csd_sealed" };
    static const char* const category4[] = { "bitcrush_csd_sealed", "bounce_csd_sealed", "bounce_csd_sealed",
                                              "rearranger_csd_sealed", "rearranger_fx_csd_sealed",
                                              "rearranger_fx_csd_sealed", "combo_buildup_0_csd_sealed" };
    static const char* const category5[] = { "volume_csd_sealed", "pitch_csd_sealed", "reverse_csd_sealed",
                                              "fadein_csd_sealed", "fadeout_csd_sealed", "normalize_csd_sealed" };

    const auto pick = [choice] (const auto& names) -> const char*
    {
        return choice >= 0 && choice < (int) std::size (names) ? names[choice] : "";
    };
    switch (category)
    {
        case 0: return pick (category0);
        case 2: return pick (category2);
        case 3: return pick (category3);
        case 4: return pick (category4);
        case 5: return pick (category5);
        default: return "";
    }
}

std::vector<juce::String> AudioExportProcessService::buildProcessorLines (const Job& j, double tempo, float peak)
{
    std::vector<juce::String> lines;
    const auto length = std::to_string (j.lengthBeats);
    const int c = j.category, k = j.choice;
    // four() guards only the text; the arithmetic below, such as lround and pow, needs a finite
    // amount too.
    const float amount = std::isfinite (j.amount) ? j.amount : 0.0f;
    // Instrument 1 from beat 0 for the whole length. With 32 beats and an amount of 0.5 the first
    // branch writes "i 1 0 32 0.5000".
    const auto head = "i 1 0 " + length;

    if ((c == 0 && (k == 0 || k == 4 || k == 7)) || (c == 3 && k == 3) || (c == 4 && k == 0) || (c == 5 && (k == 0 || k == 1)))
        lines.emplace_back (head + " " + four (amount) + "\n");
    else if (c == 5 && (k == 3 || k == 4))
        lines.emplace_back (head + " " + four (std::min (amount, 0.999f)) + "\n");
    else if ((c == 0 && k == 1) || c == 2 || (c == 3 && k == 2))
        lines.emplace_back (head + " " + four (amount) + " " + four (tempo) + "\n");
    else if ((c == 0 && k == 3) || (c == 5 && k == 2))
        lines.emplace_back (head + "\n");
    else if (c == 5 && k == 5)
    {
        // A target at or over full scale can only clip in the 16-bit file: it stops 0.1 dB short.
        const double target = std::pow (10.0, std::min (amount, -0.1f) / 20.0);
        // An amount of -6 makes the target 0.5012: a peak of 0.25 gives a gain of about 2.005,
        // while a peak of 0.01 would need 50.12 and is held at 15.849, about 24 dB. A peak of 0,
        // from silence or an input that could not be loaded, keeps the gain at 1.
        const double gain = peak > 0.0f ? std::min (15.849, target / peak) : 1.0;
        lines.emplace_back (head + " " + scoreFixed (gain) + "\n");
    }
    else if ((c == 0 && k == 2) || (c == 4 && k == 6))
    {
        static constexpr int repeats[] = { 2, 3, 4, 6, 8 };
        // Here amount is an index: 1.6 rounds to 2 and picks 4 repeats per beat, and values
        // outside 0 to 4 take the nearest end.
        const int n = repeats[juce::jlimit (0, 4, (int) std::lround (amount))];
        for (int i = 0; i < j.lengthBeats; ++i)
            for (int r = 0; r < n; ++r)
            {
                // Four or more repeats fall evenly from 1.0 to 0.7 within each beat: n = 4 gives
                // 1.0, 0.9, 0.8, 0.7. Two or three stay at full gain.
                const double gain = n < 4 ? 1.0 : 1.0 - r * 0.3 / (n - 1);
                // Start and length count in beats, but the sixth field is the beat's start in
                // seconds: beat 3 at 120 bpm gives 1.5, the same for each of its repeats.
                lines.emplace_back ("i 1 " + scoreFixed (i + (double) r / n) + " " + scoreFixed (1.0 / n) + " "
                                    + scoreFixed (gain) + " 1.0 " + scoreFixed (i * 60.0 / tempo) + " 0\n");
            }
    }
    else if (c == 3 && k == 0)
        buildBuildUpScore (lines, tempo);
    else if (c == 3 && k == 1)
        buildRollScore (lines, tempo);
    else if ((c == 0 && k == 6) || (c == 4 && (k == 1 || k == 2)))
        buildStutterScore (lines, j.lengthBeats, c == 4 && k == 2, tempo);
    else if ((c == 0 && k == 5) || (c == 4 && k == 3))
    {
        // Seeded afresh on each call, so the same job run twice can give a different order of
        // slices.
        std::mt19937 shuffler (std::random_device {}());
        buildSliceShuffleScore (lines, j.lengthBeats, amount, tempo, shuffler);
    }
    else if (c == 4 && (k == 4 || k == 5))
    {
        std::mt19937 shuffler (std::random_device {}());
        buildPartialShuffleScore (lines, j.lengthBeats, amount, tempo, shuffler, k == 4 ? shuffleSource : reverseSource,
                                  k == 4 ? 30 : 20);
    }
    return lines;
}

void AudioExportProcessService::run()
{
    // Undo and reset only copy files: skipped altogether on a stop request.
    if (job.mode != processMode && threadShouldExit())
    {
        // finish() is needed even here, since the update it posts is what clears busy.
        finish (false);
        return;
    }
    switch (job.mode)
    {
        case processMode: process(); break;
        case undoMode: undo(); break;
        case resetMode: reset(); break;
        default: finish (false); break;
    }
}

void AudioExportProcessService::finish (bool ok)
{
    succeeded = ok;
    triggerAsyncUpdate();
}

bool AudioExportProcessService::hasAudioFrames (const juce::File& file)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    return reader != nullptr && reader->lengthInSamples > 0 && reader->numChannels > 0;
}

bool AudioExportProcessService::loadProcessed (const juce::File& file)
{
    double rate = 44100.0;
    auto buffer = readAudioAsStereo (formatManager, file, rate);
    // On failure the members keep what they had, so buffer and rate change as a pair. A run that
    // loads nothing keeps the null buffer from start(), and nothing goes to the engine.
    if (buffer == nullptr)
        return false;
    processedRate = rate;
    processedBuffer = std::move (buffer);
    return true;
}

void AudioExportProcessService::process()
{
    const auto input = job.workFolder.getChildFile ("current.wav");
    const auto output = job.workFolder.getChildFile ("preview.wav");
    const juce::String resource (resourceNameFor (job.category, job.choice));

    // Whatever this run ends in, an older preview is never taken for its result.
    output.deleteFile();

    int size = 0;
    const auto* data = resource.isNotEmpty() ? getNamedResource (resource.toRawUTF8(), size) : nullptr;
    if (data == nullptr)
    {
        juce::Logger::outputDebugString ("AudioExportProcessService: no CSD for selected processor");
        finish (false);
        return;
    }
    if (! input.existsAsFile())
    {
        juce::Logger::outputDebugString ("AudioExportProcessService: input file not found: " + input.getFullPathName());
        finish (false);
        return;
    }
    if (! isSafeOrchestraPath (input.getFullPathName()))
    {
        juce::Logger::outputDebugString ("AudioExportProcessService: input path refused");
        finish (false);
        return;
    }
    if (! hasAudioFrames (input))
    {
        // Some orchestras would turn nothing into silence and call it done.
        juce::Logger::outputDebugString ("AudioExportProcessService: input holds no audio: " + input.getFullPathName());
        finish (false);
        return;
    }

    float peak = 0.0f;
    if (job.category == 5 && job.choice == 5 && loadProcessed (input))
    {
        peak = peakOf (*processedBuffer);
        // The input must not stay here: handleAsyncUpdate sends whatever buffer it finds, so a
        // later failure in this run would pass the input off as the result.
        processedBuffer.reset();
    }

    const double tempo = processor.getTempo();
    if (! std::isfinite (tempo) || ! (tempo > 0.0))
    {
        finish (false);
        return;
    }

    auto text = loadSealedResourceAsString (data, size).replace ("{{INPUT}}", input.getFullPathName());
    const int scoreTag = text.indexOf ("<CsScore>");
    if (scoreTag < 0)
    {
        finish (false);
        return;
    }
    // The 9 is the length of "<CsScore>": the orchestra and the tag stay, and any score in the
    // resource is dropped along with the closing tags, which are written back below. The t
    // statement sets the tempo, so the lines after it count time in beats.
    text = text.substring (0, scoreTag + 9) + "\n" + juce::String ("t 0 " + four (tempo) + "\n");
    for (const auto& line : buildProcessorLines (job, tempo, peak))
        text << line;
    text << "e\n</CsScore>\n</CsoundSynthesizer>\n";

    juce::Logger::outputDebugString ("AudioExportProcessService: processing mixdown -> " + output.getFullPathName());

    auto& engine = processor.getOfflineEngine();
    const OfflineEngineLock engineLock (engine);
    if (! engineLock.owns())
    {
        finish (false);
        return;
    }

    auto& csound = engine.csound;
    csound.Reset();
    output.deleteFile();
    // The 1 says that the argument is the CSD text, not a file name. A stop request leaves here
    // too, so the log line below can also stand for a stop.
    if (csound.CompileCSD (text.toRawUTF8(), 1, 0) != 0 || threadShouldExit())
    {
        juce::Logger::outputDebugString ("AudioExportProcessService: Csound compile failed");
        csound.Reset();
        finish (false);
        return;
    }
    // Option forms the engine library accepts: the path unquoted, 16-bit WAV.
    csound.SetOption (("-o" + output.getFullPathName()).toRawUTF8());
    csound.SetOption ("-W");
    csound.SetOption ("--format=wav:short");
    if (csound.Start() != 0)
    {
        juce::Logger::outputDebugString ("AudioExportProcessService: Csound start failed");
        csound.Reset();
        finish (false);
        return;
    }

    bool stopped = false;
    // Each call renders one control period and returns 0 while the score goes on, so a stop
    // request is seen within a period and not after the whole render.
    while (csound.PerformKsmps() == 0)
        if (threadShouldExit())
        {
            stopped = true;
            break;
        }
    // Reset closes the output file and completes its WAV header, so it must come before the file
    // is read back.
    csound.Reset();
    const bool ok = ! stopped && output.existsAsFile() && loadProcessed (output);
    if (! ok)
        output.deleteFile();
    finish (ok);
}

void AudioExportProcessService::undo()
{
    const auto current = job.workFolder.getChildFile ("current.wav");
    const auto saved = job.workFolder.getChildFile ("undo.wav");
    // Without undo.wav, current.wav is reloaded as it stands, and that counts as success.
    if (saved.existsAsFile())
        saved.copyFileTo (current);
    const bool ok = loadProcessed (current) && AudioExportService::writeWavFile (scratchFile, *processedBuffer, processedRate);
    finish (ok);
}

void AudioExportProcessService::reset()
{
    const auto original = job.workFolder.getChildFile ("original.wav");
    const auto current = job.workFolder.getChildFile ("current.wav");
    // The chain stops at the first failure, so without original.wav nothing is overwritten.
    // undo.wav is replaced as well: an undo after a reset gives the original, not the sound from
    // before the reset.
    bool ok = original.existsAsFile() && original.copyFileTo (current)
              && original.copyFileTo (job.workFolder.getChildFile ("undo.wav"));
    ok = ok && loadProcessed (current) && AudioExportService::writeWavFile (scratchFile, *processedBuffer, processedRate);
    finish (ok);
}

void AudioExportProcessService::handleAsyncUpdate()
{
    // busy is still set here, so a listener that calls start() gets false.
    listeners.call ([this] (Listener& l) { l.onDidEndAudioProcessing (job.pad, succeeded); });

    if (processedBuffer != nullptr && processedBuffer->getNumSamples() > 0 && job.pad >= 0 && job.pad < 16)
    {
        EngineCommand command;
        command.type = EngineCommandType::SetSlotBuffer;
        command.pad = job.pad;
        // release() gives up ownership: the raw pointer travels in the command and this object no
        // longer frees it.
        command.buffer = processedBuffer.release();
        command.bufferSampleRate = processedRate;
        processor.queueEngineCommand (command);
    }
    processedBuffer.reset();
    // Comes last, because from here on start() may overwrite the job and the buffer.
    busy.store (false);
}
} // namespace grovik
