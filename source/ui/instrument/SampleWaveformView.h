#pragma once

#include "model/SampleRegion.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <vector>

namespace grovik
{
// The current track's sample with its play region: drag either edge, drag out a new region or
// double-click for the whole sample; released edges snap to the nearest zero crossing within
// 5 ms. A sample file dropped on it is checked and, when it fits, loaded.
class SampleWaveformView : public juce::Component,
                           public juce::SettableTooltipClient,
                           public juce::FileDragAndDropTarget,
                           public juce::ChangeListener
{
public:
    enum class DragMode
    {
        None = 0,
        StartEdge = 1,
        EndEdge = 2,
        NewRegion = 3
    };

    static constexpr float edgeGrabPixels = 6.0f;

    SampleWaveformView();
    ~SampleWaveformView() override;

    // Shows and loads a sample; an empty File, or a file the sample check refuses (the check
    // every reader of a sample makes), shows none. Loading the file already shown does nothing.
    void setSampleFile (const juce::File& file);
    const juce::File& getSampleFile() const noexcept { return loadedFile; }
    bool hasWaveform() const { return thumbnail.getTotalLength() > 0.0; }

    // The zero crossing nearest p within 5 ms, or p when there is none (or nothing to snap on).
    float snapToZeroCrossing (float p) const;
    // A mouse x in the view's coordinates as a fraction of the sample, 0..1.
    float fractionAt (float x) const;
    // The region rules every region the view produces keeps.
    static sample::Region applyRegionRules (sample::Region region);

    std::function<void (const juce::File&)> onDidDropFile;
    std::function<void()> onDidRejectFile;
    std::function<void (const sample::Region&, bool gestureStart, bool final)> onDidChangeRegion;

    sample::Region region;
    DragMode dragMode = DragMode::None;
    juce::String statusText;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isDropHovered() const noexcept { return dropHover; }

private:
    void loadSampleData (const juce::File& file);
    void paintRegionOverlay (juce::Graphics&, float iw, float ih);
    void storeAndReport (sample::Region newRegion, bool gestureStart, bool final);

    float anchor = 0.0f;
    bool gestureStartPending = false;
    std::vector<float> mono;
    double sampleRate = 0.0;
    bool dropHover = false;
    juce::File loadedFile;
    juce::Time loadedModified;
    juce::int64 loadedSize = -1;

    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioThumbnail thumbnail { 512, formatManager, thumbnailCache };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleWaveformView)
};
} // namespace grovik
