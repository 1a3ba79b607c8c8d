/*
 * Damages a text in small random steps, so that one input yields many. The caller passes a text,
 * one to four steps edit a copy, and the copy is returned. Every draw, from the kind of step to
 * its offsets and lengths, comes from the one generator the object owns. A result therefore
 * depends on the seed and on all earlier calls, and repeating a run takes the same seed, inputs
 * and order of calls.
 */
#pragma once

// Seeded mutations of saved projects, shared by the mutation test in the test runner and the
// sanitizer build of the reader. Byte-level changes plus tokens that the XML reader, the
// project reader and JUCE's parser each treat specially.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace brindlex::fuzz
{
class ProjectTextMutator
{
public:
    explicit ProjectTextMutator (std::uint32_t seed) : rng (seed) {}

    std::string mutate (std::string text)
    {
        const int count = pick (1, 4);
        for (int i = 0; i < count; ++i)
            mutateOnce (text);
        return text;
    }

    // Both ends are included and lo must not exceed hi, so callers check for empty text before
    // asking for 0 to size - 1. The driver also picks its input here, which puts that choice under
    // the same seed.
    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }

private:
    std::mt19937 rng;

    // May return the size itself, one past the last byte: insert, erase, substr and resize all
    // accept that offset, but indexing a byte to change does not.
    size_t position (const std::string& text) { return text.empty() ? 0 : (size_t) pick (0, (int) text.size()); }

    const std::string& token()
    {
        // The split literal is one token; written whole, its last three characters would form a
        // trigraph.
        static const std::vector<std::string> tokens {
            "<?x?>", "<?" "?>", "?>", "<!--", "-->", "<![CDATA[", "]]>", "<!DOCTYPE r [<!ENTITY e \"&e;\">]>", "&e;", "&#0;",
            "&#x110000;", "&amp;", "&#65;", "<", ">", "/>", "</", "\"", "'", "=", " ", "\n", "\r", "\t", "\x01",
            "\xc3\xa9", "\xff", "<a>", "</a>", "<Beats/>", "<Beat0>", "</Beat0>", "<Tracks>", "<Track0 base64:TrackEventsV3=\"", "base64:",
            "TrackEventsV3", "ProjectVersion=\"", "0.", "1e308", "4294967298", "-1", "2.9", "2abc", "128", "999999999", "AAAA",
            "==", "<TemporaryProjectState IsInSoloMode=\"1\">", "<BeatMappingsKey>", "<beat midiPitch=\"", "<PadTrims t3=\"" };
        return tokens[(size_t) pick (0, (int) tokens.size() - 1)];
    }

    void mutateOnce (std::string& text)
    {
        switch (pick (0, 8))
        {
            case 0: // one byte changed
                if (! text.empty())
                    text[(size_t) pick (0, (int) text.size() - 1)] = (char) pick (1, 255);
                break;
            case 1: // a range removed
            {
                const auto at = position (text);
                text.erase (at, (size_t) pick (1, 64));
                break;
            }
            case 2: // a range repeated elsewhere
            {
                const auto from = position (text);
                const auto piece = text.substr (from, (size_t) pick (1, 256));
                text.insert (position (text), piece);
                break;
            }
            // Two of the nine cases share this step, so it is drawn twice as often as the others.
            case 3:
            case 4: // a token put in
                text.insert (position (text), token());
                break;
            case 5: // a number made extreme
            {
                // The search can start inside a number, and then only its tail changes: "128"
                // entered at offset 1 with -5 drawn becomes "1-5".
                const auto at = text.find_first_of ("0123456789", position (text));
                if (at != std::string::npos)
                {
                    const auto end = text.find_first_not_of ("0123456789", at);
                    text.replace (at, end == std::string::npos ? std::string::npos : end - at,
                                  pick (0, 1) == 0 ? "2147483648" : std::to_string (pick (-200, 200)));
                }
                break;
            }
            case 6: // cut off
                text.resize (position (text));
                break;
            case 7: // a whole element repeated many times
            {
                // Copies just one tag, up to the next '>', so repeating an opening tag nests
                // deeper without closing anything.
                const auto open = text.find ('<', position (text));
                const auto close = open == std::string::npos ? open : text.find ('>', open);
                if (close != std::string::npos)
                {
                    const auto element = text.substr (open, close - open + 1);
                    std::string repeated;
                    for (int i = pick (2, 200); i > 0; --i)
                        repeated += element;
                    text.insert (close + 1, repeated);
                }
                break;
            }
            default: // two ranges swapped
            {
                auto a = position (text), b = position (text);
                if (a > b)
                    std::swap (a, b);
                // Capping the length at b - a keeps the ranges from overlapping; equal offsets
                // give length 0 and no change.
                const auto length = std::min ((size_t) pick (1, 128), b - a);
                const auto first = text.substr (a, length), second = text.substr (b, length);
                // The later range goes first because the pieces can differ in length near the end,
                // and a must stay valid. "abcdef" with a = 1, b = 4 and length 3 becomes
                // "abcdbcd", then "aefbcd".
                text.replace (b, second.size(), first);
                text.replace (a, first.size(), second);
                break;
            }
        }
    }
};
} // namespace brindlex::fuzz
