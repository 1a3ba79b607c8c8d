#pragma once

#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;
class ProjectStateService;

// One tile of the track grid: the track's name, whether it plays its sample or sends MIDI,
// whether kit changes leave its sound alone, and a flash while it sounds. A click selects the
// track, a right click asks for its menu.
class InstrumentThumbnailView : public juce::Component, public juce::SettableTooltipClient
{
public:
    InstrumentThumbnailView (int track, std::function<void (int track)> onDidSelect);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    const int track;
    const juce::String name;
    std::function<void (int track)> onDidSelect;
    std::function<void (int track)> onDidRequestMenu;
    bool selected = false;
    bool hovered = false;
    bool sounding = false;
    bool midiMode = false;
    bool locked = false;

private:
    theme::SvgIcon audioIcon, midiIcon, lockIcon;
};

// The twelve tiles, laid out like a pad controller: KICK to CLAP on the bottom row, CABASA top
// right. While its timer runs (the root view runs it while the screen shows) the tiles follow
// the tracks that sound, the MIDI routing and the lock flags.
class InstrumentThumbnailContainerView : public juce::Component, public juce::Timer
{
public:
    InstrumentThumbnailContainerView (GrovikAudioProcessor&, ProjectStateService&,
                                      std::function<void (int track)> onDidSelectTrack);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void setSelectedTrack (int track);
    int getSelectedTrack() const noexcept { return selectedTrack; }
    InstrumentThumbnailView& getTile (int track) { return *tiles[(size_t) juce::jlimit (0, 11, track)]; }
    const InstrumentThumbnailView& getTile (int track) const { return *tiles[(size_t) juce::jlimit (0, 11, track)]; }

    // Reads every tile's MIDI routing and lock mark; repaints the tiles that changed.
    void refreshMarks();

    std::function<void (int track)> onDidRequestTrackMenu;

private:
    void tileClicked (int track);

    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    std::array<std::unique_ptr<InstrumentThumbnailView>, 12> tiles;
    int selectedTrack = 0;
    std::function<void (int track)> onDidSelectTrack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentThumbnailContainerView)
};
} // namespace grovik
