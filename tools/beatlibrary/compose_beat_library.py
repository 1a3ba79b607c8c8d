#!/usr/bin/env python3
"""Writes resources/generation/beat_library.txt from the figures below.

The figures are the authored part: per genre and track group, one-bar parts for each track,
tagged with the density/tension classes they suit, and the fills and turnarounds that make
the second and later bars of multi-bar entries. This script combines them into entries, checks
each bar against the generator's pattern rules and writes the text. Re-run it after editing a
figure; the output is deterministic.

Step strings hold 16 characters, one per sixteenth:
  '.' rest   'X' accent   'x' normal   'o' soft   'g' ghost   '2' '3' a ratchet of 2 or 3 strokes
"""

import random
import sys
from pathlib import Path

VEL = {'X': 120, 'x': 100, 'o': 80, 'g': 44, '2': 100, '3': 100}
COUNT = {'2': 2, '3': 3}
# The generator raises each track's loudest note to the track's peak, so every track of an entry
# holds its main hit at this level or above; ghosts (about a third of an accent) stay ghosts.
MAIN = 92

# Track letters.
K, R, S, C, H, O, L, M, T, Y, Z, B = range(12)
GROUP_TRACKS = {0: {K, R, S, C}, 1: {H, O}, 2: {L, M, T}, 3: {Y, Z, B}}
CLASSES = ['00', '01', '10', '11']  # dense bit, tense bit

GENRES = ['Hip-Hop', 'House', 'Techno', 'Rap', 'Dubstep', "Drum'n'Bass"]
GROUPS = ['kit', 'hats', 'toms', 'cymbals']


def parse_steps(s):
    assert len(s) == 16, s
    out = {}
    for i, ch in enumerate(s):
        if ch == '.':
            continue
        out[i] = (VEL[ch], COUNT.get(ch, 1))
    return out


def choke_hats(bar):
    """An open hat replaces the closed hat on its step, as the player's foot would."""
    for (track, step) in [k for k in bar if k[0] == O]:
        bar.pop((H, step), None)
    return bar


def make_bar(parts):
    """parts: {track: step string} -> {(track, step): (velocity, count)}"""
    bar = {}
    for track, s in parts.items():
        for step, vc in parse_steps(s).items():
            bar[(track, step)] = vc
    return choke_hats(bar)


def apply_fill(bar, ops):
    """ops: list of ('+', track, step, char) or ('-', track, step)."""
    out = dict(bar)
    for op in ops:
        if op[0] == '+':
            _, track, step, ch = op
            if (track, step) not in out:
                out[(track, step)] = (VEL[ch], COUNT.get(ch, 1))
        else:
            _, track, step = op
            out.pop((track, step), None)
    return choke_hats(out)


def changes(a, b):
    ka, kb = set(a), set(b)
    return len(kb - ka) + len(ka - kb), all(s > 7 for (_, s) in (kb ^ ka))


def steps_of(bar, track):
    return sorted(s for (t, s) in bar if t == track)


def longest_run(steps):
    best = run = 0
    prev = None
    for s in steps:
        run = run + 1 if prev is not None and s == prev + 1 else 1
        best = max(best, run)
        prev = s
    return best


def bar_ok(bar, genre):
    oh = steps_of(bar, O)
    if any(s % 4 == 0 for s in oh):
        return False
    if any(b - a == 1 for a, b in zip(oh, oh[1:])):
        return False
    kick = steps_of(bar, K)
    # The bar repeats, so a run may wrap round the bar line.
    if longest_run(kick + [s + 16 for s in kick]) > 4:
        return False
    if genre == 0 and sum(1 for s in kick if s % 4 == 0) > 1:
        return False
    if longest_run(steps_of(bar, S)) > 8:
        return False
    return True


def main_hits_ok(bars):
    """Every track of the entry reaches its main-hit level somewhere in the entry."""
    loudest = {}
    for bar in bars:
        for (t, _), (v, _) in bar.items():
            loudest[t] = max(loudest.get(t, 0), v)
    return all(v >= MAIN for v in loudest.values())


def hat_runs_keep_groove(bar):
    """The renderer evens out runs of neighbouring hat notes (loud, soft, loud ...); Hip-Hop hats
    keep their accents by never placing two plain notes side by side (a ratchet may sit next to one)."""
    hats = sorted((s, bar[(H, s)][1]) for (t, s) in bar if t == H)
    plain = {s for (s, c) in hats if c == 1}
    # The bar's last sixteenth runs into the next bar's downbeat.
    return not any(s + 1 in plain or (s == 15 and 0 in plain) for s in plain)


def backbeats_agree(bar):
    """A layered clap doubles the snare's backbeat; it never plays a backbeat of its own."""
    def strong_quarters(track):
        return {s for (t, s), (v, _) in bar.items() if t == track and s % 4 == 0 and v >= 100}
    snare, clap = strong_quarters(S), strong_quarters(C)
    return not snare or clap <= snare


def protected_removed(a, b):
    gone = set(a) - set(b)
    return (K, 0) in gone or any((t, s) in gone for t in (S, C) for s in (4, 8, 12))


def tokens_of(bars):
    toks = []
    for b, bar in enumerate(bars):
        for (track, step) in sorted(bar, key=lambda k: (k[1], k[0])):
            vel, count = bar[(track, step)]
            for _ in range(count):
                toks.append(f"{track}.{16 * b + step}.0.{vel}")
    return toks


def played_pair(bars):
    """The two bars the renderer alternates: entry bars 0 and (1 mod n)."""
    return bars[0], bars[1 % len(bars)]


def step_set(bar, tracks=None):
    return frozenset(k for k in bar if tracks is None or k[0] in tracks)


class GroupFigures:
    """Figures of one genre and track group."""

    def __init__(self, parts, fills, optional=None, per_bucket=10, tom_fills=False, light_share=0.0,
                 distinct_kick_snare=False):
        self.parts = parts          # {track: [(classes, string), ...]}: one of them is always used
        self.optional = optional or {}  # {track: [(classes, string), ...]}: used about half the time
        self.fills = fills          # [(classes, ops)]
        # Entries per bucket: one number for every density and tension class, or {class: number}.
        self.per_bucket = per_bucket
        # Toms that mostly play fills: the entry's two alternating bars are empty, its third and
        # last bars are fills; light_share of the dense entries hold one light figure in the second bar.
        self.tom_fills = tom_fills
        self.light_share = light_share
        # Every entry of a bucket plays its own kick+snare figure.
        self.distinct_kick_snare = distinct_kick_snare

    def bucket_size(self, cls):
        return self.per_bucket.get(cls, 0) if isinstance(self.per_bucket, dict) else self.per_bucket


def pick(pool, cls, rng):
    cands = [s for (classes, s) in pool if cls in classes.split()]
    return rng.choice(cands) if cands else None


def tom_fill_entry(genre, cls, figures, rng):
    fills = [ops for (classes, ops) in figures.fills if cls in classes.split()]
    bars = [apply_fill({}, ops) for ops in fills]
    bars = [b for b in bars if b and len(b) <= 6 and main_hits_ok([b])]
    a, b = rng.sample(bars, 2)
    if cls[0] == '1' and rng.random() < figures.light_share:
        track = rng.choice(sorted(figures.parts))
        light = make_bar({track: pick(figures.parts[track], cls, rng)})
        if light and main_hits_ok([light]) and set(b) != set(light):
            return [{}, light, a, b]
    return [{}, {}, a, b]


def compose_bucket(genre, group, cls, figures, rng, used_variations, seen, forbidden_rides):
    entries = []
    bucket_seen = set()
    kick_snare_seen = set()
    fills = [ops for (classes, ops) in figures.fills if cls in classes.split()]
    tries = 0
    wanted = figures.bucket_size(cls)
    while len(entries) < wanted and tries < 20000:
        tries += 1
        if figures.tom_fills:
            bars = tom_fill_entry(genre, cls, figures, rng)
            key = tuple(step_set(b) for b in bars)
            if key in seen:
                continue
            seen.add(key)
            for b in bars[1:]:
                sig = frozenset(set(b) ^ set(bars[0]))
                used_variations[sig] = used_variations.get(sig, 0) + 1
            entries.append(bars)
            continue

        parts = {}
        for track, pool in figures.parts.items():
            s = pick(pool, cls, rng)
            if s is not None:
                parts[track] = s
        for track, pool in figures.optional.items():
            s = pick(pool, cls, rng)
            if s is not None and rng.random() < 0.5:
                parts[track] = s
        base = make_bar(parts)
        if not base or not bar_ok(base, genre) or not backbeats_agree(base):
            continue
        used = {t for (t, _) in base}
        if not used <= GROUP_TRACKS[group]:
            raise SystemExit(f"track outside its group in {GENRES[genre]} {GROUPS[group]}")

        def bar_fits(bar):
            if genre == 0 and group == 1 and not hat_runs_keep_groove(bar):
                return False
            return group != 3 or frozenset(steps_of(bar, Y)) not in forbidden_rides

        if not bar_fits(base):
            continue

        def usable(ops):
            bar = apply_fill(base, ops)
            n, _ = changes(base, bar)
            if not (1 <= n <= 6) or not bar_ok(bar, genre) or protected_removed(base, bar) or not bar_fits(bar):
                return None
            added_tracks = {t for (t, _) in set(bar) - set(base)}
            allowed = used | ({O} if group == 1 else set()) | (GROUP_TRACKS[2] if group == 2 else set())
            if not added_tracks <= allowed:
                return None
            return bar

        candidates = [b for b in (usable(ops) for ops in fills) if b is not None]
        # Prefer fills used less in this genre and group, so the catalogue grows; only prefer, so
        # that a combination already taken does not block its base figure for good.
        rng.shuffle(candidates)
        candidates.sort(key=lambda b: used_variations.get(frozenset(set(b) ^ set(base)), 0) + 3 * rng.random())

        form = rng.random()
        if form < 0.35 or len(candidates) < 1:
            bars = [base]
        elif form < 0.75 or len(candidates) < 3:
            bars = [base, candidates[0]]
        else:
            second = candidates[0] if rng.random() < 0.5 else base
            third, last = candidates[1], candidates[2]
            bars = [base, second, third, last]
            if set(bars[2]) == set(bars[0]) or set(bars[3]) == set(bars[1]):
                bars = [base, candidates[0]]
        if not main_hits_ok(bars):
            continue
        # No two entries of a bucket play the same steps in their alternating bars (whatever their
        # velocities, and the crash aside: the renderer writes its own), and no entry reappears
        # unchanged in another density and tension class.
        key = tuple(step_set(b, GROUP_TRACKS[group] - {Z}) for b in played_pair(bars))
        exact = tuple(tuple(sorted(b.items())) for b in bars)
        if key in bucket_seen or exact in seen:
            continue
        bucket_seen.add(key)
        if figures.distinct_kick_snare:
            ks = tuple(step_set(b, {K, S}) for b in played_pair(bars))
            if ks in kick_snare_seen:
                continue
            kick_snare_seen.add(ks)
        seen.add(exact)
        for b in bars[1:]:
            sig = frozenset(set(b) ^ set(base))
            used_variations[sig] = used_variations.get(sig, 0) + 1
        entries.append(bars)
    if len(entries) < wanted:
        raise SystemExit(f"only {len(entries)} entries for {GENRES[genre]} {GROUPS[group]} {cls}")
    return entries


