#include "engine/CsoundEngine.h"

#include "engine/PageMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace grovik
{
namespace
{
// A text statement that loads a function table (a GEN01 line).
bool isTableLoad (const char* line) noexcept
{
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line == 'f';
}

void lowerTo (std::atomic<std::int64_t>& entry, std::int64_t cap) noexcept
{
    auto current = entry.load();
    while (current > cap && ! entry.compare_exchange_weak (current, cap))
    {
    }
}

void raiseTo (std::atomic<std::int64_t>& entry, std::int64_t value) noexcept
{
    auto current = entry.load();
    while (current < value && ! entry.compare_exchange_weak (current, value))
    {
    }
}
} // namespace

CsoundEngine::CsoundEngine()
{
    for (auto& track : sampleFrames)
        for (auto& frames : track)
            frames.store (0);
    for (auto& track : voiceEnds)
        for (auto& end : track)
            end.store (0);
}

CsoundEngine::~CsoundEngine() = default;

int CsoundEngine::performStep()
{
    // The flag goes up before `running` is read, and waitUntilIdle clears `running` before it
    // reads the flag, so one of the two sides always sees the other (both sequentially consistent).
    performing.store (true);
    if (! running.load())
    {
        performing.store (false);
        return 0;
    }

    bool tableLoadSent = false;
    for (int i = 0; i < maxLinesPerPeriod; ++i)
    {
        auto* line = scoreLines.peek();
        if (line == nullptr)
            break;
        // The sample loader fills the live tables itself, off the audio thread, so no table
        // statement of ours reaches this queue; should one arrive, it would read a file and
        // allocate on this thread, costing milliseconds: one per period at most, and inside the
        // audio thread's section one per host block.
        if (isTableLoad (line->text))
        {
            const bool inAudioSection = audioSectionBusy.load (std::memory_order_relaxed);
            if (tableLoadSent || (inAudioSection && tableLoadedInSection))
                break;
            tableLoadSent = true;
            if (inAudioSection)
                tableLoadedInSection = true;
        }
        csound.EventString (line->text, 0);
        scoreLines.pop();
    }

    mirrorTrackChannels();
    const int result = csound.PerformKsmps();

    if (eqTapTrack.load (std::memory_order_relaxed) >= 0 && ksmps > 0 && ksmps <= maxTapPeriod
        && analyserFifo.freeSpace() >= ksmps)
        tapAnalyser();

    framesPerformed.fetch_add (ksmps);
    performing.store (false);
    return result;
}

void CsoundEngine::mirrorTrackChannels() noexcept
{
    auto* values = channelPointers.trackValues;
    if (values == nullptr || ! channelsWritten.exchange (false, std::memory_order_relaxed))
        return;
    const auto wordsPerTrack = channelPointers.tracks[0].size();
    for (size_t t = 0; t < channelPointers.tracks.size(); ++t)
        for (size_t w = 0; w < wordsPerTrack; ++w)
            if (const double* channel = channelPointers.tracks[t][w])
                values[trackValueIndex (t, w, wordsPerTrack)] = *channel;
}

void CsoundEngine::setControlChannel (const char* name, double value)
{
    csound.SetControlChannel (name, value);
    markChannelsWritten();
}

void CsoundEngine::tapAnalyser()
{
    csound.GetAudioChannel ("eqtapout", tapBuffer);
    analyserFifo.write (tapBuffer, ksmps);
}

bool CsoundEngine::beginAudioSection() noexcept
{
    tableLoadedInSection = false;
    audioSectionBusy.store (true);
    if (running.load())
        return true;
    audioSectionBusy.store (false);
    return false;
}

void CsoundEngine::endAudioSection() noexcept { audioSectionBusy.store (false); }

bool CsoundEngine::waitUntilIdle()
{
    running.store (false);
    for (int i = 0; i < 201; ++i)
    {
        if (! performing.load() && ! audioSectionBusy.load())
            return true;
        juce::Thread::sleep (1);
    }
    return ! performing.load() && ! audioSectionBusy.load();
}

void CsoundEngine::stopWhenIdle()
{
    while (! waitUntilIdle())
    {
    }
}

void CsoundEngine::resetWhenIdle()
{
    stopWhenIdle();

    started.store (false);
    channelPointers = {};
    csound.Reset();

    // Lines queued for the old instance would reach the new one out of context.
    const juce::ScopedLock lock (scoreLock);
    while (scoreLines.pop())
    {
    }
}

namespace
{
bool isTableRequestValid (int table, int frames) noexcept
{
    return table >= 1 && frames > 0 && frames <= std::numeric_limits<int>::max() / 2;
}

// GEN02 with one value and a negative size: the table gets its exact length, and nothing is
// normalised or read.
void appendTableStatement (std::string& text, int table, int frames)
{
    char line[128];
    std::snprintf (line, sizeof (line), "giBrindlexSampleTable ftgen %d, 0, -%d, -2, 0\n", table, frames * 2);
    text += line;
}
} // namespace

bool CsoundEngine::fillStereoTable (int table, const float* left, const float* right, int frames, double gain)
{
    // The table is made only for a copy that can succeed (both calls check the rest).
    if (left == nullptr || right == nullptr || ! std::isfinite (gain))
        return false;
    return makeStereoTables (&table, &frames, 1) && copyIntoStereoTable (table, left, right, frames, gain);
}

bool CsoundEngine::makeStereoTables (const int* tables, const int* frames, int count)
{
    if (! started.load() || tables == nullptr || frames == nullptr || count <= 0)
        return false;
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        if (! isTableRequestValid (tables[i], frames[i]))
            return false;
        appendTableStatement (text, tables[i], frames[i]);
    }
    return csound.CompileOrc (text.c_str()) == 0;
}

