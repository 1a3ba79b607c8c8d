#pragma once

// A step editor over a real processor and project, and a window that drives it with mouse events
// through its peer, as the desktop delivers them (presses, drags, releases, modifiers).

#include "WindowedSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectStateService.h"
#include "ui/beats/BeatEditorContainerView.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace brindlex::test
{
struct RecordingEditorDelegate : grovik::BeatEditorContainerViewDelegate
{
    void onDidSelectTrackPitch (int, juce::Component*, grovik::PitchSelectorComponent*) override {}
    void onDidTapRandomiser() override { ++randomiserTaps; }
    void onDidTapExport() override { ++exportTaps; }
    int randomiserTaps = 0;
    int exportTaps = 0;
};

struct StepEditorRig
{
    std::unique_ptr<grovik::GrovikAudioProcessor> processor = std::make_unique<grovik::GrovikAudioProcessor>();
    grovik::ProjectStateService& service = processor->getProjectStateService();
    RecordingEditorDelegate delegate;
    std::unique_ptr<grovik::BeatEditorContainerView> editor = makeEditor();

    std::unique_ptr<grovik::BeatEditorContainerView> makeEditor()
    {
        auto view = std::make_unique<grovik::BeatEditorContainerView> (*processor, service, processor->getUserSettings(), &delegate);
        view->setBounds (0, 0, 538, 344);
        view->stopTimer(); // tests run the poll themselves
        return view;
    }

    // The selected pad's note steps of a track, ascending.
    std::vector<int> steps (int track) const
    {
        std::vector<int> out;
        if (const auto* slot = service.getBeatSlot (service.getSelectedBeatSlot()))
            for (const auto& e : slot->events[(size_t) track])
                out.push_back (e.step);
        return out;
    }

    grovik::SingleTrackView& rowOf (int track) { return editor->getRow (11 - track); }
    grovik::StepButton& button (int track, int index) { return rowOf (track).getStepButton (index); }

    // The centre of a step button, a row's name or any child, in editor coordinates.
    juce::Point<int> centreOf (juce::Component& c) { return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()); }
    juce::Point<int> stepCentre (int track, int index) { return centreOf (button (track, index)); }

    // What the audio thread would publish: the playing pad and its step within the loop.
    void play (int pad, int loopStep, bool playing = true)
    {
        processor->getMutableScheduler().positionWord.store (((loopStep + 1) << 8) | (pad + 1));
        processor->transportPlaying.store (playing);
    }
};

// The editor on a desktop window; mouse events go through the window's peer.
struct EditorWindow
{
    juce::Component& content;
    juce::int64 time = (juce::int64) juce::Time::getMillisecondCounter();

    explicit EditorWindow (juce::Component& c) : content (c)
    {
        installHostXErrorHandler();
        content.addToDesktop (0);
        content.setVisible (true);
        drainMessages ("the window's first messages");
    }

    ~EditorWindow() { content.removeFromDesktop(); }

    void send (juce::Point<int> p, juce::ModifierKeys mods, juce::int64 advance)
    {
        auto* peer = content.getPeer();
        if (peer == nullptr)
            return;
        time += advance;
        // The desktop reads the keyboard modifiers of a mouse event from the current state.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                                mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, time);
    }

    // A press; a second press comes a second after the last event, so it never counts as a double click.
    void press (juce::Point<int> p, juce::ModifierKeys mods = {}, bool withRightButton = false)
    {
        send (p, mods.withoutMouseButtons(), 1000);
        send (p, mods.withFlags (withRightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier), 10);
    }
    void dragTo (juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        send (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier), 20);
    }
    void release (juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        send (p, mods.withoutMouseButtons(), 20);
        drainMessages ("the release's messages");
    }
    void click (juce::Point<int> p, juce::ModifierKeys mods = {}, bool withRightButton = false)
    {
        press (p, mods, withRightButton);
        release (p, mods);
    }
};
} // namespace brindlex::test