ALL = '00 01 10 11'
SPARSE = '00 01'
DENSE = '10 11'
RELAXED = '00 10'
TENSE = '01 11'


def P(*items):
    return list(items)


# ---------------------------------------------------------------- Hip-Hop: boom bap, 85-95 BPM
# One kick on the quarter grid per bar (the downbeat); everything else pushes off the grid.
hiphop_kit = GroupFigures(
    parts={
        K: P(('00', 'X.........X.....'), ('00', 'X......x..X.....'), ('00', 'X.........x..x..'),
             ('00 01', 'X..x......X.....'), ('00', 'X.....x...x.....'),
             ('01', 'X..x..x...x.....'), ('01', 'X.....x...x...x.'), ('01', 'X......x.x......'),
             ('01', 'X.x.......x..x..'), ('01 11', 'X..x......X..x..'),
             ('10', 'X.x.......X.x...'), ('10', 'X.x....x..x.....'), ('10', 'X.xx......x.x...'),
             ('10 11', 'X......x..xx..x.'), ('10', 'X..x...x..x.....'),
             ('11', 'X..x..x..x.x..x.'), ('11', 'X.xx..x...x..xx.'), ('11', 'X..x.x....xx..x.'),
             ('11', 'X.x..x.x..x...x.')),
        S: P(('00 10', '....X.......X...'), ('00 01', '....X.......X..g'), ('00 01', '....X.......X.g.'),
             ('01', '....X..g....X...'), ('01 11', '....X.....g.X..g'),
             ('10', '....X..g.g..X...'), ('10', '....X.g.....X.g.'), ('10 11', '..g.X..g....X..g'),
             ('10', '....X..g..g.X...'),
             ('11', '....X..g.g..X.gg'), ('11', '..g.X.g..g..X..g'), ('11', '....X..g.gg.X..g'),
             ('11', '.g..X..g.g..X.g.')),
    },
    optional={
        C: P((ALL, '....x.......x...'), (TENSE, '............x...'), (DENSE, '....x.......x..g')),
        R: P((SPARSE, '..........x.....'), (ALL, '..g.......x.....'), (DENSE, '..g....x..g....x'),
             (TENSE, '...g......x..g..')),
    },
    fills=P(
        (ALL, [('+', S, 14, 'g'), ('+', S, 15, 'o')]),
        (ALL, [('+', K, 13, 'x')]),
        (ALL, [('+', S, 11, 'g'), ('+', S, 15, 'g')]),
        (ALL, [('-', K, 10), ('+', K, 11, 'x')]),
        (ALL, [('+', K, 14, 'o'), ('+', K, 15, 'x')]),
        (ALL, [('+', S, 13, 'g'), ('+', S, 14, 'o'), ('+', S, 15, 'x')]),
        (ALL, [('+', C, 12, 'x'), ('+', C, 15, 'o')]),
        (ALL, [('+', K, 7, 'x')]),
        (ALL, [('+', S, 9, 'g'), ('+', S, 10, 'g')]),
        (ALL, [('+', K, 2, 'x'), ('+', S, 15, 'g')]),
        (ALL, [('+', K, 6, 'x'), ('+', S, 7, 'g')]),
        (ALL, [('+', R, 14, 'x'), ('+', R, 15, 'o')]),
        (ALL, [('+', S, 14, 'x'), ('+', S, 15, 'X')]),
        (ALL, [('+', K, 15, 'x'), ('+', S, 11, 'g')]),
        (DENSE, [('+', S, 13, 'g'), ('+', S, 14, 'g'), ('+', S, 15, '2')]),
        (TENSE, [('-', K, 10), ('+', K, 9, 'x'), ('+', K, 14, 'x')]),
        (TENSE, [('+', S, 10, 'g'), ('+', S, 14, 'o'), ('+', K, 15, 'x')]),
        (SPARSE, [('+', K, 11, 'o')]),
    ),
    per_bucket=32, distinct_kick_snare=True)

hiphop_hats = GroupFigures(
    parts={
        H: P(('00', 'X...x...X...x...'), ('00 10', 'X.o.x.o.X.o.x.o.'), ('00', 'x...X...x...X.x.'),
             ('00 01', 'X.x.X.x.X.x.X...'), ('00', 'X...X.x.X...X.x.'), ('00', 'X.o.X...X.o.X.o.'),
             ('01', 'X.x.X.x.X.x.X.2.'), ('01', 'X.o.x.2.X.o.x.o.'), ('01 11', 'X.x.o...X.x.o.x.'),
             ('01', 'x.X.x.X.x.X.x.X.'), ('01', 'X...x.2.X...x.o.'),
             ('10', 'X.x.o.x.X.x.o.x.'), ('10', 'X.o.X.o.X.o.X.o.'), ('10 11', 'X.x.X.o.X.x.X.o.'),
             ('10', 'X.2.x.o.X.2.x.o.'), ('10', 'X.o.x.o.X.o.x...'),
             ('11', 'X.o.x.2.X.o.x.2.'), ('11', 'X.x.2.x.X.x.2.x.'), ('11', 'X.o.X.x.2.o.X.x.'), ('11', 'X.2.X.o.X.o.X.2.')),
    },
    optional={O: P((ALL, '......x.........'), (ALL, '..............x.'), (TENSE, '......x.......x.'),
                   (DENSE, '..........x.....'))},
    fills=P(
        (ALL, [('-', H, 6), ('+', O, 6, 'x')]),
        (ALL, [('+', H, 14, '2')]),
        (ALL, [('-', H, 12), ('-', H, 14)]),
        (ALL, [('-', H, 14), ('+', O, 14, 'x')]),
        (ALL, [('-', H, 10), ('+', O, 10, 'x')]),
        (ALL, [('-', H, 14), ('+', H, 15, '2')]),
        (ALL, [('-', H, 12), ('+', H, 13, '2')]),
        (ALL, [('-', H, 6), ('+', H, 7, 'x')]),
        (ALL, [('-', H, 8), ('+', O, 9, 'x')]),
        (ALL, [('-', H, 10), ('-', H, 12), ('+', H, 11, 'x')]),
        (ALL, [('-', H, 2), ('+', H, 3, 'o')]),
        (ALL, [('-', H, 14), ('+', O, 14, 'X')]),
        (ALL, [('-', H, 4), ('+', H, 5, 'o')]),
        (DENSE, [('-', H, 12), ('-', H, 14)]),
        (TENSE, [('-', H, 12), ('-', H, 14), ('+', H, 13, '2'), ('+', H, 15, '3')]),
    ),
    per_bucket=16)

hiphop_toms = GroupFigures(
    parts={
        L: P((SPARSE, '..............x.'), (SPARSE, '................'),
             (DENSE, '..........x...x.'), (TENSE, '...........x..x.')),
        M: P((SPARSE, '............x...'), (DENSE, '......x.....x...'), (TENSE, '.........x..x...')),
        T: P((SPARSE, '..........x.....'), (ALL, '...x......x.....'), (DENSE, '..x.......x.x...'),
             (TENSE, '.......x..x.....')),
    },
    fills=P(
        (ALL, [('+', T, 12, 'x'), ('+', M, 13, 'x'), ('+', L, 15, 'x')]),
        (ALL, [('+', T, 13, 'o'), ('+', M, 14, 'x')]),
        (ALL, [('+', L, 11, 'x')]),
        (ALL, [('+', T, 14, 'x'), ('+', M, 15, 'x')]),
        (ALL, [('+', M, 9, 'o'), ('+', L, 13, 'x')]),
        (ALL, [('+', T, 6, 'x')]),
        (ALL, [('+', L, 3, 'x'), ('+', L, 15, 'o')]),
        (ALL, [('+', T, 8, 'x'), ('+', T, 9, 'o'), ('+', M, 10, 'x'), ('+', L, 12, 'x')]),
        (ALL, [('+', M, 11, 'x'), ('+', L, 14, 'x')]),
        (ALL, [('+', T, 15, '2')]),
        (TENSE, [('+', T, 12, '2'), ('+', M, 13, 'x'), ('+', M, 14, 'x'), ('+', L, 15, 'X')]),
        (DENSE, [('+', L, 7, 'x'), ('+', M, 9, 'x')]),
    ))

