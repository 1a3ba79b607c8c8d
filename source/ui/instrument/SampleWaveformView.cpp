/*
 * Draws a sample's waveform and lets the mouse edit its play region. A file, set from outside or
 * dropped, is read once through the sample check; that audio feeds both the thumbnail and a mono
 * mix used for snapping. Presses choose a drag mode, drags change the region and the release snaps
 * it. Mouse edits pass through storeAndReport, which applies the region rules before storing,
 * repainting and calling back. Positions are fractions of the sample, mapped to pixels inside a
 * 4-pixel margin.
 */
#include "ui/instrument/SampleWaveformView.h"

#include "model/Fonts.h"
#include "model/RegularFiles.h"
#include "model/SampleFileCheck.h"
#include "ui/instrument/SampleFileRules.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace grovik
{
SampleWaveformView::SampleWaveformView()
{
    formatManager.registerBasicFormats();
    thumbnail.addChangeListener (this);
}

SampleWaveformView::~SampleWaveformView()
{
    thumbnail.removeChangeListener (this);
    thumbnail.clear();
}

void SampleWaveformView::setSampleFile (const juce::File& file)
{
    const bool readable = isRegularFile (file);
    // Time and size are compared too, so a file overwritten under the same path is loaded again.
    // An unreadable file is remembered with size -1, which no real file has, so it loads once it
    // becomes readable.
    if (file == loadedFile && (! readable || (file.getLastModificationTime() == loadedModified && file.getSize() == loadedSize)))
        return;

    loadedFile = file;
    loadedModified = readable ? file.getLastModificationTime() : juce::Time();
    loadedSize = readable ? file.getSize() : -1;
    // loadSampleData builds its hash from loadedSize and loadedModified, so both must be set
    // before this call.
    loadSampleData (readable ? file : juce::File());
    repaint();
}

namespace
{
// The audio the sample check read, as a WAV file in memory: the thumbnail reads this (also for
// the detail it shows when zoomed in) and never the user's file.
class CheckedAudioSource final : public juce::InputSource
{
public:
    CheckedAudioSource (juce::MemoryBlock wav, juce::int64 contentHash) : data (std::move (wav)), hash (contentHash) {}
    // The stream reads the block in place without copying it, so this source must outlive its
    // streams.
    juce::InputStream* createInputStream() override { return new juce::MemoryInputStream (data, false); }
    juce::InputStream* createInputStreamFor (const juce::String&) override { return nullptr; }
    // The thumbnail cache uses this as its key.
    juce::int64 hashCode() const override { return hash; }

private:
    juce::MemoryBlock data;
    juce::int64 hash;
};

std::unique_ptr<juce::InputSource> makeCheckedAudioSource (const juce::AudioBuffer<float>& audio, int channels, double rate,
                                                           juce::int64 hash)
{
    // The inner scope destroys the writer, and with it the stream, before the block is moved out:
    // only then is the WAV header final and the block cut to its real size.
    juce::MemoryBlock wav;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (wav, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned) channels, 32, {}, 0));
        // On failure the stream still belongs to its unique_ptr and is freed there.
        if (writer == nullptr)
            return {};
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return {};
    }
    return std::make_unique<CheckedAudioSource> (std::move (wav), hash);
}
} // namespace

void SampleWaveformView::loadSampleData (const juce::File& file)
{
    // Everything is cleared first, so each early return below leaves the view without a waveform.
    mono.clear();
    sampleRate = 0.0;
    thumbnail.clear();
    if (file == juce::File())
        return;

    // Through the check every reader of a sample makes: the view shows what the loader would
    // play (the first two channels, within the length and rate a sample may have) and nothing
    // of a file it refuses. The thumbnail draws what was read here; it never opens the file on
    // a reader of its own.
    const auto checked = samples::openSample (formatManager, file);
    if (! checked)
        return;
    const int n = (int) checked.frames;
    juce::AudioBuffer<float> audio;
    if (! samples::readStereo (*checked.reader, n, audio))
        return;

    // A mono sample stays one channel on screen.
    const int shownChannels = std::min ((int) checked.reader->numChannels, samples::channelsPlayed);
    // Path, size and modification time together give a changed file a new key, so the cache can't
    // serve the old picture for it.
    const auto hash = file.getFullPathName().hashCode64() ^ loadedSize ^ loadedModified.toMilliseconds();
    if (auto source = makeCheckedAudioSource (audio, shownChannels, checked.reader->sampleRate, hash))
        thumbnail.setSource (source.release());

    // The channels are summed without averaging, since snapping looks only at the sign: 0.3 and
    // -0.1 give 0.2, which is positive like their mean.
    mono.assign ((size_t) n, 0.0f);
    for (int c = 0; c < shownChannels; ++c)
    {
        const float* channel = audio.getReadPointer (c);
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] += channel[i];
    }
    sampleRate = checked.reader->sampleRate;
}

