/*
 * Checks how per-step parameter locks are coded, stored, displayed and assigned to lanes. A value
 * is snapped and packed into a byte from 1 to 255, while 0 marks a step without a lock; decoding
 * reverses this, and a further conversion yields the engine's numbers. The bytes live in one flat
 * block ordered by track, parameter and step, which the accessors and the range copy work on. The
 * last tests cover a track's four lock slots: defaults, text form and repair of unusable entries.
 */
#include "model/StepLocks.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{
using namespace grovik;

TEST (LockParams, TableAndIndexClamping)
{
    EXPECT_STREQ (getLockParamSpec (0).name, "Pitch");
    EXPECT_STREQ (getLockParamSpec (5).name, "Volume");
    EXPECT_STREQ (getLockParamSpec (14).name, "Send 3");
    EXPECT_FLOAT_EQ (getLockParamSpec (9).minimum, -30.5f);
    EXPECT_FLOAT_EQ (getLockParamSpec (2).defaultValue, 1.0f);
    EXPECT_EQ (&getLockParamSpec (-3), &getLockParamSpec (0));
    EXPECT_EQ (&getLockParamSpec (99), &getLockParamSpec (14));
}

TEST (LockValues, EncodeTable)
{
    // Bytes 1 to 255 span the parameter's range in 254 intervals: pitch runs from -12 to 12, so 3
    // st gives 1 + 254 * 15 / 24 = 159.75, rounded to 160. Values beyond the range land on its
    // ends, and -23.7 dB is coded as its snapped value, -23.5.
    struct Case { int param; float value; int byte; };
    for (const auto& c : { Case { lockPitch, 0.0f, 128 }, Case { lockPitch, -12.0f, 1 }, Case { lockPitch, 12.0f, 255 },
                           Case { lockPitch, 3.0f, 160 }, Case { lockVolume, 0.0f, 204 }, Case { lockLow, 0.0f, 197 },
                           Case { lockDecay, 1.0f, 255 }, Case { lockSend1, 0.5f, 128 }, Case { lockVolume, -23.7f, 5 },
                           Case { lockPitch, -40.0f, 1 }, Case { lockPitch, 40.0f, 255 }, Case { lockFilter, 0.0f, 128 } })
        EXPECT_EQ ((int) encodeLockValue (c.param, c.value), c.byte) << c.param << " " << c.value;
}

TEST (LockValues, SnapAndDecode)
{
    EXPECT_FLOAT_EQ (snapLockValue (lockVolume, -23.7f), -23.5f);
    EXPECT_FLOAT_EQ (snapLockValue (lockPitch, 2.5f), 3.0f);  // halves away from zero
    EXPECT_FLOAT_EQ (snapLockValue (lockPitch, -2.5f), -3.0f);
    EXPECT_FLOAT_EQ (decodeLockValue (lockVolume, 5), -23.5f);
    EXPECT_EQ (decodeLockValue (lockAttack, 255), 0.95f); // exact, thanks to the second clamp
    EXPECT_EQ (decodeLockValue (lockDecay, 1), 0.05f);
    EXPECT_FLOAT_EQ (decodeLockValue (lockPitch, 0), -12.0f);

    // Every code the encoder makes survives a decode and a re-encode.
    for (int p = 0; p < numLockParams; ++p)
        for (int b = 1; b <= 255; ++b)
        {
            // Snapping maps many bytes to one value, as pitch has 25 semitones for 255 codes, so b
            // itself need not come back. The check starts from the code made for v and asks that
            // this one is stable.
            const auto v = decodeLockValue (p, (std::uint8_t) b);
            EXPECT_EQ (encodeLockValue (p, decodeLockValue (p, encodeLockValue (p, v))), encodeLockValue (p, v)) << p << " " << b;
        }
}

TEST (LockValues, MinusInfinityOnlyForLevelParameters)
{
    // At or below the floor a level counts as silence, while the lowest pitch or filter value is
    // an ordinary setting and must not match.
    EXPECT_TRUE (isLockValueMinusInf (lockVolume, -24.0f));
    EXPECT_TRUE (isLockValueMinusInf (lockMid, -31.0f));
    EXPECT_FALSE (isLockValueMinusInf (lockVolume, -23.5f));
    EXPECT_FALSE (isLockValueMinusInf (lockPitch, -12.0f));
    EXPECT_FALSE (isLockValueMinusInf (lockFilter, -1.0f));
}