hiphop_cym = GroupFigures(
    parts={
        Y: P((SPARSE, 'x...x..ox...x...'), (ALL, 'x.o.x.o.x.o.x.oo'), (TENSE, 'x...x..ox...x..o'),
             (DENSE, 'x.oox.oox.oox.o.'), (RELAXED, 'x..ox...x..ox...'), (SPARSE, 'x.....o.x.....o.')),
        B: P((SPARSE, '..x...x...x...x.'), (RELAXED, '..o...x...o...x.'), (DENSE, 'gxgogxgogxgogxgo'),
             (DENSE, 'g.x.g.o.g.x.g.oo'), (TENSE, '..x..xx...x..xx.')),
    },
    optional={Z: P((ALL, 'X...............'))},
    fills=P(
        (ALL, [('+', Y, 14, 'o'), ('+', Y, 15, 'o')]),
        (ALL, [('-', B, 12), ('-', B, 14)]),
        (ALL, [('+', B, 13, 'g'), ('+', B, 15, 'x')]),
        (ALL, [('+', Y, 10, 'x')]),
        (ALL, [('+', B, 7, 'o')]),
        (ALL, [('-', Y, 12), ('+', Y, 11, 'x')]),
        (ALL, [('+', B, 9, 'g'), ('+', B, 11, 'g')]),
        (ALL, [('+', Y, 6, 'o'), ('+', Y, 14, 'x')]),
        (ALL, [('+', B, 15, '2')]),
        (ALL, [('-', B, 10), ('-', B, 14), ('+', Y, 15, 'x')]),
        (ALL, [('+', Y, 3, 'o')]),
    ))

# ---------------------------------------------------------------- House: four to the floor, 120-126 BPM
# Rim and cabasa appear in the kit and cymbal entries too: Techno borrows them.
house_kit = GroupFigures(
    parts={
        K: P((ALL, 'X...X...X...X...'), (TENSE, 'X...X...X...X..o'), (DENSE, 'X...X...X..oX...'),
             ('11', 'X...X..oX...X.o.'), (SPARSE, 'X...X...X...X.x.'), (ALL, 'X...X...X.o.X...'),
             (DENSE, 'X..oX...X...X..o'), (TENSE, 'X...X..oX...X...')),
        C: P((ALL, '....X.......X...'), (DENSE, '....X.......X..o'), (TENSE, '....X.......X.o.'),
             ('11', '....X..o....X...')),
        R: P((SPARSE, '..g.......x.....'), (ALL, '...x..x....x..x.'), (DENSE, '..x..x.x..x..x.x'),
             (TENSE, '.x.x......x..x..'), (RELAXED, '......x.......x.')),
    },
    optional={S: P((SPARSE, '....x.......x...'), (DENSE, '....x.......x.gg'), (TENSE, '....x..g....x.g.'),
                   (ALL, '....x.......x..g'), (DENSE, '....x..g....x...'), (RELAXED, '....x.....g.x...'))},
    fills=P(
        (ALL, [('+', C, 14, 'o'), ('+', C, 15, 'x')]),
        (ALL, [('+', K, 14, 'o')]),
        (ALL, [('+', R, 13, 'x'), ('+', R, 15, 'x')]),
        (ALL, [('+', K, 11, 'o'), ('+', C, 15, 'o')]),
        (ALL, [('+', R, 9, 'o'), ('+', R, 11, 'o')]),
        (ALL, [('+', C, 7, 'o')]),
        (ALL, [('+', S, 13, 'g'), ('+', S, 14, 'o'), ('+', S, 15, 'x')]),
        (ALL, [('+', K, 15, 'o')]),
        (ALL, [('+', C, 10, 'o'), ('+', C, 11, 'x')]),
        (ALL, [('+', R, 1, 'o'), ('+', R, 5, 'o')]),
        (ALL, [('+', S, 12, 'x'), ('+', S, 14, 'x'), ('+', S, 15, 'x')]),
        (DENSE, [('+', C, 13, 'o'), ('+', C, 15, '2')]),
        (TENSE, [('+', K, 7, 'o'), ('+', C, 15, 'x')]),
    ),
    per_bucket=16)

house_hats = GroupFigures(
    parts={
        O: P((ALL, '..x...x...x...x.'), (TENSE, '..x...x...x..x..'), (DENSE, '..X...X...X...X.'),
             (SPARSE, '......x.......x.'), (RELAXED, '..x.......x.....'), (ALL, '..x..x....x...x.'),
             (TENSE, '...x...x...x...x'), (DENSE, '..x...x...x.x.x.')),
        H: P((SPARSE, 'x...x...x...x...'), (RELAXED, 'x.x.x.x.x.x.x.x.'), (ALL, 'x..xx..xx..xx..x'),
             (SPARSE, 'x...x.x.x...x.x.'), (DENSE, 'xoxoxoxoxoxoxoxo'), (DENSE, 'x.ox..oxx.ox..ox'),
             (TENSE, 'x..ox..ox..ox..o'), ('11', 'xo.oxo.oxo.oxo.2'), (DENSE, 'xox.xox.xox.xox.'),
             (TENSE, 'x.xxx.xxx.xxx.xx'), (RELAXED, 'x.x.x.xxx.x.x.x.')),
    },
    fills=P(
        (ALL, [('+', H, 13, 'o'), ('+', H, 15, 'o')]),
        (ALL, [('+', O, 15, 'x')]),
        (ALL, [('-', O, 14), ('+', H, 14, '2')]),
        (ALL, [('+', H, 11, 'o')]),
        (ALL, [('-', O, 10), ('-', O, 14)]),
        (ALL, [('+', O, 7, 'o')]),
        (ALL, [('+', H, 9, 'o'), ('+', H, 13, 'o')]),
        (ALL, [('-', O, 2), ('+', O, 3, 'x')]),
        (ALL, [('+', H, 12, 'x'), ('+', H, 13, 'x'), ('+', H, 15, 'x')]),
        (ALL, [('+', O, 11, 'o'), ('+', H, 15, '2')]),
        (ALL, [('+', H, 1, 'o'), ('+', H, 5, 'o')]),
        (ALL, [('-', H, 12), ('-', H, 13), ('+', O, 13, 'x')]),
        (ALL, [('+', H, 14, '3'), ('+', H, 15, 'x')]),
        (TENSE, [('-', O, 6), ('+', O, 5, 'x'), ('+', H, 7, 'o')]),
        (DENSE, [('-', H, 8), ('-', H, 9), ('-', H, 10), ('-', H, 11)]),
    ),
    per_bucket=16)

house_toms = GroupFigures(
    parts={
        L: P((ALL, '......x.......x.'), (SPARSE, '..............x.'), (DENSE, '...x..x....x..x.'),
             (TENSE, '.....x....x..x..')),
        M: P((ALL, '...x.......x....'), (SPARSE, '..........x.....'), (DENSE, '..x.x.....x.x...'),
             (TENSE, '..x......x......')),
        T: P((ALL, '.x.......x......'), (SPARSE, '.......x........'), (DENSE, '.x.x...x.x.x....'),
             (TENSE, '.x....x......x..')),
    },
    fills=P(
        (ALL, [('+', T, 12, 'x'), ('+', M, 13, 'x'), ('+', L, 15, 'x')]),
        (ALL, [('+', T, 13, 'x'), ('+', T, 14, 'x')]),
        (ALL, [('+', T, 10, 'x'), ('+', M, 11, 'x'), ('+', L, 12, 'x'), ('+', L, 13, 'o')]),
        (ALL, [('+', M, 15, '2')]),
        (ALL, [('+', M, 14, 'x'), ('+', L, 15, 'x')]),
        (ALL, [('+', T, 11, 'x'), ('+', M, 12, 'o'), ('+', M, 13, 'x')]),
        (ALL, [('+', L, 12, 'x'), ('+', L, 14, 'o'), ('+', L, 15, 'x')]),
        (ALL, [('+', T, 8, 'x'), ('+', M, 10, 'x'), ('+', L, 14, 'x')]),
        (ALL, [('+', T, 14, 'x'), ('+', M, 15, 'x')]),
        (ALL, [('+', L, 6, 'x'), ('+', L, 14, 'x')]),
        (ALL, [('+', T, 12, 'o'), ('+', T, 13, 'x'), ('+', M, 14, 'o'), ('+', M, 15, 'x')]),
        (ALL, [('+', L, 15, 'x')]),
        (DENSE, [('+', T, 4, 'x'), ('+', T, 12, 'x')]),
        (TENSE, [('+', T, 12, '2'), ('+', M, 13, 'x'), ('+', L, 14, 'x'), ('+', L, 15, 'X')]),
    ),
    tom_fills=True, light_share=0.1)

