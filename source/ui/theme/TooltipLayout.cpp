/*
 * Turns a tooltip's plain text into styled, measured text blocks and key names, and finds the
 * rectangle to show them in. layoutTooltip takes the text apart from both ends, first a title line
 * and then a trailing shortcut, and splits the rest into lead and body. Those two pass through
 * highlightGestureWords, which merges the ranges found by two scanners into one attributed string.
 * tooltipBoundsFor runs the whole layout for its size alone. Nothing is kept between calls except
 * the constant word list.
 */
#include "ui/theme/TooltipLayout.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

#include <algorithm>
#include <cmath>

namespace grovik::theme
{
namespace
{
constexpr float titleHeight = 15.5f;
constexpr float leadHeight = 15.5f;
constexpr float bodyHeight = 14.5f;
constexpr int maxLabelLength = 18;

// The search is case-sensitive, so both spellings are listed; a lower-case "click" or "drag" on
// its own is no gesture word.
const juce::StringArray& gestureWords()
{
    static const juce::StringArray words { "Right-click", "Right-drag", "Cmd-click", "Ctrl-click", "Shift-click",
                                           "Double-click", "Click", "Drag", "right-click", "right-drag",
                                           "cmd-click", "ctrl-click", "shift-click", "double-click" };
    return words;
}

// The hyphen counts as part of a word, so "Click" inside "Alt-Click" is not marked on its own.
bool isWordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-';
}

bool isLabelCharacter (juce::juce_wchar c)
{
    return (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == ' ' || c == '/' || c == '-';
}

struct Range
{
    // Indices into the juce::String, counted in characters, as substring takes them.
    int start, end; // end exclusive
};

// Appends whole-word matches in word-list order, not text order; the caller has to sort them.
void addGestureRanges (const juce::String& text, std::vector<Range>& ranges)
{
    const int length = text.length();
    for (const auto& word : gestureWords())
    {
        for (int from = text.indexOf (word); from >= 0; from = text.indexOf (from + 1, word))
        {
            const int end = from + word.length();
            const bool freeBefore = from == 0 || ! isWordCharacter (text[from - 1]);
            const bool freeAfter = end >= length || ! isWordCharacter (text[end]);
            if (freeBefore && freeAfter)
                ranges.push_back ({ from, end });
        }
    }
}

// Marks a short label that opens a sentence, colon included: in "Off. Left: pan" the sentence
// starts are 0 and 5, and the second gives the range 5 to 10.
void addLabelRanges (const juce::String& text, std::vector<Range>& ranges)
{
    std::vector<int> sentenceStarts { 0 };
    for (int i = text.indexOf (". "); i >= 0; i = text.indexOf (i + 1, ". "))
        sentenceStarts.push_back (i + 2);

    for (const int k : sentenceStarts)
    {
        const int colon = text.indexOfChar (k, ':');
        // The first test covers both a missing colon (-1) and an empty label; a label of 18
        // characters still passes, one of 19 does not.
        if (colon <= k || colon - k > maxLabelLength)
            continue;
        // A colon beyond the next ". " belongs to a later sentence, which has its own entry in
        // sentenceStarts.
        const int nextSentence = text.indexOf (k, ". ");
        if (nextSentence >= 0 && nextSentence < colon)
            continue;
        bool plain = true;
        for (int i = k; i < colon && plain; ++i)
            plain = isLabelCharacter (text[i]);
        if (plain)
            ranges.push_back ({ k, colon + 1 });
    }
}

juce::TextLayout layoutBlock (const juce::AttributedString& text)
{
    juce::TextLayout layout;
    // The width wraps the text; the huge height keeps long text from being cut off.
    layout.createLayout (text, tooltipMaxTextWidth, 10000000.0f);
    return layout;
}

// Measures where the lines really end, so a short tip comes out narrower than the wrapping width;
// no lines give 0.
float rightEdge (const juce::TextLayout& layout)
{
    float right = 0.0f;
    for (int i = 0; i < layout.getNumLines(); ++i)
        right = std::max (right, layout.getLine (i).getLineBoundsX().getEnd());
    return right;
}
} // namespace

juce::Font tooltipKeyFont() { return makeSemiBoldFont (13.0f); }
juce::Font tooltipKeyLabelFont() { return makeRegularFont (bodyHeight); }

float tooltipKeyCapWidth (const juce::String& key)
{
    return std::max (20.0f, std::ceil (tooltipKeyFont().getStringWidthFloat (key)) + 12.0f);
}

juce::AttributedString highlightGestureWords (const juce::String& text, float fontHeight, juce::Colour colour)
{
    const float height = juce::jlimit (0.1f, 10000.0f, fontHeight);
    std::vector<Range> ranges;
    addGestureRanges (text, ranges);
    addLabelRanges (text, ranges);
    // Stable, so of two ranges with the same start the gesture word, added first, stays ahead of
    // the label.
    std::stable_sort (ranges.begin(), ranges.end(), [] (const Range& a, const Range& b) { return a.start < b.start; });

    juce::AttributedString result;
    result.setJustification (juce::Justification::left);
    result.setWordWrap (juce::AttributedString::byWord);
    result.setLineSpacing (0.0f);

    const auto plainFont = makeRegularFont (height);
    const auto markedFont = makeSemiBoldFont (height);
    int position = 0;
    for (const auto& range : ranges)
    {
        // Text before position is already appended, so an overlapping range is dropped whole. In
        // "Click: opens" the word takes 0 to 5, the label 0 to 6 is skipped and the colon stays
        // plain.
        if (range.start < position)
            continue;
        if (range.start > position)
            result.append (text.substring (position, range.start), plainFont, colour);
        result.append (text.substring (range.start, range.end), markedFont, colours::accentStrong);
        position = range.end;
    }
    if (position < text.length())
        result.append (text.substring (position), plainFont, colour);
    return result;
}

TooltipLayout layoutTooltip (const juce::String& text)
{
    TooltipLayout layout;
    auto working = text.trim();

    juce::String title;
    if (working.containsChar ('\n'))
    {
        title = working.upToFirstOccurrenceOf ("\n", false, false).trim();
        working = working.fromFirstOccurrenceOf ("\n", false, false);
        if (title.isNotEmpty())
        {
            juce::AttributedString titleText;
            titleText.setJustification (juce::Justification::left);
            titleText.setWordWrap (juce::AttributedString::byWord);
            titleText.append (title, makeSemiBoldFont (titleHeight), colours::text);
            layout.blocks.push_back (layoutBlock (titleText));
        }
    }

    // The last "Key: " counts as a shortcut only at the very start or after a full stop, so the
    // words inside a sentence stay text. "Saves. Key: Cmd+S now." gives the keys "Cmd" and "S",
    // the label "now" and the remaining text "Saves.".
    const int keyAt = working.lastIndexOf ("Key: ");
    if (keyAt >= 0)
    {
        const auto before = working.substring (0, keyAt).trimEnd();
        if (keyAt == 0 || before.endsWithChar ('.'))
        {
            auto keyText = working.substring (keyAt + 5).trim();
            if (keyText.endsWithChar ('.'))
                keyText = keyText.dropLastCharacters (1);
            const auto combination = keyText.upToFirstOccurrenceOf (" ", false, false);
            layout.keys.addTokens (combination, "+", "");
            layout.keys.removeEmptyStrings();
            if (keyText.containsChar (' '))
                layout.keyLabel = keyText.fromFirstOccurrenceOf (" ", false, false).trim();
            working = working.substring (0, keyAt).trim();
        }
    }

    // The lead keeps its full stop; without a ". " the whole text is lead and body stays empty.
    juce::String lead = working, body;
    const int sentenceEnd = working.indexOf (". ");
    if (sentenceEnd >= 0)
    {
        lead = working.substring (0, sentenceEnd + 1);
        body = working.substring (sentenceEnd + 1).trim();
    }
    if (lead.isNotEmpty())
        layout.blocks.push_back (layoutBlock (highlightGestureWords (lead, leadHeight,
                                                                     title.isEmpty() ? colours::text : colours::controlText)));
    if (body.isNotEmpty())
        layout.blocks.push_back (layoutBlock (highlightGestureWords (body, bodyHeight, colours::controlText)));

    // Gaps go only between blocks: heights 15 and 30 give 15 + 30 + 5 = 50, and a key row below
    // adds 20 + 9.
    for (size_t i = 0; i < layout.blocks.size(); ++i)
    {
        layout.width = std::max (layout.width, rightEdge (layout.blocks[i]));
        layout.height += layout.blocks[i].getHeight() + (i > 0 ? tooltipBlockGap : 0.0f);
    }

    if (! layout.keys.isEmpty())
    {
        float row = 0.0f;
        for (const auto& key : layout.keys)
            row += tooltipKeyCapWidth (key) + tooltipKeyGap;
        if (layout.keyLabel.isNotEmpty())
            row += tooltipKeyLabelFont().getStringWidthFloat (layout.keyLabel) + 6.0f;
        // Each cap added a gap, so one is taken off again: caps of 30 and 20 with a label of 40
        // make 34 + 24 + 46 - 4 = 100.
        row -= tooltipKeyGap;
        layout.width = std::max (layout.width, row);
        layout.height += tooltipKeyRowHeight + (layout.blocks.empty() ? 0.0f : tooltipKeyRowGap);
    }
    return layout;
}

// Opens the tip towards the parent's centre. In a 1000 by 800 parent at the origin, a mouse at
// (900, 100) and a 200 wide tip give x = 688 and y = 106.
juce::Rectangle<int> tooltipBoundsFor (const juce::String& text, juce::Point<int> mouse, juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (text);
    // Rounded up so that a fractional text width or height still fits inside the margins.
    const int w = (int) std::ceil (layout.width + 2.0f * tooltipMarginX);
    const int h = (int) std::ceil (layout.height + 2.0f * tooltipMarginY);
    const int x = mouse.x > parentArea.getCentreX() ? mouse.x - w - 12 : mouse.x + 24;
    const int y = mouse.y > parentArea.getCentreY() ? mouse.y - h - 6 : mouse.y + 6;
    // Moves the tip back inside the parent, and shrinks it if it is larger than the parent.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}
} // namespace grovik::theme
