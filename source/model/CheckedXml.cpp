/*
 * Checks XML text against size limits and a narrow grammar before handing it to JUCE's parser. A
 * scanner walks the bytes once with a single cursor, keeping a stack of open tags, and stops at
 * the first problem, which it describes in words. parseCheckedXml then parses the same text and
 * compares the element count and depth of the tree with the scanner's. The scan has to come first,
 * since it bounds the nesting that the later recursion over the tree goes through.
 */
#include "model/CheckedXml.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace grovik
{
namespace
{
// One pass over the text's UTF-8 bytes. Every structural character of XML is ASCII and never
// part of a multi-byte sequence, so the bytes can be scanned directly; names are held to ASCII.
class XmlTextScanner
{
public:
    // The scanner borrows the text, and its tag and attribute names are views into it, so the text
    // must outlive the scanner and stay unchanged.
    XmlTextScanner (const char* text, size_t size, const XmlLimits& l) : p (text), end (text + size), limits (l) {}

    // Returns an empty string when the text passes, otherwise the problem. Cursor and counters are
    // not reset, so a scanner is good for one run.
    juce::String run()
    {
        skipSpace();
        while (p < end)
        {
            if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return problem ("a processing instruction is not closed");
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return problem ("a comment is not closed");
            }
            else
                break;
            skipSpace();
        }

        if (p >= end)
            return problem ("there is no element");
        // Comments were consumed by the loop above, so what starts with "<!" here is refused. That
        // leaves no place to declare entities, which is why reference() needs to know only the
        // predefined ones.
        if (startsWith ("<!"))
            return problem ("document type declarations are not accepted");
        if (*p != '<' || p + 1 >= end || ! isNameStart (p[1]))
            return problem ("there is text before the root element");

        if (! startTag())
            return error;

        // A self-closing root leaves the stack empty, so this loop is skipped. Otherwise it ends
        // when the root's closing tag is popped.
        while (! open.empty())
        {
            if (p >= end)
                return problem ("the element <" + juce::String (std::string (open.back())) + "> is not closed");

            if (*p == '&')
            {
                if (! reference())
                    return error;
                continue;
            }
            if (*p != '<')
            {
                ++p;
                continue;
            }

            // The longer openings are tested before the general start tag. Other "<!" forms match
            // none of them and end in the last branch as an error.
            if (startsWith ("</"))
            {
                if (! endTag())
                    return error;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return problem ("a comment is not closed");
            }
            else if (startsWith ("<![CDATA["))
            {
                // The content is skipped unread, so '&' and '<' inside a CDATA section are plain
                // characters.
                if (! skipPast (9, "]]>"))
                    return problem ("a CDATA section is not closed");
            }
            else if (startsWith ("<?"))
            {
                return problem ("processing instructions are only accepted before the root element");
            }
            else if (p + 1 < end && isNameStart (p[1]))
            {
                if (! startTag())
                    return error;
            }
            else
            {
                return problem ("'<' does not begin a tag");
            }
        }

        // After the root: white space and comments only (a second root would be ignored unseen).
        for (;;)
        {
            skipSpace();
            if (p >= end)
                break;
            if (! startsWith ("<!--"))
                return problem ("there is content after the root element");
            if (! skipPast (4, "-->"))
                return problem ("a comment is not closed");
        }
        return {};
    }

    // Both figures are complete only after run() has returned an empty string.
    int elementCount() const noexcept { return elements; }
    int deepest() const noexcept { return maxDepthSeen; }

private:
    const char* p;
    const char* const end;
    const XmlLimits limits;
    std::vector<std::string_view> open;
    std::vector<std::string_view> attributeNames;
    int elements = 0;
    int attributes = 0;
    int maxDepthSeen = 0;
    juce::String error;

    // For use in run(), which returns the text itself. The helpers called by run() use fail()
    // instead, and run() then returns the stored error.
    juce::String problem (const juce::String& text)
    {
        error = text;
        return text;
    }

    bool fail (const juce::String& text)
    {
        error = text;
        return false;
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isNameStart (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }
    static bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    bool startsWith (const char* s) const noexcept
    {
        const auto n = std::strlen (s);
        // The length is compared first, so a prefix cut off by the end of the text is never read
        // past it.
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    void skipSpace() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    // Moves past the terminator that follows the opening of `skip` bytes; false when none does.
    bool skipPast (size_t skip, std::string_view terminator)
    {
        // Callers have matched the opening already, so at least `skip` bytes remain. Searching
        // behind it keeps the opening's own dashes from closing a comment: "<!-->" is not a
        // complete one.
        const std::string_view rest (p + skip, (size_t) (end - p) - skip);
        const auto at = rest.find (terminator);
        if (at == std::string_view::npos)
            return false;
        p += skip + at + terminator.size();
        return true;
    }

    bool name (std::string_view& out)
    {
        // On failure neither the cursor nor `out` changes.
        if (p >= end || ! isNameStart (*p))
            return false;
        const char* start = p;
        while (p < end && isNameChar (*p))
            ++p;
        out = std::string_view (start, (size_t) (p - start));
        return true;
    }

    // At '&': one of the five predefined entities or a character reference to a legal character.
    bool reference()
    {
        ++p;
        // The semicolon belongs to each entry, so "&ampx;" matches none of them.
        for (const char* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (entity))
            {
                p += std::strlen (entity);
                return true;
            }

        if (p >= end || *p != '#')
            return fail ("only the predefined entities and character references are accepted");
        ++p;
        // Only a lower-case x marks hexadecimal. In "&#X41;" the X is taken as a digit and
        // refused.
        const bool hex = p < end && *p == 'x';
        if (hex)
            ++p;

        std::uint32_t value = 0;
        int digits = 0;
        for (; p < end && *p != ';'; ++p)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);
            // Eight digits, leading zeros included, are the most accepted, which keeps value
            // within 32 bits. "&#x41;" gives 4 * 16 + 1 = 65.
            if (digit < 0 || (! hex && digit > 9) || ++digits > 8)
                return fail ("a character reference is malformed");
            value = value * (hex ? 16u : 10u) + (std::uint32_t) digit;
        }
        if (p >= end || digits == 0)
            return fail ("a character reference is malformed");
        ++p;
        // The range 0xd800 to 0xdfff holds the UTF-16 surrogates, which are not characters by
        // themselves.
        if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return fail ("a character reference names no character");
        return true;
    }

    bool startTag()
    {
        ++p; // '<'
        std::string_view tag;
        // The result can be ignored because run() calls this only when a name start follows the
        // '<'.
        name (tag);
        // The element's own depth is the number of open elements plus one, so the root has depth
        // 1. Checking before the push keeps the stack within the limit.
        if ((int) open.size() + 1 > limits.maxDepth)
            return fail ("elements are nested deeper than " + juce::String (limits.maxDepth) + " levels");
        if (++elements > limits.maxElements)
            return fail ("there are more than " + juce::String (limits.maxElements) + " elements");

        attributeNames.clear();
        bool selfClosing = false;
        for (;;)
        {
            // Remembers where the white space should begin. If none was skipped, the attribute
            // touches what precedes it, so a="1"b="2" is malformed.
            const char* before = p;
            skipSpace();
            if (p >= end)
                return fail ("a start tag is not closed");
            if (*p == '/')
            {
                if (p + 1 >= end || p[1] != '>')
                    return fail ("a start tag is malformed");
                p += 2;
                selfClosing = true;
                break;
            }
            if (*p == '>')
            {
                ++p;
                break;
            }

            std::string_view attribute;
            if (p == before || ! name (attribute))
                return fail ("a start tag is malformed");
            // JUCE reads "base64:" + name as a binary property of that name: it needs a name.
            if (attribute == "base64:")
                return fail ("an attribute names no property");
            skipSpace();
            if (p >= end || *p != '=')
                return fail ("an attribute has no value");
            ++p;
            skipSpace();
            if (p >= end || (*p != '"' && *p != '\''))
                return fail ("an attribute value is not quoted");
            // Only the same kind of quote ends the value, so the other kind may appear inside it.
            const char quote = *p++;
            while (p < end && *p != quote)
            {
                if (*p == '&')
                {
                    if (! reference())
                        return false;
                }
                else
                    ++p;
            }
            if (p >= end)
                return fail ("an attribute value is not closed");
            ++p;

            attributeNames.push_back (attribute);
            // One limit applies to this element and the other to the running total of the
            // document. Reaching a limit exactly is allowed.
            if ((int) attributeNames.size() > limits.maxAttributesPerElement || ++attributes > limits.maxAttributes)
                return fail ("there are too many attributes");
        }

        // Sorting puts equal names side by side: a, b, a becomes a, a, b. The original order is
        // not needed again, as the list is cleared for each start tag.
        std::sort (attributeNames.begin(), attributeNames.end());
        if (std::adjacent_find (attributeNames.begin(), attributeNames.end()) != attributeNames.end())
            return fail ("an element repeats an attribute");

        // Recorded before the self-closing test, so that leaves count too: <a><b/></a> has depth 2
        // although b is never pushed.
        maxDepthSeen = std::max (maxDepthSeen, (int) open.size() + 1);
        if (! selfClosing)
            open.push_back (tag);
        return true;
    }

    bool endTag()
    {
        p += 2; // "</"
        std::string_view tag;
        if (! name (tag))
            return fail ("a closing tag is malformed");
        skipSpace();
        if (p >= end || *p != '>')
            return fail ("a closing tag is malformed");
        ++p;
        // run() calls this only while an element is open, so back() is valid. Elements must close
        // in reverse order, and names are compared with their case.
        if (tag != open.back())
            return fail ("</" + juce::String (std::string (tag)) + "> closes <" + juce::String (std::string (open.back())) + ">");
        open.pop_back();
        return true;
    }
};

void measure (const juce::XmlElement& element, int depth, int& count, int& deepest)
{
    ++count;
    deepest = std::max (deepest, depth);
    // JUCE keeps text as child elements of its own. They are left out because the scanner counts
    // tags only.
    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            measure (*child, depth + 1, count, deepest);
}
} // namespace

juce::String findXmlTextProblem (const juce::String& text, const XmlLimits& limits)
{
    XmlTextScanner scanner (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
    return scanner.run();
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text, juce::String& problem, const XmlLimits& limits)
{
    XmlTextScanner scanner (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
    // Assigning the scan's result also clears whatever the caller's string held, so problem is
    // empty when a tree is returned.
    if (problem = scanner.run(); problem.isNotEmpty())
        return {};

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr)
    {
        // A null result without a parser message still has to give a non-empty problem.
        problem = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("it is not XML");
        return {};
    }

    // The parser must have seen the elements the scan saw; anything else means the two read the
    // text differently, and the text is not trusted.
    int count = 0, deepest = 0;
    measure (*xml, 1, count, deepest);
    // For <a><b/></a> both sides must arrive at two elements and depth 2.
    if (count != scanner.elementCount() || deepest != scanner.deepest())
    {
        problem = "the XML could not be read unambiguously";
        return {};
    }
    return xml;
}
} // namespace grovik