TEST (LockValues, EngineValuesTable)
{
    // The expected numbers for pitch and decay fit 2 plus a scaled value: byte 160 decodes to 3 st
    // and 3 / 12 + 2 = 2.25, and decay byte 1 decodes to 0.05, giving 2.05. Volume at its floor
    // gives 0.1, which keeps a silent lock apart from no lock at all.
    struct Case { int param; std::uint8_t byte; double expected; };
    for (const auto& c : { Case { lockVolume, 1, 0.1 }, Case { lockVolume, 204, 2.0 }, Case { lockPitch, 160, 2.25 },
                           Case { lockPitch, 1, 1.0 }, Case { lockPitch, 255, 3.0 }, Case { lockDrive, 200, 0.0 },
                           Case { lockLow, 200, 0.0 }, Case { lockMid, 1, 0.0 }, Case { lockHigh, 255, 0.0 },
                           Case { lockPan, 0, 0.0 }, Case { lockSend2, 255, 3.0 }, Case { lockFilter, 1, 1.0 },
                           Case { lockDecay, 1, 2.05 } })
    {
        LockBytes in {};
        in[(size_t) c.param] = c.byte;
        LockEngineValues out;
        // The -7 would remain in a slot the conversion skipped, so this proves that unlocked
        // parameters are written as 0.
        out.fill (-7.0);
        const auto& result = lockValuesForEngine (out, in);
        EXPECT_EQ (&result, &out);
        for (int p = 0; p < numLockParams; ++p)
            EXPECT_NEAR (out[(size_t) p], p == c.param ? c.expected : 0.0, 1.0e-6) << c.param << " byte " << (int) c.byte;
    }
}

TEST (LockValues, DisplayTexts)
{
    // Values near the centre have their own text: filter 0.01 reads Off, pan 0.004 reads C. An
    // index outside the table, such as 15 or -1, is shown as a plain percentage instead of being
    // clamped to a neighbouring parameter.
    struct Case { int param; float value; const char* text; };
    for (const auto& c : { Case { lockPitch, 3.0f, "+3 st" }, Case { lockPitch, 0.0f, "+0 st" }, Case { lockPitch, -12.0f, "-12 st" },
                           Case { lockFilter, 0.01f, "Off" }, Case { lockFilter, -0.5f, "LP 50%" }, Case { lockFilter, 0.25f, "HP 25%" },
                           Case { lockPan, 0.004f, "C" }, Case { lockPan, 0.3f, "R 30%" }, Case { lockPan, -0.5f, "L 50%" },
                           Case { lockVolume, -24.0f, "-inf dB" }, Case { lockVolume, -6.5f, "-6.5 dB" }, Case { lockVolume, 0.0f, "+0.0 dB" },
                           Case { lockMid, -30.5f, "-Inf" }, Case { lockHigh, 0.2f, "0 dB" }, Case { lockHigh, 3.0f, "+3.0 dB" },
                           Case { lockLow, -12.0f, "-12.0 dB" }, Case { lockDecay, 0.5f, "50%" }, Case { lockDrive, 1.0f, "100%" },
                           Case { 15, 0.25f, "25%" }, Case { -1, 0.07f, "7%" } })
        EXPECT_EQ (formatLockValue (c.param, c.value), c.text) << c.param << " " << c.value;

    EXPECT_LE (formatLockValue (lockVolume, 1.0e30f).length(), 23);
    EXPECT_LE (formatLockValue (lockDecay, -1.0e30f).length(), 23);
}

TEST (LockValues, DisplayTextIgnoresTheGlobalLocale)
{
    struct DecimalComma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
        char do_thousands_sep() const override { return '.'; }
    };

    // The locale object owns the facet, so nothing here deletes it. The texts are made while the
    // comma locale is active, and the old locale returns before the checks, so a failed check
    // cannot leave it changed for later tests.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new DecimalComma));
    const auto volume = formatLockValue (lockVolume, -6.5f);
    const auto band = formatLockValue (lockLow, 3.0f);
    const auto pitch = formatLockValue (lockPitch, 12.0f);
    std::locale::global (previous);

    EXPECT_EQ (volume, "-6.5 dB");
    EXPECT_EQ (band, "+3.0 dB");
    EXPECT_EQ (pitch, "+12 st");
}

