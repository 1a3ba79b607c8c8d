#include "engine/CsoundEngine.h"

#include "engine/PageMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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
    clearSamplePool();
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
    clearSamplePool();
    forgetLines();
    csound.Reset();

    // Lines queued for the old instance would reach the new one out of context.
    const juce::ScopedLock lock (scoreLock);
    while (scoreLines.pop())
    {
    }
}

std::string CsoundEngine::samplePoolText()
{
    // GEN02 with one value and a negative size: the exact length, nothing normalised or read, and
    // the memory untouched beyond the first value and the guard.
    std::string text;
    char line[128];
    for (int i = 0; i < samplePoolTables; ++i)
    {
        std::snprintf (line, sizeof (line), "giBrindlexSamplePool ftgen %d, 0, -%d, -2, 0\n", firstSamplePoolTable + i,
                       2 * samplePoolFrames);
        text += line;
    }
    return text;
}

void CsoundEngine::clearSamplePool() noexcept
{
    pool.values.fill (nullptr);
    pool.holder.fill (-1);
    pool.table.fill (-1);
    pool.mappedValues.fill (0);
    pool.slots = nullptr;
}

bool CsoundEngine::findSamplePool()
{
    clearSamplePool();
    if (! started.load())
        return false;
    bool ok = false;
    const double number = csound.GetControlChannel ("sampleSlotsTable", &ok);
    double* slots = nullptr;
    if (! ok || number < 1.0 || csound.GetTable ((int) number, &slots) != sampleSlotEntries || slots == nullptr)
        return false;
    std::array<double*, samplePoolTables> values {};
    for (int i = 0; i < samplePoolTables; ++i)
        if (csound.GetTable (firstSamplePoolTable + i, &values[(size_t) i]) != 2 * samplePoolFrames || values[(size_t) i] == nullptr)
            return false;

    // Zeros either way; should the allocator have cleared a table by writing it, its pages go
    // back here.
    for (auto* table : values)
        releasePages (table, samplePoolTableBytes);
    pool.values = values;
    // Every slot names its own table until it is lent one (as in an export).
    pool.slots = slots;
    return true;
}

namespace
{
bool isSlot (int track, int slot) noexcept
{
    return track >= 0 && track < CsoundEngine::numTracks && slot >= 0 && slot < CsoundEngine::tablesPerTrack;
}

int slotIndex (int track, int slot) noexcept { return track * CsoundEngine::tablesPerTrack + slot; }
} // namespace

int CsoundEngine::poolTableFor (int track, int slot, const SlotFilter& mayTake) const
{
    if (pool.slots == nullptr || ! isSlot (track, slot))
        return -1;
    if (const int own = pool.table[(size_t) slotIndex (track, slot)]; own >= 0)
        return own;
    for (int i = 0; i < samplePoolTables; ++i)
        if (pool.holder[(size_t) i] < 0)
            return i;
    if (mayTake)
        for (int i = 0; i < samplePoolTables; ++i)
        {
            const int holder = pool.holder[(size_t) i];
            if (mayTake (holder / tablesPerTrack, holder % tablesPerTrack))
                return i;
        }
    return -1;
}

bool CsoundEngine::canStoreSample (int track, int slot, const SlotFilter& mayTake) const
{
    return poolTableFor (track, slot, mayTake) >= 0;
}

void CsoundEngine::pointSlot (int track, int slot, int poolTable, int frames) noexcept
{
    const int number = slotIndex (track, slot) + 1;
    pool.slots[2 * number] = poolTable >= 0 ? (double) (firstSamplePoolTable + poolTable) : -1.0;
    pool.slots[2 * number + 1] = poolTable >= 0 ? (double) frames : 0.0;
}

double* CsoundEngine::takeSampleTable (int track, int slot, int frames, const SlotFilter& mayTake, std::pair<int, int>* emptied)
{
    if (pool.slots == nullptr || ! isSlot (track, slot))
        return nullptr;
    const int i = frames > 0 && frames <= samplePoolFrames ? poolTableFor (track, slot, mayTake) : -1;
    if (i < 0)
    {
        emptySampleSlot (track, slot);
        return nullptr;
    }
    const int n = slotIndex (track, slot);
    const int holder = pool.holder[(size_t) i];
    if (holder >= 0 && holder != n)
    {
        emptySampleSlot (holder / tablesPerTrack, holder % tablesPerTrack);
        if (emptied != nullptr)
            *emptied = { holder / tablesPerTrack, holder % tablesPerTrack };
    }
    pool.holder[(size_t) i] = n;
    pool.table[(size_t) n] = i;

    // Until the sample is in, notes naming the slot play nothing.
    pointSlot (track, slot, -1, 0);
    double* values = pool.values[(size_t) i];
    // What follows the right channel's last frame reads as the guard value of a table made to the
    // sample's length did: 0.
    const int used = 2 * frames + 1;
    values[used - 1] = 0.0;
    // Pages a longer sample mapped beyond this one go back to the system.
    if (pool.mappedValues[(size_t) i] > used)
        releasePages (values + used, (std::size_t) (pool.mappedValues[(size_t) i] - used) * sizeof (double));
    pool.mappedValues[(size_t) i] = used;
    return values;
}

