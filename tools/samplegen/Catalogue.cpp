// The recipes of the factory sample set. Numbers are in seconds, hertz and linear levels; the
// finishing pass normalises every sound, so levels only matter relative to each other.

#include "Catalogue.h"

#include "Voices.h"

#include <cstdio>

namespace samplegen
{
// Indexed by Track, so this order and the enum's must stay the same: openHat is 5 and picks O_HAT.
// Builder::add puts the entry at the front of the file name, so changing one renames every sound
// of that track and changes what seedFor returns for it.
const std::array<const char*, 12> kTrackFolders {
    "KICK", "RIM", "SNARE", "CLAP", "HAT", "O_HAT", "L_TOM", "M_TOM", "H_TOM", "RIDE", "CRASH", "CABASA"
};

namespace
{
enum Track
{
    kick, rim, snare, clap, hat, openHat, lowTom, midTom, highTom, ride, crash, cabasa
};

class Builder
{
public:
    // A template, because each voice has its own recipe type. The render function must accept that
    // type and a Random: renderMetal goes with MetalRecipe, renderCymbal with CymbalRecipe. The
    // fade is stored on the sound, so the voice does not receive it.
    template <typename Recipe, typename Render>
    void add (Track track, const char* character, double fadeOut, Recipe recipe, Render render)
    {
        // Counted up before use, so the first sound of a track is 01. Inserting a sound moves the
        // numbers of those after it on the same track; adding one at the end leaves existing names
        // alone.
        const int number = ++counts[static_cast<std::size_t> (track)];
        char name[128];
        // The first snare becomes SNARE_01_Crack.wav. A name too long for the buffer would be cut
        // off, not overflow it; the longest in this set, such as O_HAT_03_Acoustic.wav, has 21
        // characters.
        std::snprintf (name, sizeof (name), "%s_%02d_%s.wav", kTrackFolders[static_cast<std::size_t> (track)], number, character);
        FactorySound sound;
        sound.track = track;
        sound.fileName = name;
        sound.fadeOutSeconds = fadeOut;
        // Captures copies, because the recipes are locals of the add functions and are gone when
        // the sound is rendered later. Wrapping recipe and voice together also lets sounds of
        // different recipe types share one vector.
        sound.render = [recipe, render] (Random& rng) { return render (recipe, rng); };
        sounds.push_back (std::move (sound));
    }