TEST (LockBlock, AccessorsIgnoreIndicesOutsideTheBlock)
{
    locks::Lane lane {};
    setStepLock (lane, 11, 14, 127, 9);
    EXPECT_EQ (getStepLock (lane, 11, 14, 127), 9);
    EXPECT_EQ (lane.back(), 9);
    setStepLock (lane, 2, 3, 4, 77);
    EXPECT_EQ (lane[locks::byteIndex (2, 3, 4)], 77);
    EXPECT_EQ (locks::byteIndex (2, 3, 4), (size_t) (2 * 1920 + 3 * 128 + 4));

    const auto before = lane;
    // Each index needs its own check, because a wrong one can still give a position inside the
    // block: parameter 15 of track 0 would be byte 1920, which belongs to track 1, and step 500
    // would fall into parameter 3.
    for (auto [t, p, s] : { std::tuple { 12, 0, 0 }, std::tuple { 0, 15, 0 }, std::tuple { 0, 0, 128 },
                            std::tuple { -1, 0, 0 }, std::tuple { 0, -1, 0 }, std::tuple { 0, 0, -1 }, std::tuple { 0, 0, 500 } })
    {
        setStepLock (lane, t, p, s, 200);
        EXPECT_EQ (getStepLock (lane, t, p, s), 0);
    }
    EXPECT_EQ (lane, before);

    LockBytes bytes;
    // Starting from 5 shows that the read overwrites the whole array, with 0 for missing locks and
    // for a track that does not exist.
    bytes.fill (5);
    readStepLocks (lane, bytes, 2, 4);
    EXPECT_EQ (bytes[3], 77);
    EXPECT_EQ (bytes[0], 0);
    bytes.fill (5);
    readStepLocks (lane, bytes, 12, 4);
    EXPECT_EQ (bytes, LockBytes {});
}

TEST (LockBlock, CopyRangeMovesStepsToZero)
{
    locks::Lane source {};
    for (int s = 0; s < numSteps; ++s)
    {
        setStepLock (source, 0, 0, s, (std::uint8_t) (s + 1));
        setStepLock (source, 11, 14, s, (std::uint8_t) (200 - s));
    }

    // Only steps 120 to 127 exist in the requested range. Result step 0 comes from step 120, which
    // holds 121 in one row and 200 - 120 = 80 in the other.
    const auto tail = copyLockRange (source, 120, 16);
    for (int k = 0; k < numSteps; ++k)
    {
        EXPECT_EQ (getStepLock (tail, 0, 0, k), k < 8 ? 121 + k : 0) << k;
        EXPECT_EQ (getStepLock (tail, 11, 14, k), k < 8 ? 80 - k : 0) << k;
    }

    // A negative start keeps its offset: four empty steps come first, and source step 0 lands on
    // step 4.
    const auto head = copyLockRange (source, -4, 8);
    EXPECT_EQ (getStepLock (head, 0, 0, 3), 0);
    EXPECT_EQ (getStepLock (head, 0, 0, 4), 1);
    EXPECT_EQ (getStepLock (head, 0, 0, 7), 4);
    EXPECT_EQ (getStepLock (head, 0, 0, 8), 0);

    EXPECT_EQ (copyLockRange (source, 0, -5), locks::Lane {});
    EXPECT_EQ (copyLockRange (source, 0, 500), source);
}

TEST (LockLanes, DefaultsMaskAndText)
{
    EXPECT_EQ (defaultLockSlots (0), (LockSlots { 0, 2, 5, 1 }));
    EXPECT_EQ (defaultLockSlots (1), (LockSlots { 0, 4, 5, 13 }));
    EXPECT_EQ (defaultLockSlots (5), (LockSlots { 5, 2, 4, 1 }));
    EXPECT_EQ (defaultLockSlots (9), (LockSlots { 5, 4, 2, 14 }));
    EXPECT_EQ (defaultLockSlots (10), (LockSlots { 5, 2, 1, 13 }));
    EXPECT_EQ (defaultLockSlots (11), (LockSlots { 5, 4, 0, 14 }));
    EXPECT_EQ (defaultLockSlots (40), defaultLockSlots (11));
    EXPECT_EQ (lockSlotsToText ({ 0, 2, 5, 1 }), "0,2,5,1");
    EXPECT_EQ (lockSlotsToText ({ -1, 2, 5, 1 }), "-1,2,5,1");

    AllLockSlots all;
    for (int t = 0; t < numTracks; ++t)
        all[(size_t) t] = defaultLockSlots (t);
    // Neither 20 nor -1 is a parameter index, so the mask has to skip them, which leaves the marks
    // for 0 and 9.
    all[3] = { 0, 20, -1, 9 };
    const auto mask = lockSlotMask (all);
    EXPECT_EQ (mask[0][0] + mask[0][2] + mask[0][5] + mask[0][1], 4);
    EXPECT_EQ (mask[0][3], 0);
    int set3 = 0;
    for (auto f : mask[3])
        set3 += f;
    EXPECT_EQ (set3, 2);
    EXPECT_EQ (mask[3][9], 1); // the mask marks what the lanes hold, valid for a lane or not
}

