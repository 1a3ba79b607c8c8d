/*
 * Draws a piano keyboard and turns mouse presses on it into note callbacks. The first visible note
 * and the octave count decide which notes the keys stand for: layoutKeys hands them out with the
 * bounds, and each key then paints itself from its owner's selection and held set. A press changes
 * no state here; it leaves through onKeyDown and onKeyUp, and a new selection comes in through
 * setSelectedNote. The key vectors must match octaveCount before layoutKeys runs, since it indexes
 * them by octave.
 */
#include "ui/theme/PitchKeyboardView.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace grovik
{
namespace
{
constexpr int whiteOffsets[] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int blackOffsets[] = { 1, 3, 6, 8, 10 };
// The white-key edge, counted from the octave's C, that each black key straddles. Edge 3 is absent
// because no black key lies between E and F.
constexpr int blackBoundaries[] = { 1, 2, 4, 5, 6 };

// The 1 px inset on either side leaves a 2 px gap between neighbouring keys.
juce::Path keyShape (float w, float h, float radius)
{
    const float width = std::max (0.0f, w - 2.0f);
    const float r = std::min ({ radius, width / 2.0f, h / 2.0f });
    juce::Path path;
    path.addRoundedRectangle (1.0f, 0.0f, width, h, r, r, false, false, true, true);
    return path;
}
} // namespace

PitchKeyboardView::Key::Key (PitchKeyboardView& o, bool black) : owner (o), isBlack (black)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PitchKeyboardView::Key::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    const float w = (float) getWidth(), h = (float) getHeight();
    // A black key lies over white ones, so its margins and rounded corners would show them without
    // this fill.
    if (isBlack)
        g.fillAll (colours::panelBackground);

    const bool selected = note == owner.selectedNote;
    const bool hovered = isMouseOver();
    g.setColour (selected ? colours::accent
                 : isBlack ? (hovered ? colours::blackKeyHover : colours::blackKey)
                           : (hovered ? colours::whiteKeyHover : colours::whiteKey));
    g.fillPath (keyShape (w, isBlack ? h - 1.0f : h, isBlack ? 2.0f : 3.0f));

    const bool held = ! selected && owner.heldNotes.count (note) > 0;
    if (held)
    {
        const float bottomGap = isBlack ? 3.0f : 4.0f;
        g.setColour (isBlack ? colours::controlText : colours::heldNoteMark);
        g.fillEllipse (w / 2.0f - 2.0f, h - bottomGap - 4.0f, 4.0f, 4.0f);
    }

    if (! isBlack && note % 12 == 0)
    {
        // The dot of a held white key spans h - 8 to h - 4, so the label then ends at h - 9, just
        // above it.
        const float bottom = h - (held ? 9.0f : 2.0f);
        const float boxHeight = std::min (11.0f, std::max (0.0f, bottom));
        g.setColour (selected ? colours::textOnAccent : colours::keyLabel);
        g.setFont (makeRegularFont (9.5f));
        g.drawText (keyLabelFor (note, owner.octaveForMiddleC),
                    juce::Rectangle<float> (1.0f, bottom - boxHeight, std::max (0.0f, w - 2.0f), boxHeight),
                    juce::Justification::centred, false);
    }
}

void PitchKeyboardView::Key::mouseDown (const juce::MouseEvent&)
{
    if (owner.onKeyDown)
        owner.onKeyDown (note);
}

void PitchKeyboardView::Key::mouseUp (const juce::MouseEvent&)
{
    // JUCE sends the release to the key where the press began, even when the pointer has left it.
    if (owner.onKeyUp)
        owner.onKeyUp (note);
}

//==============================================================================
PitchKeyboardView::PitchKeyboardView()
{
    rebuildKeys();
}

// Note 60 with middle C in octave 3 gives 5 + 3 - 5, so "C3"; note 0 gives "C-2".
juce::String PitchKeyboardView::keyLabelFor (int note, int middleCOctave)
{
    return "C" + juce::String (note / 12 + middleCOctave - 5);
}

