/*
 * Shows and edits the mutation settings: a cycle count with step buttons, a grid of level buttons
 * and a ring that follows playback. Clicks write to the project service, and the widgets are then
 * set from what the service returns, so a change made elsewhere appears in the same way. Property
 * changes that arrive off the message thread are posted to it before a widget is touched. The ring
 * takes another path: a timer polls an atomic value of the scheduler. The container covers the
 * area around the card, and a press outside the card detaches the container, stops that timer and
 * calls the owner back.
 */
#include "ui/shell/RandomiserView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <cmath>

namespace grovik
{
namespace
{
// Indexed by column, which is one more than the level the project holds: OFF is column 0 and level
// -1, XL is column 4 and level 3.
constexpr const char* levelTexts[RandomiserView::levelCount] { "OFF", "S", "M", "L", "XL" };
constexpr const char* rowTexts[RandomiserView::layerCount] { "NOTES", "LOCKS", "FX" };
// Must keep the order of rowTexts, because one layer index picks the caption, the tooltip and the
// layer passed to the project service.
constexpr std::string_view rowTooltipIds[RandomiserView::layerCount] { "mutate.notes", "mutate.locks", "mutate.fx" };
} // namespace

//==============================================================================
void RandomiserSliderCustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                              bool isMouseOverButton, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // A lit button returns early, so hovering over it changes nothing.
    if (button.getToggleState())
    {
        theme::drawSelectedCell (g, { 0.0f, 0.0f, w, h });
        return;
    }
    // The half-pixel inset puts the one-pixel outline on whole pixels: a 40 by 20 button gets a 39
    // by 19 box. The lower limit of 0 covers a button that has no size yet.
    const juce::Rectangle<float> box (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f));
    g.setColour (isMouseOverButton ? theme::colours::hoverFill : theme::colours::widgetBackground);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (theme::colours::outline);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);
}

juce::Font RandomiserSliderCustomLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeRegularFont (11.0f);
}

void RandomiserSliderCustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.getToggleState() ? theme::colours::accentStrong : theme::colours::controlText);
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, 1);
}

//==============================================================================
void CircularProgressView::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    g.setColour (theme::colours::controlText);
    // Inset by 1 because half of the two-pixel stroke lies outside the ellipse's path and would be
    // cut off at the component's edge.
    g.drawEllipse (1.0f, 1.0f, std::max (0.0f, W - 2.0f), std::max (0.0f, H - 2.0f), 2.0f);
    if (! (progress >= 0.0f && progress <= 1.0f)) // also refuses NaN
        return;

    const juce::Point<float> centre (W / 2.0f, H / 2.0f);
    const float r = std::min (W, H) / 2.0f;
    // Angle 0 points right and grows clockwise, since y runs downwards, so a quarter turn is taken
    // off to start at twelve o'clock. Progress 0 points up, 0.25 gives angle 0 and points right.
    const float a = progress * juce::MathConstants<float>::twoPi - juce::MathConstants<float>::halfPi;
    juce::Path hand;
    hand.startNewSubPath (centre);
    hand.lineTo (centre.x + std::cos (a) * r, centre.y + std::sin (a) * r);
    g.strokePath (hand, juce::PathStrokeType (2.0f));
}

