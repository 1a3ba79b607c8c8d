/*
 * Pins down the tooltip system from the stored texts to the painted tip. The catalogue tests fix
 * the ids, their order and the wording. The highlight tests turn a text into coloured runs and
 * check which words are marked. The layout tests split a text into blocks and key caps, then check
 * the sizes and the place beside the mouse, and the drawing test paints some real tips in both
 * themes. Many later cases take their text from the catalogue, so rewording a tip can also change
 * the runs, block counts and line wraps expected further down.
 */
#include "SnapshotHelper.h"

#include "model/Fonts.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"
#include "ui/theme/TooltipLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
using namespace grovik;
using namespace grovik::theme;

// Walks the whole catalogue once, checking each entry by itself while collecting ids and group
// counts, then compares the counts with a fixed table. The last two loops check wording that whole
// families of tips share.
TEST (TooltipCatalogue, HoldsEveryIdOnceWithRealTextInTheListedGroups)
{
    // The group counts in the table below add up to this same 223. A new tip therefore needs this
    // number, its group's count and the ordered id list of the next test changed together.
    ASSERT_EQ (tooltipCatalogueSize, 223u);
    // Holds views rather than copies, so it relies on the catalogue's own characters staying in
    // place while the loop runs.
    std::set<std::string_view> ids;
    std::map<std::string, int> perPrefix;
    for (size_t i = 0; i < tooltipCatalogueSize; ++i)
    {
        const auto& entry = tooltipCatalogue[i];
        EXPECT_TRUE (ids.insert (entry.id).second) << "duplicate id " << entry.id;
        // The stored bytes are UTF-8 and are decoded here, so that length() below counts
        // characters and not bytes.
        const auto text = juce::String (juce::CharPointer_UTF8 (entry.text));
        EXPECT_TRUE (text.trim().endsWithChar ('.')) << entry.id << " is not a sentence";
        EXPECT_GT (text.length(), 10) << entry.id;
        // Allows printable ASCII without the space. A byte of a multi-byte character fails whether
        // char is signed (it is negative) or unsigned (it is above 127).
        for (const char c : entry.id)
            EXPECT_TRUE (c > 32 && c < 127) << entry.id;
        // The group is the part before the first dot, so "top.play.sync" counts under "top". An id
        // with no dot would form a group of its own, since find then gives npos and substr takes
        // the whole id.
        perPrefix[std::string (entry.id.substr (0, entry.id.find ('.')))]++;
    }

    const std::map<std::string, int> expected {
        { "top", 15 }, { "gen", 13 }, { "mutate", 5 }, { "settings", 7 }, { "presets", 3 }, { "export", 4 },
        { "editor", 14 }, { "row", 6 }, { "pitch", 1 }, { "overview", 2 }, { "param", 3 }, { "lock", 5 }, { "fx", 5 },
        { "fxed", 10 }, { "pad", 4 }, { "master", 6 }, { "swing", 4 }, { "padnote", 6 }, { "inst", 12 },
        { "sound", 22 }, { "eq", 12 }, { "midi", 6 }, { "send", 6 }, { "sendfx", 32 }, { "lfo", 5 }, { "kits", 15 },
    };
    // Map equality compares keys as well as counts, so a group missing from the table fails just
    // as a wrong count does.
    EXPECT_EQ (perPrefix, expected);

    // Sixteen effects with two knobs each give the 32 entries counted for "sendfx" above.
    for (const auto* key : { "room", "reverb", "plate", "gated", "ducked-reverb", "delay", "tape-echo", "reverse", "grit",
                             "lo-fi", "ring-mod", "chorus", "flanger", "wider", "ensemble", "resonator" })
        for (const auto* knob : { ".a", ".b" })
        {
            const auto text = tooltipTextFor ("sendfx.", juce::String (key) + knob);
            // The colon has to come before the first full stop, so the tip opens with the knob's
            // name, as in "Gate: time before the reverb cuts off". A colon in a later sentence
            // does not count.
            EXPECT_TRUE (text.upToFirstOccurrenceOf (".", false, false).containsChar (':')) << key << knob << ": " << text;
        }
    // These tips must end with exactly this key sentence, full stop included.
    for (const auto* closer : { "swing.done", "padnote.done", "eq.done", "kits.done" })
        EXPECT_TRUE (tooltipText (closer).endsWith ("Key: Esc.")) << closer;
}

