#pragma once

#include "ui/common/GrovikComponent.h"
#include "ui/common/MenuModel.h"
#include "ui/instrument/GlobalFXPanelView.h"
#include "ui/instrument/InstrumentEditView.h"
#include "ui/instrument/InstrumentThumbnailView.h"
#include "ui/instrument/LfoPanelView.h"
#include "ui/instrument/SampleBrowserView.h"
#include "ui/theme/FixedColourLookAndFeels.h"
#include "ui/theme/IconButtons.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace grovik
{
class FactorySampleStore;

// The instrument screen: the track tiles above the sound page of the chosen track (Sound), the
// send effects (FX) or the LFOs (MOD), with the sample row that steps through, lists or imports
// the track's sample, and the buttons that route tracks to audio or MIDI.
class InstrumentContainerView : public GrovikComponent, public juce::Component, public juce::Timer, public juce::ChangeListener
{
public:
    enum Page
    {
        soundPage = 0,
        fxPage = 1,
        modPage = 2
    };
    static constexpr int sampleApplyDelayMs = 250;

    // The look is the instrument panels' fixed-colour look, which the root view owns.
    InstrumentContainerView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&, CustomLookAndFeel&,
                             std::function<void()> onDidRejectSample);
    ~InstrumentContainerView() override;

    void selectTrack (int track);
    int getShownTrack() const noexcept { return currentTrack; }
    void showPage (int page);
    int getCurrentPage() const noexcept { return currentPage; }
    void updateOutputModeButton();
    // The sound page's MIDI mode, as the root view sets it after a restore.
    void setMidiMode (bool on) { editView.setMidiMode (on); }

    // The track menu of a tile (ids 1 "Re-roll", 2 "Lock ...") with what a result does; shown by
    // showTrackMenu at the tile.
    MenuModel buildTrackMenu (int track);
    void showTrackMenu (int track);
    static constexpr const char* lockItemText = "Lock (kit loads and re-rolls keep it)";

    // LFO assignment from the MOD page.
    void startLfoAssign (int lfo);

    // ---- The sample row ---------------------------------------------------------------------
    // The track's choices in stepping order: 0 first when its own file exists, then 1..count.
    std::vector<int> sampleChoices (int track) const;
    void stepSampleOption (int delta);
    // The option the label shows: a step waiting for its apply, else the stored choice.
    int shownSampleOption() const;
    void refreshSample();
    void updateSampleLabel();
    juce::String currentSamplePath() const;
    juce::String sampleStatusText() const;
    void showSampleBrowser();
    void importSampleFile (const juce::FileChooser& chooser);
    // The file an import or a drop hands over: loaded for the current track when it fits,
    // refused (onDidRejectSample) when it does not. True when it was taken.
    bool takeSampleFile (const juce::File& file);
    // A step not applied yet: its track and option (-1 none).
    struct PendingSample
    {
        int track = -1;
        int option = -1;
    };
    PendingSample getPendingSample() const noexcept { return pendingSample; }
    void cancelPendingSample();
    SampleBrowserContainerView* getSampleBrowser() const noexcept { return sampleBrowser.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::function<void()> onDidRequestKits;
    std::function<void (int track)> onDidRequestEq;
    std::function<void()> onDidRejectSample;
    // Where overlays (the sample browser) go; the root view sets itself.
    juce::Component* overlayHost = nullptr;

    // ---- Children, in creation order ----------------------------------------------------------
    const FactorySampleStore& sampleStore;
    juce::AudioFormatManager formatManager;
    InstrumentThumbnailContainerView tiles;
    InstrumentEditView editView;
    GlobalFXPanelView fxPanel;
    LfoPanelView lfoPanel;
    KnobStyleButton previousSampleButton { "<" };
    ClickableLabel sampleLabel;
    KnobStyleButton nextSampleButton { ">" };
    KnobStyleButton kitsButton { "Drum Kits" }, fxButton { "FX" }, modButton { "MOD" };
    KnobStyleButton importButton { "Import" }, allAudioButton { "Set All Audio" }, allMidiButton { "Set All MIDI" };
    KnobStyleButton outputModeButton { "MIDI" };

private:
    void setSampleArrowsEnabled (bool enabled);
    void applySampleOption (int track, int option);
    void closeSampleBrowser();

    int currentTrack = 0;
    int currentPage = soundPage;
    PendingSample pendingSample;
    std::unique_ptr<SampleBrowserContainerView> sampleBrowser;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InstrumentContainerView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentContainerView)
};
} // namespace grovik