house_cym = GroupFigures(
    parts={
        Y: P((ALL, '..x...x...x...x.'), (RELAXED, 'x.x.x..xx.x.x..x'), (DENSE, 'x.xxx.x.x.xxx.x.'),
             (TENSE, '..x..x.x..x..x.x')),
        B: P((ALL, 'x.x.x.x.x.x.x.x.'), (DENSE, 'xoxoxoxoxoxoxoxo'), (SPARSE, '..x...x...x...x.'),
             (TENSE, 'x.ox.oxox.ox.oxo')),
    },
    optional={Z: P((ALL, 'X...............'))},
    fills=P(
        (ALL, [('+', Y, 13, 'o'), ('+', Y, 15, 'x')]),
        (ALL, [('-', B, 12), ('-', B, 14)]),
        (ALL, [('+', B, 9, 'o'), ('+', B, 11, 'o')]),
        (ALL, [('+', Y, 12, 'x')]),
        (ALL, [('+', B, 15, '2')]),
        (ALL, [('+', Y, 1, 'o'), ('+', Y, 9, 'o')]),
        (ALL, [('-', Y, 14), ('+', Y, 15, 'x')]),
        (ALL, [('+', B, 13, 'x'), ('+', B, 14, 'x'), ('+', B, 15, 'x')]),
        (ALL, [('+', Y, 4, 'o')]),
        (ALL, [('-', B, 8), ('+', Y, 8, 'x')]),
        (TENSE, [('+', Y, 11, 'o'), ('+', Y, 15, 'o')]),
    ))

# ---------------------------------------------------------------- Techno: driving, 126-135 BPM
techno_kit = GroupFigures(
    parts={
        K: P((ALL, 'X...X...X...X...'), (TENSE, 'X...X...X...X.o.'), (DENSE, 'X..oX...X..oX...'),
             ('11', 'X...X..oX...X..o'), (SPARSE, 'X...X...X...X..o'), (ALL, 'X...X.o.X...X...'),
             (DENSE, 'X...X...X.o.X..o'), (TENSE, 'X..oX...X...X.o.')),
        C: P((SPARSE, '....X.......X.o.'), (ALL, '....X.......X...'), (DENSE, '....X.......X..o'),
             (TENSE, '....X.....o.X...'), ('11', '....X..o....X.o.')),
        R: P((ALL, '...x..x....x..x.'), (SPARSE, '......x.......x.'), (DENSE, '..xx..x...xx..x.'),
             (TENSE, '...x..x..x..x...'), (TENSE, '.x..x..x..x..x..')),
    },
    optional={S: P((SPARSE, '....x.......x...'), (DENSE, '....x.......x.gg'), (TENSE, '....x....g..x.g.'),
                   (ALL, '....x.......x..g'), (DENSE, '....x..g....x...'))},
    fills=P(
        (ALL, [('+', C, 14, 'o'), ('+', C, 15, 'x')]),
        (ALL, [('+', K, 14, 'o')]),
        (ALL, [('+', R, 13, 'x'), ('+', R, 15, 'x')]),
        (ALL, [('+', K, 11, 'o')]),
        (ALL, [('+', R, 9, 'x'), ('+', R, 10, 'o')]),
        (ALL, [('+', C, 7, 'o')]),
        (ALL, [('+', S, 12, 'o'), ('+', S, 13, 'o'), ('+', S, 14, 'x'), ('+', S, 15, 'X')]),
        (ALL, [('+', K, 15, 'o')]),
        (ALL, [('+', R, 1, 'o'), ('+', R, 5, 'o')]),
        (ALL, [('-', R, 14), ('+', R, 12, 'x')]),
        (ALL, [('+', C, 10, 'o'), ('+', C, 11, 'x')]),
        (ALL, [('+', K, 2, 'o')]),
        (DENSE, [('+', S, 8, 'g'), ('+', S, 10, 'o'), ('+', S, 12, 'x'), ('+', S, 14, 'X')]),
        (TENSE, [('+', K, 6, 'o'), ('+', K, 14, 'o')]),
        (TENSE, [('+', R, 11, '2'), ('+', R, 15, '2')]),
    ),
    per_bucket=16)

techno_hats = GroupFigures(
    parts={
        H: P((SPARSE, '..x...x...x...x.'), (ALL, 'x.x.x.x.x.x.x.x.'), (DENSE, 'xoxoxoxoxoxoxoxo'),
             (DENSE, 'xxoxxxoxxxoxxxox'), (TENSE, 'x.xxx.xxx.xxx.xx'), ('11', 'xoxxxoxxxoxxxo2x'),
             (RELAXED, 'o.x.o.x.o.x.o.x.')),
    },
    optional={O: P((ALL, '..x...x...x...x.'), (SPARSE, '......x.......x.'), (TENSE, '..x...x...x..x..'),
                   (DENSE, '...x...x...x...x'))},
    fills=P(
        (ALL, [('+', H, 13, 'o'), ('+', H, 15, 'x')]),
        (ALL, [('+', O, 15, 'x')]),
        (ALL, [('+', H, 14, '2')]),
        (ALL, [('-', H, 12), ('-', H, 13), ('-', H, 14), ('-', H, 15)]),
        (ALL, [('+', O, 11, 'o')]),
        (ALL, [('+', O, 7, 'o')]),
        (ALL, [('+', H, 9, 'o'), ('+', H, 11, 'o')]),
        (ALL, [('+', H, 3, 'o'), ('+', H, 5, 'o')]),
        (ALL, [('+', O, 9, 'o'), ('+', O, 13, 'x')]),
        (ALL, [('+', H, 15, '3')]),
        (ALL, [('-', H, 8), ('-', H, 10)]),
        (DENSE, [('+', O, 14, 'X')]),
        (TENSE, [('+', H, 12, '2'), ('+', H, 14, '2')]),
    ),
    per_bucket=16)

techno_toms = GroupFigures(
    parts={
        L: P((ALL, '......x.......x.'), (SPARSE, '...........x....'), (DENSE, '..x...x...x..x..'),
             (TENSE, '...x.....x....x.')),
        M: P((ALL, '...x.......x....'), (SPARSE, '.......x........'), (DENSE, '.x..x....x..x...'),
             (TENSE, '.....x.......x..')),
        T: P((ALL, '.........x......'), (SPARSE, '..x.............'), (DENSE, '...x.x.....x.x..'),
             (TENSE, '..x..x..x.......')),
    },
    fills=P(
        (ALL, [('+', T, 12, 'x'), ('+', M, 13, 'x'), ('+', L, 14, 'x'), ('+', L, 15, 'o')]),
        (ALL, [('+', T, 15, 'x')]),
        (ALL, [('+', M, 14, 'x'), ('+', L, 15, 'x')]),
        (ALL, [('+', L, 8, 'x'), ('+', L, 12, 'o')]),
        (ALL, [('+', T, 10, 'x'), ('+', M, 11, 'x')]),
        (ALL, [('+', T, 13, 'x'), ('+', T, 14, 'x')]),
        (ALL, [('+', L, 0, 'x'), ('+', M, 10, 'x')]),
        (ALL, [('+', M, 15, '2')]),
        (ALL, [('+', L, 10, 'x'), ('+', L, 12, 'x')]),
        (ALL, [('+', T, 6, 'x'), ('+', M, 9, 'x'), ('+', L, 14, 'x')]),
        (ALL, [('+', L, 3, 'x'), ('+', L, 11, 'x')]),
        (TENSE, [('+', T, 11, '2'), ('+', T, 15, '3')]),
        (DENSE, [('+', T, 2, 'x'), ('+', M, 6, 'x'), ('+', L, 10, 'x'), ('+', L, 14, 'x')]),
    ),
    tom_fills=True)

techno_cym = GroupFigures(
    parts={
        Y: P((ALL, '..x...x...x..x..'), (RELAXED, 'x...x...x...x.x.'), (DENSE, 'x.xxx.x.x.xxx.x.'),
             (TENSE, '..xx..xx..xx..xx')),
        B: P((ALL, 'xoxoxoxoxoxoxoxo'), (SPARSE, '..x...x...x...x.'), (DENSE, 'xxoxxxoxxxoxxxox'),
             (TENSE, 'x.ox.oxox.ox.oxo')),
    },
    optional={Z: P((ALL, 'X...............'))},
    fills=P(
        (ALL, [('+', Y, 13, 'o'), ('+', Y, 15, 'x')]),
        (ALL, [('-', B, 12), ('-', B, 14)]),
        (ALL, [('+', B, 9, 'x'), ('+', B, 11, 'x')]),
        (ALL, [('+', Y, 12, 'x')]),
        (ALL, [('+', B, 15, '2')]),
        (ALL, [('+', Y, 1, 'o'), ('+', Y, 9, 'o')]),
        (ALL, [('-', Y, 14), ('+', Y, 15, 'x')]),
        (ALL, [('+', Y, 4, 'o')]),
        (ALL, [('-', B, 8), ('+', Y, 8, 'x')]),
        (ALL, [('+', B, 14, '3')]),
        (TENSE, [('+', Y, 11, 'o'), ('+', Y, 15, 'o')]),
    ))