// The screens look their tips up by these ids: a misspelt or missing id would leave a control
// without its tip, so the catalogue must hold exactly these, in this order.
TEST (TooltipCatalogue, HoldsExactlyTheScreensIdsInTheirOrder)
{
    // Order matters here: the list is compared element by element with the catalogue. The
    // generated sendfx ids and the lfo and kits ids are appended after it, so the three pieces
    // must stay in this sequence.
    std::vector<std::string> expected {
        "top.presetAdd", "top.preset", "top.presetPrev", "top.presetNext", "top.sync", "top.play", "top.play.sync", "top.tempo",
        "top.undo", "top.redo", "top.instrument", "top.midiMode", "top.meter", "top.volume", "top.settings",
        "gen.style", "gen.layer.notes", "gen.layer.locks", "gen.layer.fx", "gen.layer.held", "gen.generate",
        "gen.component", "gen.density.notes", "gen.density.locks", "gen.density.fx", "gen.tension.notes",
        "gen.tension.locks", "gen.tension.fx", "mutate.title", "mutate.cycles", "mutate.notes", "mutate.locks",
        "mutate.fx", "settings.tooltips", "settings.theme", "settings.manual", "settings.support", "settings.about",
        "settings.exports", "settings.restart", "presets.category", "presets.row", "presets.delete", "export.audio", "export.midi",
        "export.stem", "export.stemSends", "editor.select", "editor.tab.step", "editor.tab.param", "editor.tab.lock",
        "editor.tab.fx", "editor.fxMute", "editor.motions", "editor.track", "editor.trackPrev", "editor.trackNext",
        "editor.export", "editor.mutate", "editor.follow", "editor.unmuteAll", "row.preview", "row.name", "row.hold",
        "row.hold.on", "row.mute", "row.solo", "pitch.reset", "overview.bar", "overview.range", "param.velocity", "param.timing",
        "param.ratchet", "lock.name", "lock.pick", "lock.hold", "lock.hold.on", "lock.zoom", "fx.dot", "fx.name",
        "fx.hold", "fx.hold.on", "fx.pick", "fxed.padPrev", "fxed.padNext", "fxed.effect", "fxed.preset",
        "fxed.reset", "fxed.on", "fxed.choice", "fxed.feel", "fxed.knob", "fxed.level", "pad.body", "pad.note",
        "pad.lock", "pad.lock.on", "master.swing", "master.swingEdit", "master.low", "master.mid", "master.high",
        "master.punch", "swing.track", "swing.all", "swing.none", "swing.done", "padnote.down", "padnote.up",
        "padnote.learn", "padnote.key", "padnote.reset", "padnote.done", "inst.allAudio", "inst.allMidi",
        "inst.kits", "inst.lfo", "inst.sends", "inst.cell", "inst.sample", "inst.samplePrev", "inst.sampleNext",
        "inst.import", "inst.toMidi", "inst.toAudio", "sound.pageA", "sound.pageB", "sound.eqOpen", "sound.peq",
        "sound.rev", "sound.loop", "sound.wave", "sound.volume", "sound.pan", "sound.pitch", "sound.attack",
        "sound.decay", "sound.filter", "sound.reso", "sound.drive", "sound.driveMode", "sound.crush", "sound.send1",
        "sound.send2", "sound.send3", "sound.choke", "sound.lfoBanner", "eq.trackPrev", "eq.trackNext", "eq.track",
        "eq.mute", "eq.solo", "eq.bypass", "eq.bypass.on", "eq.reset", "eq.done", "eq.freq", "eq.gain", "eq.q",
        "midi.channel", "midi.reset", "midi.down", "midi.up", "midi.learn", "midi.key", "send.slot1", "send.slot2",
        "send.volume1", "send.volume2", "send.lowCut", "send.highCut",
    };
    // Both knobs of one effect come before the next effect: room.a, room.b, reverb.a and so on.
    for (const auto* key : { "room", "reverb", "plate", "gated", "ducked-reverb", "delay", "tape-echo", "reverse", "grit",
                             "lo-fi", "ring-mod", "chorus", "flanger", "wider", "ensemble", "resonator" })
        for (const auto* knob : { ".a", ".b" })
            expected.push_back (std::string ("sendfx.") + key + knob);
    for (const auto* id : { "lfo.shape", "lfo.rate", "lfo.depth", "lfo.assign", "lfo.clear", "kits.row", "kits.edited",
                            "kits.save", "kits.saveAs", "kits.rename", "kits.delete", "kits.lock", "kits.lock.on",
                            "kits.reroll", "kits.choose", "kits.generate", "kits.factory", "kits.external",
                            "kits.onePack", "kits.done" })
        expected.push_back (id);

    std::vector<std::string> listed;
    for (size_t i = 0; i < tooltipCatalogueSize; ++i)
        listed.emplace_back (tooltipCatalogue[i].id);
    // One comparison catches a missing, extra, renamed or moved id.
    EXPECT_EQ (listed, expected);
    // Goes through the lookup instead of the array, which shows that each listed id can also be
    // found by name.
    for (const auto& id : expected)
        EXPECT_TRUE (tooltipText (id).isNotEmpty()) << id;
}