void CsoundEngine::pointSlotAtSample (int track, int slot, int frames) noexcept
{
    if (pool.slots != nullptr && isSlot (track, slot))
        pointSlot (track, slot, pool.table[(size_t) slotIndex (track, slot)], frames);
}

bool CsoundEngine::storeSample (int track, int slot, const float* left, const float* right, int frames, double gain,
                                const SlotFilter& mayTake, std::pair<int, int>* emptied)
{
    if (left == nullptr || right == nullptr || ! std::isfinite (gain))
    {
        emptySampleSlot (track, slot);
        return false;
    }
    auto* values = takeSampleTable (track, slot, frames, mayTake, emptied);
    if (values == nullptr)
        return false;
    copyStereoFrames (values, left, right, frames, gain);
    pointSlotAtSample (track, slot, frames);
    return true;
}

void CsoundEngine::emptySampleSlot (int track, int slot) noexcept
{
    if (pool.slots == nullptr || ! isSlot (track, slot))
        return;
    auto& table = pool.table[(size_t) slotIndex (track, slot)];
    if (table >= 0)
        pool.holder[(size_t) table] = -1;
    table = -1;
    pointSlot (track, slot, -1, 0);
}

const double* CsoundEngine::sampleValues (int track, int slot, int& frames) const noexcept
{
    frames = 0;
    if (pool.slots == nullptr || ! isSlot (track, slot))
        return nullptr;
    const int i = pool.table[(size_t) slotIndex (track, slot)];
    if (i < 0)
        return nullptr;
    frames = (int) pool.slots[2 * (slotIndex (track, slot) + 1) + 1];
    return pool.values[(size_t) i];
}

void CsoundEngine::findLines()
{
    const std::lock_guard<std::mutex> hold (lineLock);
    lines.clear();
    for (auto& mapped : sendLinesMapped)
        mapped.store (false);
    if (! started.load())
        return;
    bool ok = false;
    const auto count = (int) csound.GetControlChannel ("lines", &ok);
    if (! ok || count != laneLines + 2 * sendSlots)
    {
        // An engine that makes its lines when its effects start (an export's): nothing to map
        // and nothing for a switch to wait for.
        for (auto& mapped : sendLinesMapped)
            mapped.store (true);
        return;
    }
    for (int i = 1; i <= count; ++i)
    {
        const auto name = "line" + std::to_string (i);
        const auto table = (int) csound.GetControlChannel (name.c_str(), &ok);
        double* values = nullptr;
        const int length = ok && table > 0 ? csound.GetTable (table, &values) : -1;
        // Kept in their places, a missing one as empty: the slots find theirs by position.
        lines.push_back (length > 0 && values != nullptr ? TableMemory { values, length } : TableMemory {});
    }
    // The engine made its lines cleared, and the allocator cleared those it carved out of memory
    // an earlier engine gave back by writing every page: the send slots' lines, which nothing has
    // written yet, give their pages back (they still read as zeros) until an effect needs them.
    for (size_t i = laneLines; i < lines.size(); ++i)
        if (lines[i].values != nullptr)
            releasePages (lines[i].values, (std::size_t) lines[i].count * sizeof (double));
}

void CsoundEngine::forgetLines()
{
    const std::lock_guard<std::mutex> hold (lineLock);
    lines.clear();
    for (auto& mapped : sendLinesMapped)
        mapped.store (false);
}

namespace
{
void mapLine (const CsoundEngine::TableMemory& line) noexcept
{
    if (line.values != nullptr)
        mapForWriting (line.values, (std::size_t) line.count * sizeof (double));
}
} // namespace

void CsoundEngine::mapLaneLines()
{
    const std::lock_guard<std::mutex> hold (lineLock);
    for (size_t i = 0; i < lines.size() && i < (size_t) laneLines; ++i)
        mapLine (lines[i]);
}

void CsoundEngine::mapSendSlotLines (int slot)
{
    if (slot < 0 || slot >= sendSlots)
        return;
    const std::lock_guard<std::mutex> hold (lineLock);
    if (lines.empty() || sendLinesMapped[(size_t) slot].load())
        return;
    for (size_t i = 0; i < 2; ++i)
        mapLine (lines[(size_t) (laneLines + 2 * slot) + i]);
    sendLinesMapped[(size_t) slot].store (true);
}

bool CsoundEngine::sendSlotLinesMapped (int slot) const noexcept
{
    return slot >= 0 && slot < sendSlots && sendLinesMapped[(size_t) slot].load();
}

std::array<CsoundEngine::TableMemory, 2> CsoundEngine::sendSlotLines (int slot) const
{
    std::array<TableMemory, 2> found {};
    if (slot < 0 || slot >= sendSlots)
        return found;
    const std::lock_guard<std::mutex> hold (lineLock);
    if (! lines.empty())
        for (size_t i = 0; i < 2; ++i)
            found[i] = lines[(size_t) (laneLines + 2 * slot) + i];
    return found;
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