float SampleWaveformView::snapToZeroCrossing (float p) const
{
    const int n = (int) mono.size();
    // The ends stay exactly 0 and 1, so a region over the whole sample is not pulled inwards.
    if (n < 2 || p <= 0.0f || p >= 1.0f)
        return p;
    const int c = juce::jlimit (1, n - 1, (int) std::lround ((double) n * p));
    // The 5 ms in frames, rounded down: 240 at 48 kHz, 220 at 44.1 kHz.
    const int r = (int) (sampleRate * 0.005);
    // Frame k is a crossing when it and the frame before lie on different sides. Zero counts as
    // the negative side, so 0 to 0.2 crosses and -0.1 to 0 does not. The range test lets the
    // search run past either end.
    auto crossesAt = [this, n] (int k) {
        return k >= 1 && k < n && ((mono[(size_t) k - 1] <= 0.0f) != (mono[(size_t) k] <= 0.0f));
    };
    // The search widens one frame at a time, so the first hit is the nearest; at equal distance
    // the earlier frame wins.
    for (int i = 0; i <= r; ++i)
    {
        if (crossesAt (c - i))
            return (float) (c - i) / (float) n;
        if (crossesAt (c + i))
            return (float) (c + i) / (float) n;
    }
    return p;
}

float SampleWaveformView::fractionAt (float x) const
{
    const int iw = std::max (0, getWidth() - 8);
    // In a view 208 pixels wide the sample spans 200, so x = 54 gives 0.25. The divisor is at
    // least 1, which keeps a tiny view from dividing by zero.
    return juce::jlimit (0.0f, 1.0f, (x - 4.0f) / (float) std::max (iw, 1));
}

sample::Region SampleWaveformView::applyRegionRules (sample::Region r)
{
    // The start is limited first because the end's lower bound is measured from it.
    r.start = juce::jlimit (0.0f, sample::Region::maximumStart, r.start);
    r.end = r.end > 1.0f ? 1.0f : std::max (r.end, r.start + sample::Region::minimumLength);
    return r;
}

void SampleWaveformView::storeAndReport (sample::Region newRegion, bool gestureStart, bool final)
{
    region = applyRegionRules (newRegion);
    repaint();
    if (onDidChangeRegion)
        onDidChangeRegion (region, gestureStart, final);
}

//==============================================================================
void SampleWaveformView::mouseDown (const juce::MouseEvent& e)
{
    if (! hasWaveform())
        return;
    const float iw = (float) std::max (0, getWidth() - 8);
    const float x = e.position.x;
    const float ds = std::abs (x - (4.0f + region.start * iw));
    const float de = std::abs (x - (4.0f + region.end * iw));
    // On a tie the start edge wins. In that 208-pixel view a region of 0.25 to 0.75 has edges at
    // 54 and 154, so a press at 58 takes the start and one at 100 begins a new region.
    if (ds <= edgeGrabPixels && ds <= de)
    {
        dragMode = DragMode::StartEdge;
    }
    else if (de <= edgeGrabPixels)
    {
        dragMode = DragMode::EndEdge;
    }
    else
    {
        dragMode = DragMode::NewRegion;
        anchor = fractionAt (x);
    }
    // Nothing is reported on the press; the first drag that changes the region carries the gesture
    // start.
    gestureStartPending = true;
}

void SampleWaveformView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == DragMode::None)
        return;
    const float p = fractionAt (e.position.x);
    auto next = region;
    switch (dragMode)
    {
        // A dragged edge stops at the minimum length from the other one and never passes it.
        case DragMode::StartEdge: next.start = std::min (region.end - sample::Region::minimumLength, p); break;
        case DragMode::EndEdge: next.end = std::max (region.start + sample::Region::minimumLength, p); break;
        case DragMode::NewRegion:
            // Too close to the anchor, the region stays as it was and a pending gesture start
            // stays pending.
            if (std::abs (p - anchor) < sample::Region::minimumLength)
                return;
            // Dragging works both ways: anchor 0.6 and pointer 0.2 give 0.2 to 0.6.
            next.start = std::min (anchor, p);
            next.end = std::max (anchor, p);
            break;
        case DragMode::None: return;
    }
    storeAndReport (next, gestureStartPending, false);
    gestureStartPending = false;
}