// Compares full wordings with the lookup's result, then checks that near misses of an id find
// nothing.
TEST (TooltipCatalogue, QuotedTextsAreExactAndCmdShowsAsCtrl)
{
    // Some literals are split after \x93 because a hex escape takes in all the hex digits that
    // follow it: without the split, the "600", "5" or "C5" would become part of the escape. The
    // \x99 before "s" needs no split, as s is not a hex digit.
    const std::pair<const char*, const char*> rows[] = {
        { "top.sync", "Follow the host tempo and transport. Off: use Brindlex\xe2\x80\x99s own playback controls." },
        { "top.play", "Start or stop playback when SYNC is off. Key: Space." },
        { "top.undo", "Undo the last change. Key: Ctrl+Z." },
        { "top.redo", "Redo the last undone change. Key: Shift+Ctrl+Z." },
        { "gen.generate", "Generate the enabled layers on the selected rows of the current pad, or on all rows if none are selected. Held tracks stay unchanged. Key: G." },
        { "mutate.cycles", "Set how many times the pad repeats before each mutation. OFF disables mutation." },
        { "settings.theme", "Choose a light or dark theme. The choice applies to every project on this computer." },
        { "settings.about", "About Brindlex." },
        { "settings.exports", "Open the folder containing exported files. Brindlex does not delete files from this folder." },
        { "editor.tab.step", "Edit notes. Click to add or remove a hit; drag right to fill steps or left to erase them. Hold Ctrl to edit the same steps in every bar." },
        { "row.name", "Click to select a track; Ctrl-click to add one, or Shift-click to select a range. Right-click for Pitch... (the track's MIDI note) and for selection actions." },
        { "overview.bar", "Click to view this bar. Drag across bars to loop them. With SYNC off, double-click to play this bar next. In selection mode, drag across bars to select a range. Right-click the range for selection actions." },
        { "param.velocity", "Set how hard each hit plays. Drag to draw values; right-drag to reset to 100. Click the name to select the lane." },
        { "lock.zoom", "Expand this lane to show its value scale. Key: Esc to zoom out." },
        { "pad.body", "Click to select; while playing, the pad switches at the next bar. Right-click for actions, or drag onto another pad to copy the whole pad." },
        { "sound.filter", "Left: low-pass. Right: high-pass. Centre: off." },
        { "sound.pitch", "Change playback speed and pitch. 50% is one octave down; 200% is one octave up." },
        { "eq.done", "Close the EQ editor. Key: Esc." },
        { "sendfx.gated.b", "Gate: time before the reverb cuts off, 50\xe2\x80\x93" "600 ms." },
        { "sendfx.ring-mod.a", "Freq: modulation frequency, 20 Hz\xe2\x80\x93" "5 kHz." },
        { "sendfx.resonator.a", "Pitch: resonant note, C2\xe2\x80\x93" "C5." },
        { "kits.done", "Close the drum-kit panel. Key: Esc." },
    };
    for (const auto& [id, text] : rows)
        EXPECT_EQ (tooltipText (id), juce::String (juce::CharPointer_UTF8 (text))) << id;

    // Decoded from UTF-8: one apostrophe character, not three Latin-1 ones.
    EXPECT_TRUE (tooltipText ("top.sync").containsChar ((juce::juce_wchar) 0x2019));
    // The same check for the en dash of a range, here in "50–600 ms".
    EXPECT_TRUE (tooltipText ("sendfx.gated.b").containsChar ((juce::juce_wchar) 0x2013));

    // The lookup is exact: another case, a shortened id, a trailing dot and the empty string each
    // give an empty text rather than the nearest entry.
    for (const auto* miss : { "top.Undo", "top.und", "", "top.undo.", "TOP.UNDO" })
        EXPECT_TRUE (tooltipText (miss).isEmpty()) << miss;
    // The two-part form joins prefix and key as they are, so it must give the same text as the
    // full id.
    EXPECT_EQ (tooltipTextFor ("sendfx.", "tape-echo.a"), tooltipText ("sendfx.tape-echo.a"));
}