    std::vector<FactorySound> sounds;

private:
    std::array<int, 12> counts {};
};

// ---- Kicks -------------------------------------------------------------------------------

void addKicks (Builder& b)
{
    // Length and decay belong together: after the hold, these kicks last about 6.4 to 7.1 times
    // decayTau. For Punch that is (0.8 - 0.03) / 0.12, or 6.4. Raise decayTau alone and more of
    // the tail is left for the fade to cut.
    KickRecipe punch;
    punch.seconds = 0.8;
    punch.startHz = 230, punch.endHz = 52, punch.sweepTau = 0.03;
    punch.snapHz = 700, punch.snapTau = 0.0025;
    punch.hold = 0.03, punch.decayTau = 0.12;
    punch.clickLevel = 0.35, punch.clickHz = 3500, punch.clickTau = 0.003;
    punch.drive = 2.0;
    b.add (kick, "Punch", 0.1, punch, renderKick);

    KickRecipe boom; // long analogue boom with a falling tail
    boom.seconds = 1.4;
    boom.startHz = 125, boom.endHz = 47, boom.sweepTau = 0.045;
    boom.snapHz = 200, boom.snapTau = 0.002;
    boom.driftHz = 4;
    // Set to zero outright, so the boom does not depend on the hold a new KickRecipe starts with.
    boom.hold = 0.0, boom.decayTau = 0.22;
    boom.clickLevel = 0.12, boom.clickHz = 2000, boom.clickTau = 0.002;
    boom.drive = 1.3;
    b.add (kick, "Boom", 0.2, boom, renderKick);

    KickRecipe tight;
    tight.seconds = 0.45;
    tight.startHz = 330, tight.endHz = 60, tight.sweepTau = 0.014;
    tight.snapHz = 900, tight.snapTau = 0.0015;
    tight.hold = 0.015, tight.decayTau = 0.065;
    tight.clickLevel = 0.5, tight.clickHz = 5000, tight.clickTau = 0.0015;
    tight.drive = 3.0;
    b.add (kick, "Tight", 0.06, tight, renderKick);

    KickRecipe acoustic;
    acoustic.seconds = 0.6;
    acoustic.startHz = 110, acoustic.endHz = 62, acoustic.sweepTau = 0.02;
    acoustic.hold = 0.005, acoustic.decayTau = 0.085;
    acoustic.overtones = { { 1.58, 0.3, 0.05 }, { 2.24, 0.15, 0.03 }, { 2.9, 0.08, 0.02 } };
    acoustic.clickLevel = 0.55, acoustic.clickHz = 2600, acoustic.clickTau = 0.004;
    acoustic.thumpLevel = 0.5, acoustic.thumpTau = 0.025;
    acoustic.drive = 1.3;
    b.add (kick, "Acoustic", 0.08, acoustic, renderKick);

    KickRecipe dusty; // rounded, saturated and a little grainy
    dusty.seconds = 0.8;
    dusty.startHz = 160, dusty.endHz = 50, dusty.sweepTau = 0.035;
    dusty.snapHz = 300, dusty.snapTau = 0.002;
    dusty.hold = 0.01, dusty.decayTau = 0.12;
    dusty.clickLevel = 0.3, dusty.clickHz = 1800, dusty.clickTau = 0.003;
    dusty.drive = 2.4;
    dusty.lowPassHz = 2800, dusty.crushBits = 10;
    b.add (kick, "Dusty", 0.1, dusty, renderKick);

    KickRecipe hard; // hard-driven techno kick
    hard.seconds = 0.7;
    hard.startHz = 450, hard.endHz = 55, hard.sweepTau = 0.02;
    hard.snapHz = 1200, hard.snapTau = 0.002;
    hard.hold = 0.06, hard.decayTau = 0.09;
    hard.clickLevel = 0.6, hard.clickHz = 4000, hard.clickTau = 0.002;
    // The highest drive in the set; the next is 3.0. As every sound is normalised later, drive is
    // a choice of tone more than of final loudness.
    hard.drive = 7.0;
    hard.lowPassHz = 6000;
    b.add (kick, "Hard", 0.12, hard, renderKick);
}

// ---- Rims --------------------------------------------------------------------------------

void addRims (Builder& b)
{
    RimRecipe classic; // two bright resonances, driven hard
    classic.seconds = 0.2;
    // Modes are not listed by pitch: the higher one comes first here, and Hoop has 640 Hz in
    // fourth place. Do not take the first entry for the lowest.
    classic.modes = { { 1667, 1.0, 0.010 }, { 455, 0.7, 0.016 } };
    classic.crackLevel = 0.25, classic.crackHz = 5000, classic.crackTau = 0.0008;
    classic.drive = 3.0;
    b.add (rim, "Classic", 0.03, classic, renderRim);

    RimRecipe stick; // cross-stick: wood on the hoop, the head muted by the hand
    stick.seconds = 0.25;
    stick.modes = { { 520, 0.5, 0.028 }, { 1240, 0.9, 0.018 }, { 2480, 0.6, 0.011 }, { 3950, 0.45, 0.007 }, { 6100, 0.2, 0.004 } };
    stick.crackLevel = 0.4, stick.crackHz = 3500, stick.crackTau = 0.0015;
    stick.drive = 1.3;
    b.add (rim, "Stick", 0.04, stick, renderRim);

    RimRecipe hoop; // metal hoop ring
    hoop.seconds = 0.3;
    hoop.modes = { { 1890, 1.0, 0.03 }, { 2870, 0.6, 0.022 }, { 4330, 0.45, 0.016 }, { 640, 0.35, 0.02 }, { 7400, 0.2, 0.01 } };
    hoop.crackLevel = 0.35, hoop.crackHz = 4500, hoop.crackTau = 0.001;
    hoop.drive = 1.5;
    b.add (rim, "Hoop", 0.05, hoop, renderRim);

    RimRecipe tick;
    tick.seconds = 0.12;
    tick.modes = { { 2600, 1.0, 0.006 }, { 5150, 0.35, 0.004 }, { 1300, 0.3, 0.005 } };
    tick.crackLevel = 0.5, tick.crackHz = 6000, tick.crackTau = 0.0007;
    tick.drive = 1.2;
    b.add (rim, "Tick", 0.02, tick, renderRim);

    RimRecipe shot; // rimshot: head, hoop and a short rattle of the wires
    shot.seconds = 0.35;
    shot.modes = { { 330, 0.7, 0.035 }, { 1750, 0.8, 0.014 }, { 3100, 0.4, 0.01 } };
    shot.crackLevel = 0.45, shot.crackHz = 3000, shot.crackTau = 0.0012;
    // The only rim that sets a wire level. At 0.35 s the sound lasts seven times wireTau, so a
    // longer rattle needs a longer sound.
    shot.wireLevel = 0.35, shot.wireTau = 0.05;
    shot.drive = 2.0;
    b.add (rim, "Shot", 0.06, shot, renderRim);
}

// ---- Snares ------------------------------------------------------------------------------

void addSnares (Builder& b)
{
    SnareRecipe crack;
    crack.seconds = 0.55;
    crack.body = { { 190, 1.0, 0.055 }, { 330, 0.5, 0.035 }, { 520, 0.22, 0.02 } };
    crack.bend = 0.25, crack.bendTau = 0.008;
    // In the dry snares the length has to cover the wires: 0.55 s is about 6.5 times the wireTau
    // of 0.085 s, and Analog, Tight and Lofi keep a ratio between 6 and 7.
    crack.wireLevel = 0.9, crack.wireHighPassHz = 1200, crack.wireLowPassHz = 11000;
    crack.wirePeakHz = 5000, crack.wirePeakDb = 4, crack.wireTau = 0.085;
    crack.clickLevel = 0.35;
    crack.drive = 1.7;
    b.add (snare, "Crack", 0.08, crack, renderSnare);

    SnareRecipe analogue; // two tuned oscillators and bright noise
    analogue.seconds = 0.6;
    analogue.body = { { 238, 1.0, 0.05 }, { 476, 0.45, 0.03 } };
    analogue.bend = 0.08, analogue.bendTau = 0.01;
    analogue.wireLevel = 0.75, analogue.wireHighPassHz = 2200, analogue.wireLowPassHz = 12000;
    analogue.wirePeakHz = 7000, analogue.wirePeakDb = 2, analogue.wireTau = 0.1;
    analogue.clickLevel = 0.15;
    analogue.drive = 1.4;
    b.add (snare, "Analog", 0.1, analogue, renderSnare);

    SnareRecipe tight;
    tight.seconds = 0.38;
    tight.body = { { 185, 1.0, 0.03 }, { 350, 0.35, 0.02 } };
    tight.bend = 0.6, tight.bendTau = 0.007;
    tight.wireLevel = 1.0, tight.wireHighPassHz = 3000, tight.wireLowPassHz = 14000;
    tight.wirePeakHz = 8000, tight.wirePeakDb = 3, tight.wireTau = 0.055;
    tight.clickLevel = 0.45;
    tight.drive = 2.2;
    b.add (snare, "Tight", 0.06, tight, renderSnare);

    SnareRecipe fat; // low-tuned, loose wires, a little room
    fat.seconds = 0.95;
    fat.body = { { 160, 1.0, 0.085 }, { 265, 0.5, 0.055 }, { 410, 0.25, 0.03 } };
    fat.bend = 0.2, fat.bendTau = 0.012;
    fat.wireLevel = 0.8, fat.wireHighPassHz = 800, fat.wireLowPassHz = 8000;
    fat.wirePeakHz = 4000, fat.wirePeakDb = 3, fat.wireTau = 0.14;
    fat.clickLevel = 0.3;
    fat.drive = 1.8;
    // Fat and Room are the only snares that set roomWet. Their fades are longer too, 0.2 and 0.35
    // s against 0.1 s at most for the dry ones, so the room is let down gradually.
    fat.roomWet = 0.18, fat.roomSize = 0.75, fat.roomScale = 0.7;
    b.add (snare, "Fat", 0.2, fat, renderSnare);

    SnareRecipe lofi;
    lofi.seconds = 0.6;
    lofi.body = { { 200, 1.0, 0.05 }, { 340, 0.4, 0.03 } };
    lofi.bend = 0.25, lofi.bendTau = 0.008;
    lofi.wireLevel = 0.85, lofi.wireHighPassHz = 1000, lofi.wireLowPassHz = 7000;
    lofi.wirePeakHz = 3500, lofi.wirePeakDb = 4, lofi.wireTau = 0.1;
    lofi.clickLevel = 0.3;
    lofi.drive = 2.6;
    lofi.lowPassHz = 5000, lofi.crushBits = 9;
    b.add (snare, "Lofi", 0.1, lofi, renderSnare);

    SnareRecipe room; // a bright snare in a live room
    room.seconds = 1.3;
    room.body = { { 205, 1.0, 0.06 }, { 345, 0.5, 0.04 }, { 560, 0.2, 0.02 } };
    room.bend = 0.2, room.bendTau = 0.008;
    room.wireLevel = 0.85, room.wireHighPassHz = 1500, room.wireLowPassHz = 12000;
    room.wirePeakHz = 5500, room.wirePeakDb = 3, room.wireTau = 0.1;
    room.clickLevel = 0.35;
    room.drive = 1.5;
    room.roomWet = 0.35, room.roomSize = 0.82, room.roomScale = 0.9;
    b.add (snare, "Room", 0.35, room, renderSnare);
}

// ---- Claps -------------------------------------------------------------------------------

void addClaps (Builder& b)
{
    ClapRecipe classic;
    classic.seconds = 0.85;
    // Four bursts have three gaps, so at 10.5 ms each the last starts 31.5 ms after the first.
    // burstTau is a third of the gap, which lets a burst fall to about 5 percent before the next
    // one; a much longer value would smear them together.
    classic.bursts = 4, classic.spacing = 0.0105, classic.burstTau = 0.0035, classic.tailTau = 0.11;
    classic.bandHz = 1100, classic.bandQ = 1.3, classic.highPassHz = 550;
    classic.roomWet = 0.22, classic.roomSize = 0.72, classic.roomScale = 0.65;
    b.add (clap, "Classic", 0.15, classic, renderClap);

    ClapRecipe tight;
    tight.seconds = 0.4;
    tight.bursts = 3, tight.spacing = 0.0065, tight.burstTau = 0.0025, tight.tailTau = 0.055;
    tight.bandHz = 1500, tight.bandQ = 1.0, tight.highPassHz = 700;
    tight.drive = 1.5;
    tight.roomWet = 0.06, tight.roomSize = 0.6, tight.roomScale = 0.5;
    b.add (clap, "Tight", 0.06, tight, renderClap);

    ClapRecipe big;
    big.seconds = 1.8;
    big.bursts = 4, big.spacing = 0.012, big.burstTau = 0.004, big.tailTau = 0.16;
    big.bandHz = 1000, big.bandQ = 0.9, big.highPassHz = 450;
    big.layers = 3, big.layerSpread = 0.006, big.layerWidth = 0.5;
    big.roomWet = 0.45, big.roomSize = 0.86, big.roomScale = 1.0, big.roomDamping = 0.25;
    b.add (clap, "Big", 0.4, big, renderClap);

    ClapRecipe group; // several people clapping together
    group.seconds = 1.0;
    group.bursts = 3, group.spacing = 0.009, group.burstTau = 0.003, group.tailTau = 0.1;
    group.bandHz = 1200, group.bandQ = 1.1, group.highPassHz = 500;
    // A spread of 18 ms is twice the 9 ms between bursts, so the layers can run across each
    // other's bursts. Big, with 6 ms against 12, keeps its layers closer together.
    group.layers = 7, group.layerSpread = 0.018, group.layerWidth = 0.8;
    group.roomWet = 0.25, group.roomSize = 0.75, group.roomScale = 0.8;
    b.add (clap, "Group", 0.2, group, renderClap);

    ClapRecipe lofi;
    lofi.seconds = 0.75;
    lofi.bursts = 4, lofi.spacing = 0.011, lofi.burstTau = 0.0035, lofi.tailTau = 0.1;
    lofi.bandHz = 900, lofi.bandQ = 1.5, lofi.highPassHz = 400;
    lofi.drive = 2.0, lofi.lowPassHz = 4200, lofi.crushBits = 9;
    // Only the wet level is set. Size and scale stay at the defaults of ClapRecipe, so changing
    // those defaults alters this clap and not the other four.
    lofi.roomWet = 0.15;
    b.add (clap, "Lofi", 0.15, lofi, renderClap);
}

// ---- Hats --------------------------------------------------------------------------------

// Closed and open hats share their colours; the open one rings longer.
struct HatColour
{
    const char* name;
    MetalRecipe closed;
    MetalRecipe open;
};

std::vector<HatColour> hatColours()
{
    std::vector<HatColour> colours;

    MetalRecipe classic;
    classic.oscScale = 1.0, classic.metalLevel = 1.0, classic.noiseLevel = 0.15;
    classic.bands = { { 10000, 1.0, 1.0, 0.028 } };
    classic.highPassHz = 7000;
    classic.seconds = 0.22;
    // The open hat is a copy of the closed one, so it must be made after the last closed field is
    // set. Only decay and length then change: tau grows five times, from 0.028 to 0.14, and
    // seconds from 0.22 to 1.0. Using bands[0] requires at least one band.
    MetalRecipe classicOpen = classic;
    classicOpen.bands[0].tau = 0.14, classicOpen.seconds = 1.0;
    colours.push_back ({ "Classic", classic, classicOpen });

    MetalRecipe tight;
    tight.oscScale = 1.35, tight.noiseLevel = 0.3;
    tight.bands = { { 12000, 1.2, 1.0, 0.013 } };
    tight.highPassHz = 9000, tight.lowPassHz = 16000;
    tight.seconds = 0.12;
    MetalRecipe tightOpen = tight;
    tightOpen.bands[0].tau = 0.075, tightOpen.seconds = 0.55;
    colours.push_back ({ "Tight", tight, tightOpen });

    MetalRecipe acoustic; // more noise than metal, a "chick" at the front and a sizzle band
    acoustic.oscScale = 1.8, acoustic.metalLevel = 0.6, acoustic.noiseLevel = 0.7;
    acoustic.bands = { { 8500, 0.8, 1.0, 0.045 }, { 5000, 1.5, 0.4, 0.012 } };
    acoustic.highPassHz = 5500;
    acoustic.chickLevel = 0.5, acoustic.chickTau = 0.004;
    acoustic.width = 0.25;
    acoustic.seconds = 0.35;
    MetalRecipe acousticOpen = acoustic;
    // Both bands have to ring longer, so the whole list is replaced. Only the last number of each,
    // tau, differs from the closed hat: 0.045 becomes 0.22 and 0.012 becomes 0.06.
    acousticOpen.bands = { { 8500, 0.8, 1.0, 0.22 }, { 5000, 1.5, 0.4, 0.06 } };
    acousticOpen.chickLevel = 0.3;
    acousticOpen.seconds = 1.5;
    colours.push_back ({ "Acoustic", acoustic, acousticOpen });

    MetalRecipe crisp; // filtered noise only
    crisp.metalLevel = 0.0, crisp.noiseLevel = 1.0;
    crisp.bands = { { 11000, 0.7, 1.0, 0.03 } };
    crisp.highPassHz = 8500, crisp.lowPassHz = 16000;
    crisp.seconds = 0.25;
    MetalRecipe crispOpen = crisp;
    crispOpen.bands[0].tau = 0.11, crispOpen.seconds = 0.8;
    colours.push_back ({ "Crisp", crisp, crispOpen });

    MetalRecipe dark;
    dark.oscScale = 0.85, dark.noiseLevel = 0.25;
    dark.bands = { { 6500, 1.0, 1.0, 0.05 } };
    dark.highPassHz = 4500, dark.lowPassHz = 10000;
    dark.seconds = 0.38;
    MetalRecipe darkOpen = dark;
    darkOpen.bands[0].tau = 0.18, darkOpen.seconds = 1.25;
    colours.push_back ({ "Dark", dark, darkOpen });

    return colours;
}

void addHats (Builder& b)
{
    const auto colours = hatColours();
    // The fade follows the length, 15 percent here and 20 for the open hats. Classic gets 0.22 x
    // 0.15 = 0.033 s closed and 1.0 x 0.2 = 0.2 s open.
    for (const auto& c : colours)
        b.add (hat, c.name, c.closed.seconds * 0.15, c.closed, renderMetal);
    // A second loop keeps all closed hats ahead of the open ones in the list. Both loops take the
    // colours in the same order, so HAT_02 and O_HAT_02 are the same colour.
    for (const auto& c : colours)
        b.add (openHat, c.name, c.open.seconds * 0.2, c.open, renderMetal);
}

// ---- Toms --------------------------------------------------------------------------------

void addToms (Builder& b)
{
    // The order of the pushes gives the numbers: Acoustic is 01 and Deep is 05 on all three toms.
    // The kinds leave seconds unset, because the loop at the end works it out.
    std::vector<std::pair<const char*, TomRecipe>> kinds;

    TomRecipe acoustic;
    acoustic.baseHz = 98, acoustic.bend = 0.12, acoustic.bendTau = 0.05, acoustic.decayTau = 0.2;
    acoustic.overtones = { { 1.59, 0.3, 0.09 }, { 2.14, 0.18, 0.06 }, { 2.65, 0.08, 0.04 } };
    acoustic.clickLevel = 0.35, acoustic.clickHz = 3000;
    acoustic.skinLevel = 0.15, acoustic.skinTau = 0.03;
    acoustic.drive = 1.3;
    kinds.push_back ({ "Acoustic", acoustic });

    TomRecipe analogue;
    analogue.baseHz = 84, analogue.bend = 0.35, analogue.bendTau = 0.035, analogue.decayTau = 0.22;
    analogue.overtones = { { 2.0, 0.05, 0.05 } };
    analogue.clickLevel = 0.12, analogue.clickHz = 2000;
    analogue.skinLevel = 0.06;
    analogue.drive = 1.15;
    kinds.push_back ({ "Analog", analogue });

    TomRecipe electro; // the deep pitch dive of early electronic kits
    electro.baseHz = 112, electro.bend = 1.1, electro.bendTau = 0.07, electro.decayTau = 0.17;
    electro.clickLevel = 0.25, electro.clickHz = 2500;
    electro.skinLevel = 0.25, electro.skinTau = 0.08;
    electro.drive = 1.6;
    kinds.push_back ({ "Electro", electro });

    TomRecipe tight;
    tight.baseHz = 106, tight.bend = 0.2, tight.bendTau = 0.03, tight.decayTau = 0.09;
    tight.overtones = { { 1.59, 0.25, 0.05 } };
    tight.clickLevel = 0.45, tight.clickHz = 3200;
    tight.skinLevel = 0.15;
    tight.drive = 1.4;
    kinds.push_back ({ "Tight", tight });

    TomRecipe deep;
    deep.baseHz = 74, deep.bend = 0.1, deep.bendTau = 0.06, deep.decayTau = 0.3;
    deep.overtones = { { 1.59, 0.25, 0.12 }, { 2.14, 0.12, 0.08 } };
    deep.clickLevel = 0.25, deep.clickHz = 2600;
    deep.skinLevel = 0.1;
    deep.drive = 1.2;
    kinds.push_back ({ "Deep", deep });

    // Low, mid and high toms of one kind: a fourth or so apart, the higher ones a little shorter.
    const Track tracks[] = { lowTom, midTom, highTom };
    // One index picks from all three tables. 1.78 is about 1.335 squared, so both steps are equal:
    // Acoustic gives 98, about 131 and about 174 Hz.
    const double pitch[] = { 1.0, 1.335, 1.78 };
    const double length[] = { 1.0, 0.88, 0.76 };
    for (int t = 0; t < 3; ++t)
    {
        for (const auto& [name, kind] : kinds)
        {
            // A fresh copy each time, so the scaling starts from the kind's own values and does
            // not pile up from tom to tom. Bend, click and skin settings are carried over
            // unscaled.
            TomRecipe r = kind;
            r.baseHz *= pitch[t];
            r.decayTau *= length[t];
            // Has to come after decayTau is scaled. An exponential fall reaches about 0.001, or
            // -60 dB, after 6.9 time constants. The low Acoustic tom gets 0.02 + 6.9 x 0.2 = 1.4
            // s; the high one, with a decayTau of 0.152, about 1.07 s.
            r.seconds = 0.02 + 6.9 * r.decayTau;
            b.add (tracks[t], name, r.seconds * 0.2, r, renderTom);
        }
    }
}

// ---- Cymbals -----------------------------------------------------------------------------

void addRides (Builder& b)
{
    CymbalRecipe classic;
    classic.seconds = 3.5;
    classic.partials = 420, classic.lowHz = 350, classic.highHz = 19000;
    classic.centreHz = 5500, classic.spreadOctaves = 1.5;
    // Cymbals end while they still ring: with a tau of 0.9, about 2 percent is left after 3.5 s.
    // That is why a third of the length goes to the fade; a much shorter one could make the end
    // audible.
    classic.tauMin = 0.5, classic.tauMax = 0.9;
    classic.bloom = 0.003;
    // A clear ping over the wash: a few strong partials where a ride's stick tone lives.
    classic.bells = { { 780, 0.15, 0.7 }, { 1900, 0.12, 0.6 }, { 3100, 0.1, 0.5 }, { 4400, 0.08, 0.4 } };
    classic.noiseLevel = 0.12, classic.noiseHighPassHz = 6000, classic.noiseTau = 0.5;
    classic.splashLevel = 0.25, classic.splashTau = 0.015;
    classic.stickLevel = 0.5;
    classic.width = 0.4;
    b.add (ride, "Classic", 1.2, classic, renderCymbal);

    CymbalRecipe bell; // struck on the cup
    bell.seconds = 3.5;
    bell.partials = 300, bell.lowHz = 500, bell.highHz = 19000;
    bell.centreHz = 6000, bell.spreadOctaves = 1.4;
    bell.tauMin = 0.5, bell.tauMax = 0.9;
    bell.bells = { { 710, 0.35, 1.3 }, { 1590, 0.3, 1.1 }, { 2210, 0.25, 0.9 }, { 3120, 0.2, 0.8 }, { 4350, 0.12, 0.6 }, { 5970, 0.08, 0.5 } };
    bell.noiseLevel = 0.08, bell.noiseHighPassHz = 6000, bell.noiseTau = 0.4;
    bell.splashLevel = 0.15, bell.splashTau = 0.01;
    bell.stickLevel = 0.6;
    bell.width = 0.3;
    b.add (ride, "Bell", 1.2, bell, renderCymbal);

    CymbalRecipe dark; // thin, dark and washy
    dark.seconds = 4.0;
    dark.partials = 460, dark.lowHz = 250, dark.highHz = 11000;
    dark.centreHz = 3500, dark.spreadOctaves = 1.7;
    dark.tauMin = 0.6, dark.tauMax = 1.1;
    dark.bells = { { 620, 0.04, 0.6 }, { 1480, 0.03, 0.5 } };
    dark.noiseLevel = 0.18, dark.noiseHighPassHz = 3000, dark.noiseTau = 0.7;
    dark.splashLevel = 0.2, dark.splashTau = 0.02;
    dark.stickLevel = 0.4;
    // The partials reach up to 11000 Hz, so this low pass works on the top of their range as well
    // as on the noise.
    dark.lowPassHz = 8000;
    dark.width = 0.5;
    b.add (ride, "Dark", 1.5, dark, renderCymbal);

    CymbalRecipe crisp;
    crisp.seconds = 3.0;
    crisp.partials = 400, crisp.lowHz = 700, crisp.highHz = 20000;
    crisp.centreHz = 8000, crisp.spreadOctaves = 1.2;
    crisp.tauMin = 0.4, crisp.tauMax = 0.8;
    crisp.bells = { { 1450, 0.05, 0.4 }, { 3350, 0.04, 0.3 } };
    crisp.noiseLevel = 0.1, crisp.noiseHighPassHz = 7000, crisp.noiseTau = 0.4;
    crisp.splashLevel = 0.3, crisp.splashTau = 0.012;
    crisp.stickLevel = 0.6;
    crisp.width = 0.35;
    b.add (ride, "Crisp", 1.0, crisp, renderCymbal);

    MetalRecipe electro; // square-bank ride of the drum machines
    electro.seconds = 2.5;
    electro.oscScale = 1.6, electro.metalLevel = 1.0, electro.noiseLevel = 0.25;
    electro.bands = { { 8000, 1.2, 1.0, 0.55 }, { 3600, 2.0, 0.35, 0.25 } };
    electro.highPassHz = 5000;
    electro.chickLevel = 0.2, electro.chickTau = 0.004;
    electro.width = 0.3;
    // Uses the hats' voice on the ride track. Numbers are counted per track whatever the voice, so
    // this is RIDE_05_Electro.
    b.add (ride, "Electro", 0.6, electro, renderMetal);
}

void addCrashes (Builder& b)
{
    CymbalRecipe classic;
    classic.seconds = 3.0;
    classic.partials = 600, classic.lowHz = 400, classic.highHz = 19500;
    classic.centreHz = 6500, classic.spreadOctaves = 1.7;
    // Crashes lean on the fade even more than the rides: a tau of 1.3 leaves about 10 percent
    // after 3 s. The 1.2 s fade has to take that down to nothing.
    classic.tauMin = 0.55, classic.tauMax = 1.3;
    classic.bloom = 0.006;
    classic.noiseLevel = 0.35, classic.noiseHighPassHz = 3500, classic.noiseTau = 0.8;
    classic.splashLevel = 0.7, classic.splashTau = 0.05;
    classic.stickLevel = 0.2;
    classic.width = 0.6;
    b.add (crash, "Classic", 1.2, classic, renderCymbal);

    CymbalRecipe bright;
    bright.seconds = 2.5;
    bright.partials = 560, bright.lowHz = 900, bright.highHz = 20000;
    bright.centreHz = 9000, bright.spreadOctaves = 1.3;
    bright.tauMin = 0.45, bright.tauMax = 1.0;
    bright.bloom = 0.005;
    bright.noiseLevel = 0.4, bright.noiseHighPassHz = 6000, bright.noiseTau = 0.6;
    bright.splashLevel = 0.8, bright.splashTau = 0.04;
    bright.stickLevel = 0.2;
    bright.width = 0.6;
    b.add (crash, "Bright", 1.0, bright, renderCymbal);

    CymbalRecipe dark;
    dark.seconds = 3.5;
    dark.partials = 600, dark.lowHz = 250, dark.highHz = 12000;
    dark.centreHz = 4000, dark.spreadOctaves = 1.8;
    dark.tauMin = 0.7, dark.tauMax = 1.6;
    dark.bloom = 0.008;
    dark.noiseLevel = 0.3, dark.noiseHighPassHz = 2500, dark.noiseTau = 1.0;
    dark.splashLevel = 0.5, dark.splashTau = 0.06;
    dark.stickLevel = 0.2;
    dark.lowPassHz = 9000;
    dark.width = 0.6;
    b.add (crash, "Dark", 1.4, dark, renderCymbal);

    MetalRecipe electro; // analogue cymbal: the square bank through a low and a high band
    electro.seconds = 3.0;
    electro.oscScale = 1.0, electro.metalLevel = 1.0, electro.noiseLevel = 0.35;
    // The high band's tau of 0.9 is more than twice the low band's 0.35, so the tail thins out
    // towards 7100 Hz as it dies away.
    electro.bands = { { 3440, 3.0, 0.45, 0.35 }, { 7100, 2.0, 1.0, 0.9 } };
    electro.highPassHz = 3000;
    electro.width = 0.4;
    b.add (crash, "Electro", 1.0, electro, renderMetal);

    CymbalRecipe splash; // small and quick
    splash.seconds = 1.5;
    splash.partials = 420, splash.lowHz = 1200, splash.highHz = 20000;
    splash.centreHz = 8000, splash.spreadOctaves = 1.4;
    // The slowest partials are down to about 5 percent after 1.5 s, three times tauMax, so the
    // short length still leaves little for the fade.
    splash.tauMin = 0.22, splash.tauMax = 0.5;
    splash.bloom = 0.003;
    splash.noiseLevel = 0.4, splash.noiseHighPassHz = 5000, splash.noiseTau = 0.3;
    splash.splashLevel = 0.8, splash.splashTau = 0.03;
    splash.stickLevel = 0.3;
    splash.width = 0.5;
    b.add (crash, "Splash", 0.5, splash, renderCymbal);
}

// ---- Cabasa ------------------------------------------------------------------------------

void addCabasas (Builder& b)
{
    ShakerRecipe shake;
    shake.seconds = 0.3;
    shake.attack = 0.004, shake.decayTau = 0.035;
    shake.highPassHz = 4500, shake.bandHz = 7500, shake.bandQ = 0.8;
    shake.lowPassHz = 13000;
    b.add (cabasa, "Shake", 0.05, shake, renderShaker);

    ShakerRecipe tight;
    tight.seconds = 0.14;
    tight.attack = 0.0012, tight.decayTau = 0.014;
    tight.highPassHz = 5500, tight.bandHz = 9000, tight.bandQ = 1.0;
    tight.lowPassHz = 14000;
    b.add (cabasa, "Tight", 0.02, tight, renderShaker);

    ShakerRecipe swish; // a slower turn of the beads
    swish.seconds = 0.5;
    // A rise of 30 ms, where the other cabasas take 8 ms or less. This slow start is what sets the
    // swish apart from a hit.
    swish.attack = 0.03, swish.decayTau = 0.06;
    swish.highPassHz = 4000, swish.bandHz = 6500, swish.bandQ = 0.7;
    swish.lowPassHz = 12000;
    b.add (cabasa, "Swish", 0.1, swish, renderShaker);

    ShakerRecipe beads;
    beads.seconds = 0.25;
    beads.attack = 0.003, beads.decayTau = 0.03;
    beads.noiseLevel = 0.5;
    beads.highPassHz = 3500, beads.bandHz = 7000, beads.bandQ = 0.8;
    // 140 grains over 0.07 s come to two per millisecond on average. Changing the span alone
    // changes that density as well. No other cabasa sets grains.
    beads.grains = 140, beads.grainSpan = 0.07, beads.grainHz = 6500, beads.grainQ = 5;
    beads.lowPassHz = 12000;
    b.add (cabasa, "Beads", 0.06, beads, renderShaker);

    ShakerRecipe soft;
    soft.seconds = 0.4;
    soft.attack = 0.008, soft.decayTau = 0.05;
    soft.highPassHz = 2500, soft.bandHz = 4000, soft.bandQ = 0.8;
    soft.lowPassHz = 9000;
    b.add (cabasa, "Soft", 0.08, soft, renderShaker);
}
} // namespace

std::vector<FactorySound> factorySounds()
{
    // One Builder serves all the calls, because its counts keep the numbers of a track running.
    // The calls go in track order, kick to cabasa, so the list comes out sorted by track; swapping
    // two calls would change the list order but no file name.
    Builder b;
    addKicks (b);
    addRims (b);
    addSnares (b);
    addClaps (b);
    addHats (b);
    addToms (b);
    addRides (b);
    addCrashes (b);
    addCabasas (b);
    // The vector is a member of a local, not a local itself, so a plain return would copy it with
    // all its recipes. The move hands over its storage, and b is not used again.
    return std::move (b.sounds);
}

// Turns a file name into a number that is the same in each run and on each platform, which
// std::hash does not promise. Renaming or renumbering a sound therefore changes its seed. An empty
// name returns the starting value.
std::uint64_t seedFor (const std::string& fileName)
{
    std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    // Unsigned, because plain char may be signed; a byte of 0x80 or more would then widen with its
    // upper bits set and give a different hash.
    for (unsigned char c : fileName)
    {
        // The XOR must come before the multiply; the other order is FNV-1 and gives other seeds.
        // The product wraps at 64 bits, which is defined for unsigned types and part of the hash.
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}
} // namespace samplegen