# ---------------------------------------------------------------- Rap: classic and half-time trap
rap_kit = GroupFigures(
    parts={
        K: P((SPARSE, 'X......x..x.....'), (SPARSE, 'X.....x...x.....'), (ALL, 'X..x...x..x.....'),
             (ALL, 'X.x...x...x.....'), (SPARSE, 'X......x...x....'), (TENSE, 'X..x.x....x.....'),
             (DENSE, 'X.xx......x..x..'), ('00 01', 'X.....xx..x.....'), (SPARSE, 'X.........x..x..'),
             (TENSE, 'X.....xx......x.'), (DENSE, 'X.x....x.xx.....'), (DENSE, 'X..x..x..x..x...'),
             ('11', 'X.xx...x..x..xx.')),
        S: P((ALL, '....X.......X...'), (SPARSE, '........X.......'), (ALL, '....X.......X..g'),
             (SPARSE, '....X..g....X...'), (TENSE, '....X.....g.X...'), (RELAXED, '........X.....g.'),
             (DENSE, '....X.g.....X.g.'), (TENSE, '........X......g'),
             (DENSE, '....X..g....X.g.'), ('11', '........X..g.gg.')),
    },
    optional={C: P((ALL, '....x.......x...'), (SPARSE, '........x.......'), (TENSE, '........X.....x.')),
              R: P((ALL, '..g.......x.....'), (DENSE, '...g..x....g..x.'))},
    fills=P(
        (ALL, [('+', S, 14, 'g'), ('+', S, 15, 'x')]),
        (ALL, [('+', K, 13, 'x')]),
        (ALL, [('+', K, 14, 'x'), ('+', K, 15, 'o')]),
        (ALL, [('+', S, 11, 'g'), ('+', S, 13, 'g')]),
        (ALL, [('-', K, 10), ('+', K, 11, 'x')]),
        (ALL, [('+', K, 2, 'x')]),
        (ALL, [('+', S, 12, '2'), ('+', S, 14, '2'), ('+', S, 15, 'x')]),
        (ALL, [('+', C, 15, 'x')]),
        (ALL, [('+', K, 6, 'x'), ('+', S, 7, 'g')]),
        (ALL, [('+', R, 13, 'x'), ('+', R, 15, 'x')]),
        (ALL, [('+', S, 9, 'g')]),
        (TENSE, [('+', S, 13, '3'), ('+', S, 15, '2')]),
    ),
    per_bucket=24, distinct_kick_snare=True)

rap_hats = GroupFigures(
    parts={
        H: P((SPARSE, 'x.x.x.x.x.x.x.x.'), (SPARSE, 'X...x...X...x...'), (ALL, 'X.x.X.x.X.x.X.x.'),
             (TENSE, 'x.x.x.x2x.x.x.3.'), (DENSE, 'xxxxxxxxxxxxxxxx'), (DENSE, 'XoxoXoxoXoxoXoxo'),
             ('11', 'x.x2x.x.x3x.x2x.'), ('11', 'xxx.x2xxx.xx3.xx')),
    },
    optional={O: P((ALL, '..............x.'), (TENSE, '......x.......x.'), (DENSE, '..........x.....'))},
    fills=P(
        (ALL, [('+', H, 13, '2'), ('+', H, 15, '3')]),
        (ALL, [('-', H, 14), ('+', O, 14, 'x')]),
        (ALL, [('+', H, 11, '3')]),
        (ALL, [('-', H, 12), ('-', H, 14)]),
        (ALL, [('+', H, 7, '2')]),
        (ALL, [('+', H, 9, 'o'), ('+', H, 11, 'o')]),
        (ALL, [('+', O, 10, 'x'), ('-', H, 10)]),
        (ALL, [('+', H, 3, '2')]),
        (ALL, [('+', H, 15, '3')]),
        (ALL, [('-', H, 8), ('-', H, 9), ('-', H, 10)]),
        (ALL, [('+', O, 6, 'x'), ('-', H, 6)]),
    ))

rap_toms = GroupFigures(
    parts={
        L: P((ALL, '..............x.'), (DENSE, '..........x...x.'), (TENSE, '...........x..x.')),
        M: P((ALL, '............x...'), (DENSE, '......x.....x...'), (TENSE, '.........x......')),
        T: P((ALL, '..........x.....'), (DENSE, '..x.......x.....'), (TENSE, '.......x........')),
    },
    fills=P(
        (ALL, [('+', T, 12, 'x'), ('+', M, 13, 'x'), ('+', L, 15, 'x')]),
        (ALL, [('+', T, 13, 'o'), ('+', M, 15, 'x')]),
        (ALL, [('+', L, 11, 'x')]),
        (ALL, [('+', T, 14, '2')]),
        (ALL, [('+', M, 9, 'o'), ('+', L, 13, 'x')]),
        (ALL, [('+', T, 6, 'x')]),
        (ALL, [('+', L, 3, 'x')]),
        (ALL, [('+', T, 8, 'x'), ('+', M, 10, 'x'), ('+', L, 12, 'x')]),
        (ALL, [('+', M, 11, 'x'), ('+', L, 12, 'x')]),
        (ALL, [('+', L, 15, '3')]),
        (TENSE, [('+', T, 12, '2'), ('+', M, 13, '2')]),
    ))

rap_cym = GroupFigures(
    parts={
        Y: P((SPARSE, 'x...x..ox...x...'), (ALL, 'x.o.x.o.x.o.x.ox'), (TENSE, 'x..ox...x..ox...'),
             (DENSE, 'x.xox.xox.xox.xo'), (SPARSE, 'x.....x.x.....x.')),
        B: P((SPARSE, '..x...x...x...x.'), (DENSE, 'gxgogxgogxgogxgo'), (TENSE, '..x..x....x..x..'),
             (RELAXED, '....x.......x...')),
    },
    optional={Z: P((ALL, 'X...............'))},
    fills=P(
        (ALL, [('+', Y, 14, 'o'), ('+', Y, 15, 'o')]),
        (ALL, [('-', B, 12), ('-', B, 14)]),
        (ALL, [('+', B, 13, 'g'), ('+', B, 15, 'x')]),
        (ALL, [('+', Y, 10, 'x')]),
        (ALL, [('+', B, 7, 'o')]),
        (ALL, [('-', Y, 12), ('+', Y, 11, 'x')]),
        (ALL, [('+', B, 9, 'g'), ('+', B, 11, 'g')]),
        (ALL, [('+', Y, 6, 'o'), ('+', Y, 14, 'x')]),
        (ALL, [('+', B, 15, '2')]),
        (ALL, [('+', Y, 3, 'o')]),
        (ALL, [('+', Y, 13, 'x')]),
    ))

# ---------------------------------------------------------------- Dubstep: half time, 140 BPM
dub_kit = GroupFigures(
    parts={
        K: P((SPARSE, 'X...............'), (ALL, 'X.........x.....'), (TENSE, 'X......x..x.....'),
             (ALL, 'X.....x...x.....'), (SPARSE, 'X..x............'), (TENSE, 'X.........x..x..'),
             (DENSE, 'X.x...x...x.....'), (ALL, 'X.........xx....'),
             (DENSE, 'X.x.......xx....'), ('11', 'X..x...x..x..x..'), (RELAXED, 'X.....x.........')),
        S: P((ALL, '........X.......'), (ALL, '........X......g'), (SPARSE, '........X..g....'),
             (TENSE, '......g.X.......'), (DENSE, '........X.g...g.'), (TENSE, '........X.....g.'), (DENSE, '........X..g..g.'),
             ('11', '......g.X..g.gg.')),
    },
    optional={C: P((ALL, '........x.......'), (TENSE, '........X......x')),
              R: P((ALL, '...g......x.....'), (DENSE, '...g..x....g..x.'))},
    fills=P(
        (ALL, [('+', S, 14, 'o'), ('+', S, 15, 'x')]),
        (ALL, [('+', K, 13, 'x')]),
        (ALL, [('+', K, 14, 'x'), ('+', K, 15, 'x')]),
        (ALL, [('+', S, 12, 'g'), ('+', S, 14, 'g')]),
        (ALL, [('+', K, 3, 'x')]),
        (ALL, [('+', S, 10, '2'), ('+', S, 12, '2'), ('+', S, 14, '3')]),
        (ALL, [('+', K, 6, 'x'), ('+', K, 7, 'o')]),
        (ALL, [('+', C, 15, 'x')]),
        (ALL, [('+', R, 13, 'x'), ('+', R, 15, 'x')]),
        (ALL, [('+', S, 11, 'g')]),
        (ALL, [('+', S, 12, 'x'), ('+', S, 13, 'x'), ('+', S, 14, 'x'), ('+', S, 15, 'X')]),
        (TENSE, [('+', K, 9, 'x'), ('+', K, 11, 'x')]),
    ),
    per_bucket=24, distinct_kick_snare=True)

dub_hats = GroupFigures(
    parts={
        H: P((SPARSE, 'x...x...x...x...'), (ALL, 'x.x.x.x.x.x.x.x.'), (TENSE, 'x.xxx.x.x.xxx.x.'),
             (DENSE, 'xoxoxoxoxoxoxoxo'), ('11', 'x.x.x2x.x.x.x3x.'), (RELAXED, 'X.....x.X.....x.')),
    },
    optional={O: P((ALL, '......x.......x.'), (SPARSE, '..............x.'), (DENSE, '..x.......x.....'))},
    fills=P(
        (ALL, [('+', H, 13, 'o'), ('+', H, 15, 'o')]),
        (ALL, [('-', H, 14), ('+', O, 14, 'x')]),
        (ALL, [('+', H, 14, '3')]),
        (ALL, [('-', H, 12), ('-', H, 14)]),
        (ALL, [('+', H, 7, 'o')]),
        (ALL, [('+', O, 10, 'x'), ('-', H, 10)]),
        (ALL, [('+', H, 9, 'o'), ('+', H, 11, 'o')]),
        (ALL, [('+', H, 3, 'o')]),
        (ALL, [('+', H, 15, '2')]),
        (ALL, [('-', H, 8), ('+', O, 9, 'x')]),
        (ALL, [('+', H, 11, '2'), ('+', H, 13, '2')]),
    ))

