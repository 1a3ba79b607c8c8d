#pragma once

#include "export/AudioExportService.h"
#include "model/ProjectStateService.h"
#include "ui/beats/BeatThumbnailViewV2.h"
#include "ui/beats/MasterStripView.h"
#include "ui/beats/PadNotePanel.h"
#include "ui/beats/RenderedPadLoader.h"
#include "ui/beats/SwingTracksPanel.h"
#include "ui/common/GrovikComponent.h"
#include "ui/common/MenuModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace grovik
{
class BeatThumbnailContainerViewDelegate
{
public:
    virtual ~BeatThumbnailContainerViewDelegate() = default;
    // A pad holding rendered audio became the selected or playing pad.
    virtual void onDidSelectPadSlot (int pad) = 0;
    virtual void onDidSelectPad (int pad) = 0;
};

// The bank of sixteen beat pads with the panel area under them (master strip, pad-note panel or
// swing panel). It keeps the pads' looks in step with the project, the processor and the
// sequencer, carries out what the pads ask for, and loads rendered pads' audio into the engine.
class BeatThumbnailContainerView : public GrovikComponent,
                                   public juce::Component,
                                   public juce::ValueTree::Listener,
                                   public juce::DragAndDropContainer,
                                   public BeatThumbnailViewV2Delegate,
                                   public ProjectStateService::Listener,
                                   public AudioExportService::Listener,
                                   public RenderedPadLoader::Receiver
{
public:
    static constexpr int numPads = 16;
    static constexpr int padHeight = 59;
    static constexpr int rowPitch = 65;
    static constexpr int panelTop = 262;
    // The pad grid's height: four rows of pads.
    static constexpr int padAreaHeight = 3 * rowPitch + padHeight;
    static constexpr int timerIntervalMs = 33;

    // Menu ids of the pad menu.
    enum MenuId
    {
        copyId = 1,
        pasteId = 2,
        clearId = 3,
        renameId = 4,
        varySubtleId = 5,
        varyMediumId = 6,
        varyStrongId = 7
    };

    BeatThumbnailContainerView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&,
                                BeatThumbnailContainerViewDelegate*, AudioExportService*);
    ~BeatThumbnailContainerView() override;

    std::vector<juce::Component*> getPadViews();
    BeatThumbnailViewV2& getPad (int pad) { return *pads[(size_t) pad]; }
    int getPadAreaHeight() const noexcept { return std::min (padAreaHeight, getHeight()); }

    // The countdown (1..4, 0 none) and the flash of a pad queued at a play position in beats.
    static int countdownAt (double beats);
    static bool flashAt (double beats);

    // The pad's menu, or nothing for a rendered pad; onDidRequestPadMenu shows it at the pad.
    std::optional<MenuModel> buildPadMenu (int pad);

    // Play-state poll (the timer's work).
    void refreshPlayState();

    // BeatThumbnailViewV2Delegate
    void onDidSelectPad (int pad) override;
    void onDidToggleLock (int pad) override;
    void onDidTapNote (int pad) override;
    void onDidStartDrag (int pad) override;
    void onDidRequestPadMenu (int pad) override;
    void onDidDropPad (int fromPad, int toPad) override;

    // ProjectStateService::Listener
    void onDidRestoreProjectState() override;
    void onDidChangeBeat (int pad) override;
    void onDidChangeTrackEvents (int pad, int track) override;
    void onDidChangePadNote (int pad, int note) override;
    void onDidChangeSwing() override;
    void onDidChangePadNames() override;
    void onDidChangeMidiMode() override;

    // AudioExportService::Listener
    void onDidStartMixExport() override;
    void onDidEndMixExport() override;
    void onDidClearRenderedBeat (int pad) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void visibilityChanged() override;
    void resized() override;

    // RenderedPadLoader::Receiver
    void onDidLoadRenderedAudio (RenderedPadLoader::Result result) override;

    // Rendered audio that the engine's full command queue could not take yet, per pad; offered
    // to the queue again on every tick.
    bool hasWaitingRenderedAudio (int pad) const { return waitingAudio[(size_t) pad] != nullptr; }
    void sendWaitingRenderedAudio();

    std::array<std::unique_ptr<BeatThumbnailViewV2>, numPads> pads;
    int selectedPad = 0;
    BeatThumbnailContainerViewDelegate* delegate;
    AudioExportService* exportService;
    MasterStripView masterStrip;
    PadNotePanel padNotePanel;
    SwingTracksPanel swingPanel;

private:
    struct PlayStateTimer : juce::Timer
    {
        std::function<void()> callback;
        void timerCallback() override { callback(); }
    } playStateTimer;

    void _refreshPads();
    void _refreshPadEmpty (int pad);
    void _refreshSelection();
    void _refreshMidiMode();
    void _handlePropertyChange (const juce::String& treeType, const juce::String& property);
    void _openSwingPanel();
    void _closeSwingPanel();
    void _onPadNotePanelClosed();

    // Rendered pads: every load and every clear raises the pad's generation, so a load that a
    // newer one or a clear overtook never lands; audio the queue cannot take waits here and is
    // offered again on the next tick.
    void _loadRenderedPad (int pad);
    void _loadAllRenderedPads();

    std::array<std::uint32_t, numPads> renderGenerations {};
    std::array<std::unique_ptr<juce::AudioBuffer<float>>, numPads> waitingAudio;
    std::array<double, numPads> waitingRates {};
    // Declared last: destroyed first, so its worker is joined before anything it reports to goes.
    std::unique_ptr<RenderedPadLoader> loader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatThumbnailContainerView)
};
} // namespace grovik