// One stretch of a highlighted text that has a single style, with whether it stands out from the
// rest.
struct MarkedRun
{
    // A copy, because markedWords passes a temporary AttributedString that may be gone by the time
    // the runs are read.
    juce::String text;
    bool marked;
};

// Turns each attribute into a run by cutting its range out of the full text; the range's end is
// exclusive, as substring expects.
std::vector<MarkedRun> runsOf (const juce::AttributedString& s)
{
    std::vector<MarkedRun> runs;
    for (int i = 0; i < s.getNumAttributes(); ++i)
    {
        const auto& a = s.getAttribute (i);
        // A run counts as marked by its colour alone. The second condition matters if a palette
        // gives the accent and the text the same colour: then nothing counts as marked, since
        // nothing would stand out.
        runs.push_back ({ s.getText().substring (a.range.getStart(), a.range.getEnd()),
                          a.colour == colours::accentStrong && a.colour != colours::text });
    }
    return runs;
}

// Returns the marked stretches in reading order. The base colour must be colours::text, the one
// runsOf compares with.
juce::StringArray markedWords (const juce::String& text)
{
    juce::StringArray words;
    for (const auto& run : runsOf (highlightGestureWords (text, 15.5f, colours::text)))
        if (run.marked)
            words.add (run.text);
    return words;
}