dub_toms = GroupFigures(
    parts={
        L: P((ALL, '..............x.'), (DENSE, '......x.......x.'), (TENSE, '...........x....')),
        M: P((ALL, '...........x....'), (DENSE, '...x.......x....'), (TENSE, '.........x...x..')),
        T: P((ALL, '..........x.....'), (DENSE, '..x.......x.....'), (TENSE, '.......x........')),
    },
    fills=P(
        (ALL, [('+', T, 12, 'x'), ('+', M, 13, 'x'), ('+', L, 15, 'x')]),
        (ALL, [('+', T, 13, 'x'), ('+', M, 15, 'x')]),
        (ALL, [('+', L, 12, 'x')]),
        (ALL, [('+', T, 14, '3')]),
        (ALL, [('+', M, 9, 'o'), ('+', L, 13, 'x')]),
        (ALL, [('+', T, 6, 'x')]),
        (ALL, [('+', L, 3, 'x')]),
        (ALL, [('+', T, 8, 'x'), ('+', M, 10, 'x'), ('+', L, 12, 'x')]),
        (ALL, [('+', M, 12, 'x'), ('+', L, 14, 'x')]),
        (ALL, [('+', L, 15, '2')]),
        (TENSE, [('+', T, 12, '2'), ('+', M, 14, '2')]),
    ))

dub_cym = GroupFigures(
    parts={
        Y: P((SPARSE, 'x.......x.......'), (ALL, 'x..x....x..x....'), (DENSE, 'x.x..x.xx.x..x.x'),
             (TENSE, 'x..x..x.x..x..x.'), (SPARSE, 'x.......x.....x.'), (ALL, 'x.....x...x.....'),
             (TENSE, 'x..x..x...x..x..'), (RELAXED, 'x...x.....x.....'), (DENSE, 'x.xx..x.x.xx..x.')),
        B: P((SPARSE, '......x.......x.'), (ALL, '..x...x...x...x.'), (DENSE, 'g.x.g.x.g.x.g.x.'),
             (TENSE, '...x..x....x..x.')),
    },
    optional={Z: P((ALL, 'X...............'))},
    fills=P(
        (ALL, [('+', Y, 14, 'o'), ('+', Y, 15, 'o')]),
        (ALL, [('-', B, 14)]),
        (ALL, [('+', B, 13, 'g'), ('+', B, 15, 'x')]),
        (ALL, [('+', Y, 10, 'x')]),
        (ALL, [('+', B, 7, 'o')]),
        (ALL, [('+', Y, 12, 'x'), ('+', Y, 13, 'o')]),
        (ALL, [('+', B, 9, 'g'), ('+', B, 11, 'g')]),
        (ALL, [('+', Y, 6, 'o')]),
        (ALL, [('+', B, 15, '2')]),
        (ALL, [('+', Y, 3, 'o')]),
        (ALL, [('+', Y, 11, 'x'), ('+', Y, 15, 'x')]),
    ))

# ---------------------------------------------------------------- Drum'n'Bass: two-step and breaks, 170-176 BPM
dnb_kit = GroupFigures(
    parts={
        K: P((SPARSE, 'X.........X.....'), (SPARSE, 'X.........x.....'), (ALL, 'X.x.......X.....'),
             (TENSE, 'X.........xx....'), (TENSE, 'X........x......'),
             (DENSE, 'X.x.......xx....'), (DENSE, 'X.....x...x.....'), ('11', 'X.x.......xx...x'),
             ('11', 'X..x......x..x..')),
        S: P((ALL, '....X.......X...'), (SPARSE, '....X.......X..g'), (TENSE, '....X..g.g..X...'),
             (DENSE, '....X..g.g..X..g'), ('11', '....X.gg.g..X.g.'), ('11', '.g..X..g.g.gX..g'),
             (DENSE, '....X..g.g..X.g.')),
    },
    optional={C: P((SPARSE, '....x.......x...')),
              R: P((ALL, '.......x.......g'), (DENSE, '..g....x..g....x'), (TENSE, '...x..g....x..g.'),
                   (SPARSE, '..x.......x.....'))},
    fills=P(
        (ALL, [('+', S, 14, 'g'), ('+', S, 15, 'x')]),
        (ALL, [('+', K, 13, 'x')]),
        (ALL, [('+', S, 9, 'g'), ('+', S, 11, 'g')]),
        (ALL, [('-', K, 10), ('+', K, 11, 'x')]),
        (ALL, [('+', K, 14, 'x'), ('+', S, 15, 'g')]),
        (ALL, [('+', S, 13, 'g'), ('+', S, 14, 'o'), ('+', S, 15, 'X')]),
        (ALL, [('+', K, 6, 'x')]),
        (ALL, [('+', S, 7, 'g'), ('+', K, 10, 'x')]),
        (ALL, [('+', K, 2, 'x'), ('+', S, 15, 'g')]),
        (ALL, [('+', R, 14, 'x'), ('+', R, 15, 'o')]),
        (ALL, [('+', S, 10, '2'), ('+', S, 14, '2')]),
        (ALL, [('+', S, 15, '3')]),
        (DENSE, [('+', S, 11, 'g'), ('+', S, 13, 'o'), ('+', S, 14, 'x'), ('+', S, 15, 'X')]),
        (TENSE, [('-', K, 10), ('+', K, 9, 'x'), ('+', K, 15, 'x')]),
        (SPARSE, [('+', K, 7, 'x')]),
    ),
    per_bucket=16)

dnb_hats = GroupFigures(
    parts={
        H: P((SPARSE, 'x.x.x.x.x.x.x.x.'), (SPARSE, '..x...x...x...x.'), (ALL, 'x.X.x.X.x.X.x.X.'),
             (TENSE, 'x.x.x.xxx.x.x.xx'), (DENSE, 'xoxoxoxoxoxoxoxo'), (DENSE, 'xoXoxoXoxoXoxoXo'),
             ('11', 'xoxoxoX2xoxoxo32'), (RELAXED, 'x...x.x.x...x.x.')),
    },
    optional={O: P((ALL, '..x.......x.....'), (SPARSE, '..............x.'), (TENSE, '......x......x..'))},
    fills=P(
        (ALL, [('+', H, 13, 'o'), ('+', H, 15, 'x')]),
        (ALL, [('-', H, 14), ('+', O, 14, 'x')]),
        (ALL, [('+', H, 14, '2')]),
        (ALL, [('-', H, 12), ('-', H, 14)]),
        (ALL, [('+', H, 7, 'o')]),
        (ALL, [('+', O, 10, 'x'), ('-', H, 10)]),
        (ALL, [('+', H, 9, 'o'), ('+', H, 11, 'o')]),
        (ALL, [('+', H, 3, 'o')]),
        (ALL, [('+', H, 15, '3')]),
        (ALL, [('-', H, 8), ('-', H, 10), ('-', H, 12)]),
        (ALL, [('+', H, 11, '2'), ('+', H, 13, '2')]),
        (DENSE, [('-', H, 12), ('-', H, 13), ('-', H, 14), ('-', H, 15)]),
        (TENSE, [('+', O, 6, 'x')]),
    ),
    per_bucket=16)

dnb_toms = GroupFigures(
    parts={
        L: P((ALL, '..............x.'), (DENSE, '......x.......x.'), (TENSE, '...........x..x.')),
        M: P((ALL, '............x...'), (DENSE, '...x........x...'), (TENSE, '.........x......')),
        T: P((ALL, '..........x.....'), (DENSE, '..x.......x.....'), (TENSE, '.......x..x.....')),
    },
    fills=P(
        (ALL, [('+', T, 12, 'x'), ('+', T, 13, 'o'), ('+', M, 14, 'x'), ('+', L, 15, 'x')]),
        (ALL, [('+', T, 13, 'x'), ('+', M, 15, 'x')]),
        (ALL, [('+', L, 11, 'x')]),
        (ALL, [('+', T, 14, '3')]),
        (ALL, [('+', M, 9, 'o'), ('+', L, 13, 'x')]),
        (ALL, [('+', T, 6, 'x')]),
        (ALL, [('+', L, 3, 'x')]),
        (ALL, [('+', T, 8, 'x'), ('+', M, 10, 'x'), ('+', L, 12, 'x')]),
        (ALL, [('+', M, 11, 'x'), ('+', L, 12, 'x')]),
        (ALL, [('+', L, 15, '2')]),
        (TENSE, [('+', T, 12, '2'), ('+', M, 13, '2'), ('+', L, 14, '2')]),
    ))

dnb_cym = GroupFigures(
    parts={
        Y: P((ALL, 'x..x..x.x..x..x.'), (ALL, 'X.x..x.xX.x..x.x'), (SPARSE, 'x...x.x.x...x.x.'),
             (SPARSE, 'X...x..xX...x..x'), (SPARSE, 'x..x..x...x..x..'), (SPARSE, 'X..x..x..x..x.x.'),
             (SPARSE, 'x...x...x.x.x...'), (RELAXED, 'X.x.x..xX.x.x..x'), (RELAXED, 'x.x..x..x.x..x..'),
             (TENSE, 'x..xx.x.x..xx.x.'), (TENSE, 'X.xx..x.X.xx..x.'), (TENSE, 'x..x.x..x..x.x..'),
             (DENSE, 'x.x.x.xxx.x.x.x.'), (DENSE, 'xx.xx.x.xx.xx.x.'), (DENSE, 'x.xxx.x.x.xxx.x.'),
             (DENSE, 'X.x.x.x.X.x..x.x'), (DENSE, 'x.x.x.x.x.x.xx.x'), ('11', 'X.xxX.x.X.xxX.xx'),
             (SPARSE, 'X..x.xx.X..x.xx.'), (SPARSE, 'X...x..x..x.x...'), ('00', 'x..x...xx..x...x'),
             ('00', 'X.x...x.X.x...x.'), ('00', 'x...x..x.x..x...'), ('00', 'X..x..x.x.x..x..'),
             ('00', 'X..x.x..X.x..x..'), ('00', 'x.x..x..x..x.x..'), ('00', 'X...x.x..x..x...'),
             (DENSE, 'X.x.xx.xX.x.xx.x'), (DENSE, 'x.xx.x.xx.xx.x.x'), (TENSE, 'X..x.x.xX..x.x.x'),
             ('10 11', 'X.x.x..x.xx.x.x.'), ('01 11', 'x..x..xxx..x..x.'), ('01', 'X..x..x.X...x.x.')),
    },
    optional={Z: P((ALL, 'X...............'))},
    fills=P(
        (ALL, [('+', Y, 13, 'o'), ('+', Y, 15, 'x')]),
        (ALL, [('-', Y, 14)]),
        (ALL, [('+', Y, 9, 'x')]),
        (ALL, [('+', Y, 7, 'o')]),
        (ALL, [('-', Y, 12), ('+', Y, 11, 'x')]),
        (ALL, [('+', Y, 3, 'o')]),
        (ALL, [('+', Y, 15, '2')]),
        (ALL, [('+', Y, 14, '2')]),
        (ALL, [('-', Y, 8), ('+', Y, 10, 'X')]),
        (ALL, [('+', Y, 5, 'o'), ('+', Y, 13, 'o')]),
        (ALL, [('-', Y, 10), ('-', Y, 11), ('+', Y, 12, 'X')]),
        (ALL, [('+', Y, 1, 'o')]),
        (TENSE, [('+', Y, 11, 'o'), ('+', Y, 15, 'o')]),
        (DENSE, [('+', Y, 12, 'x'), ('+', Y, 13, 'x'), ('+', Y, 14, 'x')]),
    ),
    # With the kick, snare and hats fixed by the generator and the rim, toms and cabasa mostly
    # silent, the ride is all that changes between sparse relaxed Drum'n'Bass beats.
    per_bucket={'00': 88, '01': 40, '10': 40, '11': 40})