//==============================================================================
RandomiserView::RandomiserView (GrovikAudioProcessor& p, ProjectStateService& s)
    : processor (p),
      projectService (s),
      loopCounterDown ("loopCounterDown", theme::icons::chevronLeft),
      loopCounterUp ("loopCounterUp", theme::icons::chevronRight)
{
    const auto cyclesTooltip = tooltipText ("mutate.cycles");
    for (auto* button : { &loopCounterDown, &loopCounterUp })
    {
        button->setTooltip (cyclesTooltip);
        addAndMakeVisible (*button);
    }
    // Neither handler touches the number; it is rewritten when a change of the cycle property
    // reaches handlePropertyChange.
    loopCounterDown.onClick = [this] { projectService.stepRandomiserCycle (-1); };
    loopCounterUp.onClick = [this] { projectService.stepRandomiserCycle (1); };

    title.setText ("MUTATE", juce::dontSendNotification);
    title.setFont (makeSemiBoldFont (12.5f).withExtraKerningFactor (0.16f));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setColour (juce::Label::textColourId, theme::colours::controlText);
    title.setTooltip (tooltipText ("mutate.title"));
    addAndMakeVisible (title);

    // Read once here so that the first paint does not have to wait for a timer tick. Relaxed order
    // is enough, as no other data is read on the strength of this value.
    ring.progress = processor.getScheduler().randomiserProgress.load (std::memory_order_relaxed);
    addAndMakeVisible (ring);

    cyclesValue.setFont (makeSemiBoldFont (14.0f));
    cyclesValue.setJustificationType (juce::Justification::centred);
    cyclesValue.setColour (juce::Label::textColourId, theme::colours::text);
    cyclesValue.setTooltip (cyclesTooltip);
    addAndMakeVisible (cyclesValue);

    addSectionLabel (cyclesCaption, "CYCLES", cyclesTooltip);
    for (int layer = 0; layer < layerCount; ++layer)
    {
        const auto rowTooltip = tooltipText (rowTooltipIds[layer]);
        addSectionLabel (rowCaptions[(size_t) layer], rowTexts[layer], rowTooltip);
        for (int column = 0; column < levelCount; ++column)
        {
            // Stored row by row, by the same formula as levelButton: layer 1, column 2 is at 1 * 5
            // + 2 = 7.
            auto& button = levelButtons[(size_t) (layer * levelCount + column)];
            button = std::make_unique<juce::TextButton> (levelTexts[column]);
            button->setTooltip (rowTooltip);
            button->setLookAndFeel (&feel);
            // The lit state comes only from the project, never from the click itself.
            button->setClickingTogglesState (false);
            button->onClick = [this, layer, column] { chooseLevel (layer, column); };
            addAndMakeVisible (*button);
        }
    }

    // Runs after the loop because refreshLevels dereferences each button. The listener is added
    // last, so a project change cannot reach a half-built card.
    refreshLevels();
    refreshCycles();
    projectService.addTemporaryStateListener (this);
}

RandomiserView::~RandomiserView()
{
    // The timer and the listener go first, so neither can call into a card that is being taken
    // apart. The buttons then drop their reference to the look, which is a member of this card.
    stopTimer();
    projectService.removeTemporaryStateListener (this);
    for (auto& button : levelButtons)
        button->setLookAndFeel (nullptr);
}

void RandomiserView::addSectionLabel (juce::Label& label, const juce::String& text, const juce::String& tooltip)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeRegularFont (11.0f).withExtraKerningFactor (0.08f));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, theme::colours::secondaryText);
    label.setTooltip (tooltip);
    addAndMakeVisible (label);
}

void RandomiserView::chooseLevel (int layer, int column)
{
    // Column to level: L is column 3 and is passed as 2, OFF is passed as -1.
    projectService.setMutateLevel (layer, column - 1);
    // Heard at once: the playing pad mutates with the new level without waiting for its cycle.
    processor.mutateBeatSlot (projectService.getSelectedBeatSlot());
    // Lights the button from the stored level and not from the clicked column, even if the write
    // raised no property change.
    refreshLevels();
}

void RandomiserView::refreshLevels()
{
    for (int layer = 0; layer < layerCount; ++layer)
    {
        // With level 1 the button in column 2, M, is lit and the rest of its row goes dark. A
        // level outside -1..3 would leave the whole row dark.
        const int level = projectService.getMutateLevel (layer);
        for (int column = 0; column < levelCount; ++column)
            levelButton (layer, column).setToggleState (column - 1 == level, juce::dontSendNotification);
    }
}

void RandomiserView::refreshCycles()
{
    const int cycles = projectService.getRandomiserCycle();
    cyclesValue.setText (cycles == 0 ? juce::String ("OFF") : juce::String (cycles), juce::dontSendNotification);
}