bool CsoundEngine::copyIntoStereoTable (int table, const float* left, const float* right, int frames, double gain)
{
    if (left == nullptr || right == nullptr || ! std::isfinite (gain))
        return false;
    auto* values = stereoTableValues (table, frames);
    if (values == nullptr)
        return false;
    copyStereoFrames (values, left, right, frames, gain);
    return true;
}

double* CsoundEngine::stereoTableValues (int table, int frames)
{
    if (! started.load() || ! isTableRequestValid (table, frames))
        return nullptr;
    double* values = nullptr;
    if (csound.GetTable (table, &values) != frames * 2 || values == nullptr)
        return nullptr;
    return values;
}

std::vector<CsoundEngine::TableMemory> CsoundEngine::lineMemory()
{
    std::vector<TableMemory> lines;
    if (! started.load())
        return lines;
    bool ok = false;
    const auto count = (int) csound.GetControlChannel ("lines", &ok);
    for (int i = 1; ok && i <= count; ++i)
    {
        const auto name = "line" + std::to_string (i);
        const auto table = (int) csound.GetControlChannel (name.c_str(), &ok);
        double* values = nullptr;
        const int length = ok && table > 0 ? csound.GetTable (table, &values) : -1;
        if (length > 0 && values != nullptr)
            lines.push_back ({ values, length });
    }
    return lines;
}

void CsoundEngine::mapLines (const std::vector<TableMemory>& lines) noexcept
{
    for (const auto& line : lines)
        mapForWriting (line.values, (std::size_t) line.count * sizeof (double));
}

void CsoundEngine::copyStereoFrames (double* values, const float* left, const float* right, int frames, double gain) noexcept
{
    mapForWriting (values, (std::size_t) frames * 2 * sizeof (double));
    // The left channel's frames, then the right's: the voice reads each half with one
    // interpolating table read.
    for (int i = 0; i < frames; ++i)
    {
        values[i] = left[i] * gain;
        values[frames + i] = right[i] * gain;
    }
}

void CsoundEngine::claimVoiceSlot (int track, int table, double durationSeconds) noexcept
{
    if (track < 0 || track >= numTracks || table < 0 || table >= tablesPerTrack)
        return;

    const auto now = framesPerformed.load();
    const auto end = now + static_cast<std::int64_t> ((durationSeconds + 0.25) * engineRate) + 1;
    raiseTo (voiceEnds[static_cast<size_t> (track)][static_cast<size_t> (table)], end);

    const auto cap = now + 11026;
    for (int other = 0; other < tablesPerTrack; ++other)
        if (other != table)
            lowerTo (voiceEnds[static_cast<size_t> (track)][static_cast<size_t> (other)], cap);
}

int CsoundEngine::readAudioFifo (float* destination, int count)
{
    return analyserFifo.read (destination, count);
}

bool CsoundEngine::queueScoreLine (const char* line)
{
    if (line == nullptr)
        return false;
    ScoreLine copy;
    std::strncpy (copy.text, line, ScoreLine::capacity - 1);
    copy.text[ScoreLine::capacity - 1] = '\0';
    return queueScoreLine (copy);
}

bool CsoundEngine::queueScoreLine (const ScoreLine& line)
{
    const juce::ScopedLock lock (scoreLock);
    return scoreLines.tryEnqueue (line);
}
} // namespace grovik