FIGURES = {
    0: [hiphop_kit, hiphop_hats, hiphop_toms, hiphop_cym],
    1: [house_kit, house_hats, house_toms, house_cym],
    2: [techno_kit, techno_hats, techno_toms, techno_cym],
    3: [rap_kit, rap_hats, rap_toms, rap_cym],
    4: [dub_kit, dub_hats, dub_toms, dub_cym],
    5: [dnb_kit, dnb_hats, dnb_toms, dnb_cym],
}

# ---------------------------------------------------------------- templates
# (category, genre mask, density mask, length or start, {track: steps string over length*16})
HIPHOP, TECHNO, DNB = 1, 4, 32
LOW, MID, HIGH = 1, 2, 4
RIM_T, TOM_TS, CAB_T = 1, (6, 7, 8), 11


def tmpl_hits(parts):
    hits = []
    for track, s in parts.items():
        for i, ch in enumerate(s):
            if ch != '.':
                hits.append((track, i, VEL[ch], COUNT.get(ch, 1)))
    return sorted(hits, key=lambda h: (h[1], h[0]))


PATTERNS = [
    # Hip-Hop rim: sidestick answers around the backbeat.
    (0, HIPHOP, LOW | MID, 1, {RIM_T: '..........x.....'}),
    (0, HIPHOP, LOW, 2, {RIM_T: '..........x...........x.........'}),
    (0, HIPHOP, LOW, 1, {RIM_T: '.......o.......o'}),
    (0, HIPHOP, LOW | MID, 2, {RIM_T: '...o......x.........o.....x.....'}),
    (0, HIPHOP, MID, 1, {RIM_T: '..o.......x..o..'}),
    (0, HIPHOP, MID | HIGH, 2, {RIM_T: '..o....o..x.......o....o..x..o..'}),
    (0, HIPHOP, HIGH, 1, {RIM_T: '..o..o.o..x..o.o'}),
    (0, HIPHOP, HIGH, 1, {RIM_T: '.o.o...o..x...o.'}),
    # Hip-Hop toms: occasional stabs that answer the kick.
    (1, HIPHOP, LOW, 2, {7: '..............................x.'}),
    (1, HIPHOP, LOW, 2, {8: '..........x.....................', 6: '..............................x.'}),
    (1, HIPHOP, LOW | MID, 2, {7: '..............x.................', 6: '..............................x.'}),
    (1, HIPHOP, LOW, 1, {6: '..............x.'}),
    (1, HIPHOP, MID, 2, {8: '......x...............x.........', 7: '..........x...............x.....', 6: '..............................x.'}),
    (1, HIPHOP, MID, 1, {8: '...x............', 6: '..........x.....'}),
    (1, HIPHOP, MID | HIGH, 2, {8: '..x.........x.......x...........', 7: '.............x...........x......', 6: '..............x.............x.x.'}),
    (1, HIPHOP, HIGH, 1, {8: '..x...x.........', 7: '.........x......', 6: '.............x.x'}),
    (1, HIPHOP, HIGH, 2, {8: '...x......x.........x.....x.....', 7: '.......x...........x.......x....', 6: '..............x...............xx'}),
    # Hip-Hop cabasa: a shaker that sits behind the hats.
    (2, HIPHOP, LOW, 1, {CAB_T: '..o...o...o...o.'}),
    (2, HIPHOP, LOW, 1, {CAB_T: '......x.......x.'}),
    (2, HIPHOP, LOW | MID, 2, {CAB_T: '..o...o...o...o...o...o...o..oo.'}),
    (2, HIPHOP, MID, 1, {CAB_T: 'g.o.g.o.g.o.g.o.'}),
    (2, HIPHOP, MID, 1, {CAB_T: '..o..oo...o..oo.'}),
    (2, HIPHOP, HIGH, 1, {CAB_T: 'gogogogogogogogo'}),
    (2, HIPHOP, HIGH, 1, {CAB_T: 'gxgogxgogxgogxgo'}),
    (2, HIPHOP, HIGH, 2, {CAB_T: 'g.oxg.oxg.oxg.ox' + 'g.oxg.oxg.oxgoxx'}),
    # Techno rim: 3-3-2 and off-grid percussion.
    (0, TECHNO, LOW, 1, {RIM_T: '......x.......x.'}),
    (0, TECHNO, LOW, 1, {RIM_T: '...x.......x....'}),
    (0, TECHNO, LOW | MID, 2, {RIM_T: '...x..x.........' + '...x..x.....x...'}),
    (0, TECHNO, MID, 1, {RIM_T: '...x..x....x..x.'}),
    (0, TECHNO, MID, 1, {RIM_T: '..x..x..x..x..x.'}),
    (0, TECHNO, MID | HIGH, 1, {RIM_T: '.x..x..x..x..x..'}),
    (0, TECHNO, HIGH, 1, {RIM_T: '..xx..x...xx..x.'}),
    (0, TECHNO, HIGH, 2, {RIM_T: '...x..x..x..x.x.' + '..x..x..x..x..xx'}),
    # Techno toms: at low and mid density a short answer at the end of every second bar (it stays
    # inside one beat whatever shift the generator gives it); tribal loops at high density.
    (1, TECHNO, LOW, 2, {6: '.' * 16 + '..............x.'}),
    (1, TECHNO, LOW | MID, 2, {7: '.' * 28 + 'x...', 6: '.' * 30 + 'x.'}),
    (1, TECHNO, LOW, 2, {8: '.' * 29 + 'x..', 7: '.' * 31 + 'x'}),
    (1, TECHNO, LOW, 2, {7: '.' * 24 + 'x.......'}),
    (1, TECHNO, MID, 2, {8: '.' * 28 + 'x...', 7: '.' * 29 + 'x..', 6: '.' * 30 + 'xx'}),
    (1, TECHNO, MID, 2, {6: '.' * 16 + '...x............'}),
    (1, TECHNO, MID, 2, {7: '.' * 20 + 'x.x.' + '.' * 8}),
    (1, TECHNO, HIGH, 1, {8: '.x.x.....x.x....', 7: '....x.x.....x...', 6: '..x....x..x..x.x'}),
    (1, TECHNO, HIGH, 1, {8: '..x..x..x.......', 7: '...........x..x.', 6: '.x..x........x..'}),
    (1, TECHNO, HIGH, 2, {8: '.x.......x.......x.......x..x...', 7: '...x.......x.......x.......x....', 6: '......x.......x.......x.......xx'}),
    # Techno cabasa: driving sixteenths.
    (2, TECHNO, LOW, 1, {CAB_T: '..x...x...x...x.'}),
    (2, TECHNO, LOW, 1, {CAB_T: 'x.x.x.x.x.x.x.x.'}),
    (2, TECHNO, LOW | MID, 1, {CAB_T: '..xx..xx..xx..xx'}),
    (2, TECHNO, MID, 1, {CAB_T: 'x.ox.oxox.ox.oxo'}),
    (2, TECHNO, MID, 1, {CAB_T: 'xoxoxoxoxoxoxoxo'}),
    (2, TECHNO, HIGH, 1, {CAB_T: 'xxoxxxoxxxoxxxox'}),
    (2, TECHNO, HIGH, 1, {CAB_T: 'XoxoXoxoXoxoXoxo'}),
    (2, TECHNO, HIGH, 2, {CAB_T: 'xoxxxoxxxoxxxoxx' + 'xoxxxoxxxoxxxo2x'}),
    # Drum'n'Bass rim: off-beat clicks against the two-step.
    (0, DNB, LOW, 1, {RIM_T: '.......x.......x'}),
    (0, DNB, LOW, 1, {RIM_T: '..........x.....'}),
    (0, DNB, LOW | MID, 2, {RIM_T: '.......x........' + '.......x......x.'}),
    (0, DNB, MID, 1, {RIM_T: '..x....x..x....x'}),
    (0, DNB, MID, 1, {RIM_T: '...x...x...x..x.'}),
    (0, DNB, HIGH, 1, {RIM_T: '..x..x.x..x..x.x'}),
    (0, DNB, HIGH, 1, {RIM_T: '.x.x...x.x.x...x'}),
    (0, DNB, MID | HIGH, 2, {RIM_T: '..x....x..x....x' + '..x....x..x..x.x'}),
    # Drum'n'Bass toms: rolling tom answers.
    (1, DNB, LOW, 2, {8: '..........x.....' + '................', 6: '................' + '..............x.'}),
    (1, DNB, LOW, 1, {7: '..............x.'}),
    (1, DNB, LOW | MID, 2, {8: '................' + '..........x.....', 7: '................' + '............x...', 6: '................' + '..............x.'}),
    (1, DNB, MID, 1, {8: '..x.............', 7: '..........x.....', 6: '.............x..'}),
    (1, DNB, MID, 2, {8: '......x.........' + '..........x.x...', 6: '..............x.' + '..............x.'}),
    (1, DNB, HIGH, 1, {8: '..x...x.........', 7: '.........x.x....', 6: '.............x.x'}),
    (1, DNB, HIGH, 1, {8: '.x........x.....', 7: '.....x.....x....', 6: '..x.........x..x'}),
    (1, DNB, HIGH, 2, {8: '..x.......x.....' + '..x...x...x.x...', 7: '.......x....x...' + '.......x.....x..', 6: '.............x..' + '..............xx'}),
    # Drum'n'Bass cabasa: fast shakers.
    (2, DNB, LOW, 1, {CAB_T: '..x...x...x...x.'}),
    (2, DNB, LOW, 1, {CAB_T: '......x.......x.'}),
    (2, DNB, LOW | MID, 1, {CAB_T: 'x.x.x.x.x.x.x.x.'}),
    (2, DNB, MID, 1, {CAB_T: 'gxgxgxgxgxgxgxgx'}),
    (2, DNB, MID, 1, {CAB_T: '..xo..xo..xo..xo'}),
    (2, DNB, HIGH, 1, {CAB_T: 'gxgogxgogxgogxgo'}),
    (2, DNB, HIGH, 1, {CAB_T: 'xoxxxoxxxoxxxoxx'}),
    (2, DNB, HIGH, 2, {CAB_T: 'gxgxgxgxgxgxgxgx' + 'gxgxgxgxgxgxg2x3'}),
]