void RandomiserView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The settings are properties of the temporary tree itself, not of its track trees.
    if (! tree.hasType (nodes::temporaryProjectState))
        return;
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // On the message thread the widgets are updated before the code that changed the property
        // carries on.
        handlePropertyChange (property);
        return;
    }
    // The property is copied, since the reference ends with this call. The value is not carried
    // along: it is read from the service when the posted call runs, so the latest one is shown. If
    // the card is gone by then, nothing happens.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<RandomiserView> (this), property] {
        if (safe != nullptr)
            safe->handlePropertyChange (property);
    });
}

void RandomiserView::handlePropertyChange (const juce::Identifier& property)
{
    // A change to one level property reads all three layers again, so no mapping from property to
    // row is needed.
    if (property == juce::Identifier (keys::randomiserCycle))
        refreshCycles();
    else if (property == juce::Identifier (keys::mutateNotesOff) || property == juce::Identifier (keys::mutateLocksLevel)
             || property == juce::Identifier (keys::mutateFxLevel) || property == juce::Identifier (keys::randomiserAmount))
        refreshLevels();
}

void RandomiserView::timerCallback()
{
    ring.progress = processor.getScheduler().randomiserProgress.load (std::memory_order_relaxed);
    ring.repaint();
}

void RandomiserView::paint (juce::Graphics& g)
{
    theme::drawCard (g, getLocalBounds());
    g.setColour (theme::colours::outline);
    // Lies midway in the gap that resized leaves between the cycle row, ending at 10 + 24 + 28 =
    // 62, and the first level row, starting 9 lower at 71.
    g.drawLine (10.0f, 66.5f, (float) getWidth() - 10.0f, 66.5f, 1.0f);
}

void RandomiserView::resized()
{
    // Each removeFrom call shrinks the area for the ones after it, so the order of these steps is
    // the layout.
    auto area = getLocalBounds().reduced (10);

    auto header = area.removeFromTop (24);
    ring.setBounds (header.removeFromRight (20).withSizeKeepingCentre (20, 20));
    title.setBounds (header);

    auto cycles = area.removeFromTop (28);
    cyclesCaption.setBounds (cycles.removeFromLeft (52));
    loopCounterDown.setBounds (cycles.removeFromLeft (22).withSizeKeepingCentre (18, 18));
    loopCounterUp.setBounds (cycles.removeFromRight (22).withSizeKeepingCentre (18, 18));
    cyclesValue.setBounds (cycles);

    area.removeFromTop (9);

    // Takes off 52 for the caption and 12 for the four gaps of 3 between five buttons. At the card
    // width of 236 that is (216 - 52 - 12) / 5 = 30, with the remainder left at the right.
    const int b = std::max (0, (area.getWidth() - 52 - 12) / 5);
    for (int layer = 0; layer < layerCount; ++layer)
    {
        auto row = area.removeFromTop (28);
        rowCaptions[(size_t) layer].setBounds (row.getX(), row.getY(), std::min (52, row.getWidth()), row.getHeight());
        auto slots = row.withTrimmedLeft (52);
        for (int column = 0; column < levelCount; ++column)
        {
            const auto slot = slots.removeFromLeft (b);
            slots.removeFromLeft (3);
            levelButton (layer, column).setBounds (slot.withSizeKeepingCentre (b, 20));
        }
    }
}

//==============================================================================
RandomiserContainerView::RandomiserContainerView (GrovikAudioProcessor& p, ProjectStateService& s,
                                                  juce::Rectangle<int> cardBounds, std::function<void()> dismiss)
    : onDismiss (std::move (dismiss)),
      card (std::make_unique<RandomiserView> (p, s))
{
    addAndMakeVisible (*card);
    card->setBounds (cardBounds);
}

void RandomiserContainerView::mouseDown (const juce::MouseEvent& event)
{
    if (card->getBounds().contains (event.getPosition()))
        return;
    // This detaches the container without destroying it, so the card and the callback can still be
    // used below. The callback comes last, and nothing of this object is used after it.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    card->stopTimer();
    if (onDismiss)
        onDismiss();
}
} // namespace grovik