void SampleWaveformView::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == DragMode::None)
        return;
    auto snapped = region;
    // Only edges this drag could move are snapped; a new region snaps both.
    if (dragMode != DragMode::EndEdge)
        snapped.start = snapToZeroCrossing (snapped.start);
    if (dragMode != DragMode::StartEdge)
        snapped.end = snapToZeroCrossing (snapped.end);
    dragMode = DragMode::None;
    // A press that dragged nothing changes nothing and reports nothing.
    if (gestureStartPending)
    {
        gestureStartPending = false;
        return;
    }
    // Closes the gesture. Snapping can bring the edges closer together, so the region rules are
    // applied once more.
    storeAndReport (snapped, false, true);
}

void SampleWaveformView::mouseDoubleClick (const juce::MouseEvent&)
{
    auto whole = region;
    whole.start = 0.0f;
    whole.end = 1.0f;
    // The release after a double-click then finds no drag and reports nothing. The call below is a
    // whole gesture, start and end in one; loop and reverse are kept.
    dragMode = DragMode::None;
    storeAndReport (whole, true, true);
    gestureStartPending = false;
}

//==============================================================================
void SampleWaveformView::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    const int w = getWidth(), h = getHeight();
    const float iw = (float) std::max (0, w - 8), ih = (float) std::max (0, h - 8);

    g.setColour (colours::widgetBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);

    if (hasWaveform())
    {
        g.setColour (colours::accent);
        thumbnail.drawChannels (g, juce::Rectangle<float> (4.0f, 4.0f, iw, ih).toNearestInt(), 0.0, thumbnail.getTotalLength(), 1.0f);
        paintRegionOverlay (g, iw, ih);
    }
    else if (statusText.isNotEmpty())
    {
        g.setColour (colours::secondaryText);
        g.setFont (makeRegularFont (12.0f));
        g.drawFittedText (statusText, juce::Rectangle<int> (8, 4, std::max (0, w - 16), (int) ih), juce::Justification::centred, 2);
    }

    if (dropHover)
    {
        g.setColour (colours::accent);
        g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (0, w - 1), (float) std::max (0, h - 1), 4.0f, 2.0f);
    }
}

void SampleWaveformView::paintRegionOverlay (juce::Graphics& g, float iw, float ih)
{
    namespace colours = theme::colours;
    if (region.isDefault())
        return;
    const float sx = 4.0f + region.start * iw, ex = 4.0f + region.end * iw;

    // The parts outside the region are dimmed by painting the background colour over the waveform
    // already drawn.
    g.setColour (colours::widgetBackground.withAlpha (0.75f));
    g.fillRect (4.0f, 4.0f, sx - 4.0f, ih);
    g.fillRect (ex, 4.0f, iw + 4.0f - ex, ih);
    if (region.loop)
    {
        g.setColour (colours::accent.withAlpha (0.1f));
        g.fillRect (sx, 4.0f, ex - sx, ih);
    }

    g.setColour (colours::text);
    for (const float m : { sx, ex })
    {
        g.fillRect (m - 1.0f, 4.0f, 2.0f, ih);
        g.fillRoundedRectangle (m - 4.0f, 2.0f, 8.0f, 8.0f, 2.0f);
    }

    // The arrow sits at the edge where play begins and points along it: from the end leftwards
    // when reversed, otherwise from the start rightwards.
    const float ym = ih - 4.0f;
    juce::Path arrow;
    if (region.reverse)
        arrow.addTriangle (ex - 4.0f, ym - 5.0f, ex - 4.0f, ym + 5.0f, ex - 11.0f, ym);
    else
        arrow.addTriangle (sx + 4.0f, ym - 5.0f, sx + 4.0f, ym + 5.0f, sx + 11.0f, ym);
    g.fillPath (arrow);
}

void SampleWaveformView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The thumbnail fills in the background and signals its progress, so the picture grows with
    // each repaint.
    repaint();
}

//==============================================================================
bool SampleWaveformView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && samplefiles::hasSampleExtension (fileForAbsolutePath (files[0]));
}

void SampleWaveformView::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (! isInterestedInFileDrag (files))
        return;
    dropHover = true;
    repaint();
}

void SampleWaveformView::fileDragExit (const juce::StringArray&)
{
    dropHover = false;
    repaint();
}

void SampleWaveformView::filesDropped (const juce::StringArray& files, int, int)
{
    dropHover = false;
    repaint();
    if (files.isEmpty())
        return;
    const auto file = fileForAbsolutePath (files[0]);
    // Hovering tests only the name; the file is first opened here, after the cheaper extension
    // test. A refusal leaves the shown sample alone.
    if (! samplefiles::hasSampleExtension (file) || ! samplefiles::isAcceptableSampleFile (formatManager, file))
    {
        if (onDidRejectFile)
            onDidRejectFile();
        return;
    }
    // Loading comes first, so the callback finds the view already showing the new file.
    setSampleFile (file);
    if (onDidDropFile)
        onDidDropFile (file);
}
} // namespace grovik
