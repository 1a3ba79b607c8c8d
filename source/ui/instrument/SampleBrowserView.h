#pragma once

#include "ui/theme/ListBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace grovik
{
class FactorySampleStore;

// A label that reports any mouse press.
class ClickableLabel : public juce::Label
{
public:
    void mouseDown (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }
    std::function<void()> onClick;
};

// The list of the samples one track can play: its own file (when it exists) and its factory
// choices. Rows are read once, when the list is made.
class SampleBrowserView : public juce::Component
{
public:
    static constexpr int rowHeight = 19;

    SampleBrowserView (const FactorySampleStore& store, int track, std::function<void (int option)> onDidPickOption);
    ~SampleBrowserView() override;

    void resized() override;
    void pickRow (int row);

    juce::StringArray rowTexts;
    std::vector<int> rowOptions; // 0 the track's own file, n >= 1 factory choice n
    std::function<void (int option)> onDidPickOption;
    PresetListBoxModel model;
    HoverableListBox list { "sampleList" };
};

// The transparent layer over the editor that holds the sample list's card; a press outside the
// card closes it. Its owner deletes it after it reports the dismissal.
class SampleBrowserContainerView : public juce::Component
{
public:
    SampleBrowserContainerView (const FactorySampleStore& store, int track, juce::Rectangle<int> card,
                                std::function<void (int option)> onDidPickOption, std::function<void()> onDidDismiss);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void dismiss();

    SampleBrowserView browser;
    const juce::Rectangle<int> card;
    std::function<void (int option)> onDidPickOption;
    std::function<void()> onDidDismiss;
};
} // namespace grovik