TEST (LockLanes, ParseTable)
{
    struct Case { int track; const char* text; LockSlots expected; };
    // Text with a wrong number of entries or a repeated number gives the track's defaults. In a
    // well-formed list, the entries 8 to 11 are replaced one by one: on track 9 only the 9 in
    // "5,4,9,14" changes, to 2.
    const LockSlots kick { 0, 2, 5, 1 };
    for (const auto& c : { Case { 0, "0,2,5,1", kick }, Case { 0, "0,2,5", kick }, Case { 0, "0,2,5,1,3", kick },
                           Case { 0, "0,0,5,1", kick }, Case { 0, "0, 2,5,1", kick }, Case { 0, "0,2,15,1", kick },
                           Case { 0, "", kick }, Case { 0, "0,2,8,1", kick }, Case { 9, "5,4,9,14", { 5, 4, 2, 14 } },
                           Case { 0, "-1,2,5,1", kick }, Case { 0, "0,2,5,1,", kick }, Case { 0, ",0,2,5", kick },
                           Case { 0, "0,2,99999999999999999999,1", kick }, Case { 2, "12,13,14,3", { 12, 13, 14, 3 } },
                           Case { 4, "05,2,4,1", { 5, 2, 4, 1 } }, Case { 0, "8,9,10,11", { 0, 2, 5, 1 } },
                           Case { 4, "0,1,2,3", { 0, 1, 2, 3 } } })
        EXPECT_EQ (parseLockSlots (c.text, c.track), c.expected) << c.track << " '" << c.text << "'";
}

TEST (LockLanes, SanitizeKeepsValidEntriesAndFillsFromDefaultsThenFallbacks)
{
    // A replacement is the first of the track's defaults not yet in use, not the one at the same
    // position. Track 0 has 0, 2, 5, 1, so 40 becomes 0 and 8 becomes 5. A repeated valid entry
    // stays, unlike in parsed text.
    EXPECT_EQ (sanitizeLockSlots ({ 2, 2, 40, 8 }, 0), (LockSlots { 2, 2, 0, 5 }));
    EXPECT_EQ (sanitizeLockSlots ({ 0, 2, 5, -1 }, 0), (LockSlots { 0, 2, 5, 1 }));
    EXPECT_EQ (sanitizeLockSlots ({ 1, 2, 5, 0 }, 0), (LockSlots { 1, 2, 5, 0 }));
    EXPECT_EQ (sanitizeLockSlots ({ 9, 1, 2, 5 }, 0), (LockSlots { 0, 1, 2, 5 }));
    EXPECT_EQ (sanitizeLockSlots ({ 0, 1, 2, 9 }, 0), (LockSlots { 0, 1, 2, 5 }));
    EXPECT_EQ (sanitizeLockSlots ({ 0, 1, 2, 5 }, 0), (LockSlots { 0, 1, 2, 5 }));
    EXPECT_EQ (sanitizeLockSlots ({ 5, 2, 4, 11 }, 4), (LockSlots { 5, 2, 4, 1 }));
    EXPECT_EQ (sanitizeLockSlots ({ 5, 2, 4, 1 }, 4), (LockSlots { 5, 2, 4, 1 }));
    EXPECT_EQ (sanitizeLockSlots ({ 0, 1, 2, 10 }, 6), (LockSlots { 0, 1, 2, 4 }));
    EXPECT_EQ (sanitizeLockSlots ({ 0, 4, 2, 13 }, 6), (LockSlots { 0, 4, 2, 13 }));
    EXPECT_EQ (sanitizeLockSlots ({ 0, 4, 2, 8 }, 6), (LockSlots { 0, 4, 2, 13 }));
    // Replacements already made count as taken for the entries after them.
    EXPECT_EQ (sanitizeLockSlots ({ -1, -1, -1, -1 }, 6), (LockSlots { 0, 2, 4, 13 }));
    EXPECT_EQ (sanitizeLockSlots ({ 13, 4, 2, -1 }, 6), (LockSlots { 13, 4, 2, 0 }));
}
} // namespace