void PitchKeyboardView::rebuildKeys()
{
    whiteKeys.clear();
    blackKeys.clear();
    for (int i = 0; i < octaveCount * 7; ++i)
    {
        whiteKeys.push_back (std::make_unique<Key> (*this, false));
        addAndMakeVisible (*whiteKeys.back());
    }
    // Added after the white keys, so they lie in front and take the clicks where the two overlap.
    for (int i = 0; i < octaveCount * 5; ++i)
    {
        blackKeys.push_back (std::make_unique<Key> (*this, true));
        addAndMakeVisible (*blackKeys.back());
    }
}

void PitchKeyboardView::recentreOn (int note)
{
    if (note >= firstVisibleNote && note < firstVisibleNote + 12 * octaveCount)
        return;
    // The start stays a multiple of 12, so the window begins on a C. With 3 octaves, note 60 gives
    // 12 * (5 - 1) = 48, which puts its octave in the middle.
    firstVisibleNote = juce::jlimit (0, maxFirstVisibleNote(), 12 * (note / 12 - (octaveCount - 1) / 2));
}

void PitchKeyboardView::layoutKeys()
{
    const float c = (float) getWidth() / (float) std::max (1, 7 * octaveCount);
    const int height = getHeight();
    const int blackWidth = juce::roundToInt (0.6f * c);
    const int blackHeight = juce::roundToInt (0.58f * (float) height);

    auto place = [] (Key& key, int note, juce::Rectangle<int> bounds) {
        const bool changed = key.note != note;
        key.note = note;
        key.setBounds (bounds);
        // A scroll changes notes but not bounds, and setBounds alone would then repaint nothing.
        if (changed)
            key.repaint();
    };

    for (int i = 0; i < octaveCount; ++i)
    {
        for (int j = 0; j < 7; ++j)
        {
            const int m = 7 * i + j;
            // Neighbours round the same edge, so they meet without a gap: at width 400 with 3
            // octaves, key 0 spans 0 to 19 and key 1 starts at 19.
            const int left = juce::roundToInt ((float) m * c), right = juce::roundToInt ((float) (m + 1) * c);
            place (*whiteKeys[(size_t) m], firstVisibleNote + 12 * i + whiteOffsets[j], { left, 0, right - left, height });
        }
        for (int j = 0; j < 5; ++j)
        {
            const int x = juce::roundToInt ((float) (7 * i + blackBoundaries[j]) * c) - blackWidth / 2;
            place (*blackKeys[(size_t) (5 * i + j)], firstVisibleNote + 12 * i + blackOffsets[j], { x, 0, blackWidth, blackHeight });
        }
    }
}

void PitchKeyboardView::resized()
{
    const int count = std::max (1, getWidth() / octaveWidth);
    if (count != octaveCount)
    {
        octaveCount = count;
        rebuildKeys();
    }
    // Must precede layoutKeys, which reads firstVisibleNote.
    recentreOn (selectedNote);
    layoutKeys();
}

void PitchKeyboardView::setSelectedNote (int note)
{
    selectedNote = juce::jlimit (0, 127, note);
    recentreOn (selectedNote);
    layoutKeys();
    // A selection inside the window moves no key, so the old and new keys need this repaint to
    // change colour.
    repaintKeys();
}

void PitchKeyboardView::setHeldNotes (std::set<int> notes)
{
    if (notes == heldNotes)
        return;
    heldNotes = std::move (notes);
    repaintKeys();
}

void PitchKeyboardView::shiftOctaves (int octaves)
{
    // Unlike a resize, this may leave the selected note out of view.
    firstVisibleNote = juce::jlimit (0, maxFirstVisibleNote(), firstVisibleNote + 12 * octaves);
    layoutKeys();
    repaintKeys();
}

void PitchKeyboardView::repaintKeys()
{
    for (auto& key : whiteKeys)
        key->repaint();
    for (auto& key : blackKeys)
        key->repaint();
}
} // namespace grovik