FILLS = [
    # Rim turnarounds.
    (0, HIPHOP | DNB, LOW | MID | HIGH, 12, {RIM_T: '............x.xx'}),
    (0, HIPHOP, LOW | MID, 8, {RIM_T: '..........x..x..'}),
    (0, HIPHOP, HIGH, 12, {RIM_T: '.............xx2'}),
    (0, TECHNO, LOW | MID | HIGH, 12, {RIM_T: '............xxxx'}),
    (0, TECHNO, LOW | MID, 8, {RIM_T: '.........x..x..x'}),
    (0, TECHNO, HIGH, 8, {RIM_T: '........x.xx.xx2'}),
    (0, DNB, LOW | MID, 8, {RIM_T: '..........x..x.x'}),
    (0, DNB, HIGH, 12, {RIM_T: '............2.x2'}),
    # Tom runs down the kit.
    (1, HIPHOP | TECHNO | DNB, LOW | MID | HIGH, 12, {8: '............x...', 7: '.............x..', 6: '..............xx'}),
    (1, HIPHOP, LOW | MID, 8, {8: '..........x.....', 7: '............x...', 6: '..............x.'}),
    (1, HIPHOP, HIGH, 8, {8: '........x.x.....', 7: '...........x.x..', 6: '..............xx'}),
    (1, TECHNO, LOW | MID, 8, {7: '........x...x...', 6: '..........x...xx'}),
    # The toms drop out for the last bar before the phrase turns.
    (1, TECHNO, LOW | MID, 0, {}),
    (1, TECHNO, HIGH, 8, {8: '........xx......', 7: '..........xx....', 6: '............xxxx'}),
    (1, DNB, LOW | MID, 8, {8: '........x.x.....', 7: '............x...', 6: '..............x.'}),
    (1, DNB, HIGH, 8, {8: '........x.xx....', 7: '............x.x.', 6: '.............x.x'}),
    (1, DNB | HIPHOP, HIGH, 12, {8: '............2...', 7: '.............2..', 6: '..............x3'}),
    # Cabasa lifts and breaks.
    (2, HIPHOP | TECHNO | DNB, LOW | MID | HIGH, 12, {CAB_T: '............oxxX'}),
    (2, HIPHOP | TECHNO | DNB, LOW | MID, 12, {CAB_T: '................'}),
    (2, HIPHOP, HIGH, 8, {CAB_T: '........gogogo2.'}),
    (2, TECHNO, LOW | MID, 8, {CAB_T: '........xoxoxoxx'}),
    (2, TECHNO, HIGH, 8, {CAB_T: '........xxxxxx2X'}),
    (2, DNB, HIGH, 8, {CAB_T: '........gxgxgx3x'}),
    (2, HIPHOP | DNB, LOW | MID, 8, {CAB_T: '..........o.o.x.'}),
]


# The hats the generator writes itself: the Hip-Hop grids (quarters, eighths, sixteenths), the
# Drum'n'Bass grids (eighths, sixteenths) and the Techno hat figures.
GENERATED_HATS = {
    0: ['X...X...X...X...', 'X.X.X.X.X.X.X.X.', 'XXXXXXXXXXXXXXXX'],
    2: ['..X...X...X...X.', 'X...X...X...X...', 'X.xxX.xxX.xxX.xx', 'XxxxXxxxXxxxXxxx', 'Xx.xXx.xXx.xXx.x',
        'xxXxxxXxxxXxxxXx', '...x...x...x...x'],
    5: ['X.X.X.X.X.X.X.X.', 'XXXXXXXXXXXXXXXX'],
}


def forbidden_rides(genre):
    """Ride steps that would merely double a hat the genre plays: the generator's hats, the
    genre's hat figures and those figures after each of their fills."""
    hats = [frozenset(i for i, ch in enumerate(s) if ch != '.') for s in GENERATED_HATS.get(genre, [])]
    figures = FIGURES[genre][1]
    # An open hat chokes the closed hat on its step, so every open-hat figure leaves hat steps of its own.
    open_hats = [None] + [s for (_, s) in figures.parts.get(O, []) + figures.optional.get(O, [])]
    for (_, s) in figures.parts.get(H, []):
        for o in open_hats:
            bar = make_bar({H: s} if o is None else {H: s, O: o})
            hats.append(frozenset(steps_of(bar, H)))
            for (_, ops) in figures.fills:
                hats.append(frozenset(steps_of(apply_fill(bar, ops), H)))
    return set(hats)


def template_line(kind, cat, gmask, dmask, length, parts):
    toks = [f"{t}.{s}.{v}.{c}" for (t, s, v, c) in tmpl_hits(parts)]
    if kind == 'F':
        assert all(s >= length for (_, s, _, _) in tmpl_hits(parts))
    return f"{kind} {cat} {gmask} {dmask} {length}  " + ' '.join(toks)


def main():
    # Usage: compose_beat_library.py [--check] [path]; --check compares instead of writing.
    args = [a for a in sys.argv[1:] if a != '--check']
    check = '--check' in sys.argv[1:]
    out = Path(args[0]) if args else Path(__file__).resolve().parents[2] / 'resources/generation/beat_library.txt'
    rng = random.Random(20260412)
    lines = [
        '# Brindlex beat library.',
        '# Entry: genre dense tense group bars  track.step.offset.velocity ...',
        '#   genre 0 Hip-Hop 1 House 2 Techno 3 Rap 4 Dubstep 5 Drum\'n\'Bass; group 0 kit 1 hats 2 toms 3 cymbals.',
        '#   Steps count across the entry (bar = step / 16); a repeated track.step is a ratchet stroke.',
        '# P category genreMask densityMask bars  track.step.velocity.count ...',
        '# F category genreMask densityMask startStep  track.step.velocity.count ...',
        '# Written by tools/beatlibrary/compose_beat_library.py from its figures; edit the figures, not this file.',
        '',
    ]
    for genre in range(6):
        for group in range(4):
            figures = FIGURES[genre][group]
            used_variations = {}
            seen = set()
            forbidden = forbidden_rides(genre)
            # A larger bucket is composed after the smaller ones, so that its many entries do not use
            # up the fills and combinations the other classes share with it.
            buckets = {}
            for cls in sorted(CLASSES, key=figures.bucket_size):
                buckets[cls] = compose_bucket(genre, group, cls, figures, rng, used_variations, seen, forbidden)
            for cls in CLASSES:
                dense, tense = int(cls[0]), int(cls[1])
                lines.append(f"# {GENRES[genre]}, {GROUPS[group]}, {'dense' if dense else 'sparse'}, {'tense' if tense else 'relaxed'}")
                for bars in buckets[cls]:
                    lines.append(f"{genre} {dense} {tense} {group} {len(bars)}  " + ' '.join(tokens_of(bars)))
            lines.append('')
    lines.append('# Pattern templates')
    for (cat, g, d, length, parts) in PATTERNS:
        lines.append(template_line('P', cat, g, d, length, parts))
    lines.append('')
    lines.append('# Fill templates')
    for (cat, g, d, start, parts) in FILLS:
        lines.append(template_line('F', cat, g, d, start, parts))
    text = '\n'.join(lines) + '\n'
    if check:
        if not out.exists() or out.read_text(encoding='utf-8') != text:
            print(f"{out} differs from its figures: run tools/beatlibrary/compose_beat_library.py")
            sys.exit(1)
        print(f"{out} matches its figures")
        return
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text, encoding='utf-8')
    print(f"wrote {out}")


if __name__ == '__main__':
    main()