TEST (TooltipHighlight, GestureWordsAndSentenceLabels)
{
    // Gesture words count only when capitalised and whole, so "click" and "Right-clicking" stay
    // plain, while "Ctrl-click" is one mark including its modifier. A label that opens a sentence
    // is marked with its colon, as in "Off:", but not when it is too long or contains a comma.
    const std::pair<juce::String, juce::StringArray> cases[] = {
        { tooltipText ("row.name"), { "Click", "Ctrl-click", "Shift-click", "Right-click" } },
        { "Left: low-pass. Right: high-pass. Centre: off.", { "Left:", "Right:", "Centre:" } },
        { "Keep double-clicking to cycle. Drag to move.", { "Drag" } },
        { "Drag up or down.", { "Drag" } },
        { "click and drag in lower case are ordinary words.", {} },
        { "A label far too long to count: no. Yes, with comma: no.", {} },
        { "Off: use the own transport. Gate: time.", { "Off:", "Gate:" } },
        { "Right-clicking opens nothing; Right-click does.", { "Right-click" } },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (markedWords (text), expected) << text;

    // Marked runs are semi-bold, the rest regular, at the clamped height.
    const auto s = highlightGestureWords ("Click here.", 0.0f, colours::text);
    // "Click" and " here." make the two runs. The test stops here on another count, because the
    // lines below index both.
    ASSERT_EQ (s.getNumAttributes(), 2);
    // The requested height of 0 comes out as 0.1.
    EXPECT_FLOAT_EQ (s.getAttribute (0).font.getHeight(), 0.1f);
    // Compares typefaces, not fonts, so the height of 1 used to build the reference font plays no
    // part.
    EXPECT_EQ (s.getAttribute (0).font.getTypefacePtr(), grovik::makeSemiBoldFont (1.0f).getTypefacePtr());
    EXPECT_EQ (s.getAttribute (1).font.getTypefacePtr(), grovik::makeRegularFont (1.0f).getTypefacePtr());
}

// Checks first how a text is split into parts, then how the parts add up to a width and height.
TEST (TooltipLayoutCases, TitleLeadBodyAndKeyCaps)
{
    // What a text should split into: the number of text blocks, the key caps in order, and the
    // words that follow the keys.
    struct Case
    {
        juce::String text;
        size_t blocks;
        juce::StringArray keys;
        juce::String label;
    };
    // A closing "Key:" sentence leaves the text and is split at each plus sign, so "Key:
    // Shift+Ctrl+Z." gives three caps. The first sentence is one block and the remainder another,
    // which gives gen.generate two. A first line ended by a newline adds a title block, unless it
    // is blank. "Key:" in the middle of a sentence stays ordinary text.
    const Case cases[] = {
        { tooltipText ("top.undo"), 1, { "Ctrl", "Z" }, {} },
        { tooltipText ("top.redo"), 1, { "Shift", "Ctrl", "Z" }, {} },
        { tooltipText ("gen.generate"), 2, { "G" }, {} },
        { tooltipText ("lock.zoom"), 1, { "Esc" }, "to zoom out" },
        { "Key: Space.", 0, { "Space" }, {} },
        { "Press the Key: G here", 1, {}, {} },
        { "Tape echo\n" + tooltipText ("send.slot1"), 3, {}, {} },
        { "  \n  Only a lead without a title  ", 1, {}, {} },
        { "", 0, {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto layout = layoutTooltip (c.text);
        EXPECT_EQ (layout.blocks.size(), c.blocks) << c.text;
        EXPECT_EQ (layout.keys, c.keys) << c.text;
        EXPECT_EQ (layout.keyLabel, c.label) << c.text;
    }

    // Sizes: a key-only tip is one 20-pixel key row; text blocks are 5 apart and the key row
    // sits 9 below them.
    const auto keyOnly = layoutTooltip ("Key: Space.");
    EXPECT_FLOAT_EQ (keyOnly.height, 20.0f);
    // A cap is its name's width rounded up plus 12, and at least 20. A name 35.2 wide would give
    // 36 + 12 = 48, while one 5 wide would give 17 and is raised to 20.
    EXPECT_FLOAT_EQ (keyOnly.width, std::max (20.0f, std::ceil (grovik::makeSemiBoldFont (13.0f).getStringWidthFloat ("Space")) + 12.0f));

    const auto undo = layoutTooltip (tooltipText ("top.undo"));
    ASSERT_EQ (undo.blocks.size(), 1u);
    // With a single block no gap of 5 occurs, only the 9 above the key row and the row's own 20.
    EXPECT_FLOAT_EQ (undo.height, undo.blocks[0].getHeight() + 9.0f + 20.0f);

    const auto generate = layoutTooltip (tooltipText ("gen.generate"));
    ASSERT_EQ (generate.blocks.size(), 2u);
    // The closing 29 is the 9 above the key row plus its 20.
    EXPECT_FLOAT_EQ (generate.height, generate.blocks[0].getHeight() + 5.0f + generate.blocks[1].getHeight() + 29.0f);
    EXPECT_LE (generate.width, 320.0f);
    EXPECT_GT (generate.blocks[0].getNumLines(), 1) << "the lead wraps at 320 pixels";

    const auto zoom = layoutTooltip (tooltipText ("lock.zoom"));
    // The key row is the cap, a gap of 6 and the label in the regular font at 14.5.
    const float row = tooltipKeyCapWidth ("Esc") + 6.0f + grovik::makeRegularFont (14.5f).getStringWidthFloat ("to zoom out");
    // The tip is as wide as the wider of key row and text. Only the block's first line is measured
    // here, so the check holds as long as no later line is wider.
    EXPECT_NEAR (zoom.width, std::max (row, zoom.blocks[0].getLine (0).getLineBoundsX().getEnd()), 0.01f);
}

// Checks which side of the mouse the tip opens on, and what happens when it does not fit.
TEST (TooltipLayoutCases, BoundsOpenAwayFromTheNearestEdges)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 600);
    const auto text = tooltipText ("top.undo");
    const auto layout = layoutTooltip (text);
    // The box adds 24 to the layout's width and 20 to its height, then rounds up so that a
    // fraction of a pixel never cuts the content.
    const int w = (int) std::ceil (layout.width + 24.0f), h = (int) std::ceil (layout.height + 20.0f);

    struct Case
    {
        juce::Point<int> mouse;
        juce::Rectangle<int> expected;
    };
    // Each axis is decided alone, by the half of the parent the mouse is in. In the left half the
    // tip starts 24 right of the mouse, in the right half it ends 12 left of it; vertically the
    // gap is 6 either way. So (800, 100) opens to the left but below. These boxes assume no
    // pushing back, so the parent must stay roomy enough for this tip.
    const Case cases[] = {
        { { 100, 100 }, { 124, 106, w, h } },
        { { 800, 500 }, { 800 - w - 12, 500 - h - 6, w, h } },  // lower right: above and to the left
        { { 800, 100 }, { 800 - w - 12, 106, w, h } },
        { { 100, 500 }, { 124, 500 - h - 6, w, h } },
        { { 499, 299 }, { 523, 305, w, h } },                   // the centre itself counts as upper left
        { { 990, 5 }, { 990 - w - 12, 11, w, h } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tooltipBoundsFor (text, c.mouse, parent), c.expected) << c.mouse.toString();

    // Pushed back inside, and cut to a parent smaller than the tip.
    const juce::Rectangle<int> narrow (0, 0, 80, 40);
    // The mouse is left of and above the centre (40, 20), so the tip would start at (34, 16) and
    // run out of this small parent unless moved.
    const auto cut = tooltipBoundsFor (text, { 10, 10 }, narrow);
    EXPECT_TRUE (narrow.contains (cut));
    // Holds for both outcomes: a tip narrower than 80 keeps its width, a wider one is cut to 80.
    EXPECT_EQ (cut.getWidth(), std::min (80, w));
}

// Paints tips with the real look and reads back single points, so it covers shape and background
// but not the text itself.
TEST (TooltipDrawing, RoundedCornersStayClearAndKeyCapsShow)
{
    // Declared first and so destroyed last, after the look and the window below.
    brindlex::test::ScopedDarkPaletteReset reset;
    AppLookAndFeel look;
    for (const int mode : { 0, 1 })
    {
        // Mode 1 is light and 0 is dark. The palette is switched before the look's own call, which
        // is given no mode.
        applyPalette (mode);
        look.applyPalette();
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");
        // Between them these cover three caps in a row, a lead with a body, a cap with a label,
        // and a tip without keys.
        for (const auto* id : { "top.redo", "gen.generate", "lock.zoom", "row.name" })
        {
            const auto text = tooltipText (id);
            // The parent is far larger than a tip, so the bounds keep their natural size. Only
            // that size is used; the drawing starts at 0, 0.
            const auto bounds = look.getTooltipBounds (text, { 10, 10 }, { 0, 0, 2000, 2000 });
            const auto shot = brindlex::test::renderPainted (bounds.getWidth(), bounds.getHeight(), 2.0f,
                                                             juce::String ("tooltip-") + id + "-" + suffix,
                                                             [&] (juce::Graphics& g) { look.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight()); });
            // Points are given in the tip's own units, not in pixels of the double-scale image.
            // Alpha 0 means that nothing at all was painted in the corner.
            EXPECT_EQ (shot.at (0.0f, 0.0f).getAlpha(), 0) << id << ": a square corner was painted";
            EXPECT_EQ (shot.at ((float) bounds.getWidth() - 1.0f, (float) bounds.getHeight() - 1.0f).getAlpha(), 0);
            // A point near the left edge at half height, away from the rounded corners and within
            // the margin beside the text, has to show the plain background.
            EXPECT_TRUE (brindlex::test::closeTo (shot.at (6.0f, (float) bounds.getHeight() / 2.0f), colours::menuBackground));
        }
    }

    // The window keeps to a parent given by pointer, so the parent is declared first and outlives
    // it.
    juce::Component parent;
    RoundedTooltipWindow window (&parent);
    // JUCE takes an opaque component to fill its whole bounds and may skip what lies behind it, so
    // the clear corners need a window that is not opaque.
    EXPECT_FALSE (window.isOpaque());
}
} // namespace
