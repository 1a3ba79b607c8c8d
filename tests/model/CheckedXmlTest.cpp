// The checked XML reader: what it takes from outside text, and what it refuses before JUCE's
// parser could hang, overflow its stack or read the text differently.

#include "model/CheckedXml.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

// The outermost element counts as level 1, so nested (32) is 32 levels deep. The inner text, if
// given, sits in the deepest element.
juce::String nested (int depth, const juce::String& inner = {})
{
    juce::String open, close;
    for (int i = 0; i < depth; ++i)
    {
        open << "<a>";
        close << "</a>";
    }
    return open + inner + close;
}

// The document holds count + 1 elements, because the root is one too.
juce::String manyElements (int count)
{
    juce::MemoryOutputStream out;
    out << "<r>";
    for (int i = 0; i < count; ++i)
        out << "<e/>";
    out << "</r>";
    return out.toString();
}

TEST (CheckedXml, AcceptsWhatOurWriterWritesAndWhatWellFormedXmlMayHold)
{
    juce::XmlElement written ("ProjectState");
    written.setAttribute ("ProjectVersion", 2);
    // The text mixes markup characters, both kinds of quotes, a control character and line breaks,
    // which the writer has to escape. The checker must accept those escapes, or a saved file could
    // not be opened again.
    written.setAttribute ("Text", "a < b & \"c\" 'd' \x01 \r\n\t");
    auto* child = written.createNewChildElement ("Beats");
    // "0." is how JUCE writes an empty binary block: the size, a dot and then no data.
    child->createNewChildElement ("Beat0")->setAttribute ("base64:TrackEventsV3", "0.");
    child->addTextElement ("text & more");

    // The hand-written text covers forms our writer need not produce: single quotes, blanks around
    // '=', markup inside CDATA, decimal and hexadecimal references, a blank in the closing tag and
    // comments outside the root.
    const juce::String texts[] = {
        written.toString(),
        written.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<?xml version=\"1.0\"?>\n<!-- note --><r a='1' b = \"2\"><![CDATA[<x>&]]><!-- c --> t &#65;&#x42;&amp;</r >\n<!-- end -->\n",
        nested (32),
    };
    for (const auto& text : texts)
    {
        juce::String problem;
        const auto xml = parseCheckedXml (text, problem);
        ASSERT_NE (xml, nullptr) << text << ": " << problem;
        EXPECT_TRUE (problem.isEmpty());
    }

    juce::String problem;
    const auto back = parseCheckedXml (written.toString(), problem);
    ASSERT_NE (back, nullptr);
    // Being accepted is not enough: names, values, text and child order must come back unchanged.
    // The false argument makes attribute order count as well.
    EXPECT_TRUE (back->isEquivalentTo (&written, false));
}

TEST (CheckedXml, RefusesWhatCouldHangCrashOrReadAmbiguously)
{
    const std::pair<const char*, juce::String> cases[] = {
        // JUCE's parser loops for ever on a processing instruction followed by text.
        { "processing instruction then text", "<ProjectState ProjectVersion=\"2\"><?x?>a</ProjectState>" },
        { "smallest such loop", "<s><?" "?>." },
        { "processing instruction inside, then an element", "<r><?x?><e/></r>" },
        // It recurses per level: deep documents overflow the stack.
        { "33 levels", nested (33) },
        { "30000 levels", nested (30000) },
        { "too many elements", manyElements (20001) },
        // Whole and well-formed, as presets always had to be.
        { "cut off inside the last closing tag", "<r><e/></r" },
        { "closing tag of another name", "<Beats><Beat0/></Beatz>" },
        { "unclosed", "<r><e>" },
        { "two roots", "<r/><r/>" },
        { "text before the root", "x<r/>" },
        { "text after the root", "<r/>x" },
        { "empty", "" },
        { "white space only", " \r\n" },
        // Document types can define entities that expand without bound or recurse.
        { "document type", "<!DOCTYPE r [<!ENTITY e \"&e;\">]><r>&e;</r>" },
        { "unknown entity", "<r a=\"&e;\"/>" },
        { "entity without semicolon", "<r>&amp</r>" },
        { "reference to character 0", "<r>&#0;</r>" },
        { "reference past the last character", "<r>&#x110000;</r>" },
        { "repeated attribute", "<r a=\"1\" a=\"2\"/>" },
        { "binary attribute without a name", "<r base64:=\"0.\"/>" },
        { "unquoted attribute", "<r a=1/>" },
        { "attributes without white space between them", "<r a=\"1\"b=\"2\"/>" },
        { "comment inside a tag", "<r <!-- c --> a=\"1\"/>" },
        { "unclosed comment", "<r><!-- </r>" },
        { "unclosed CDATA", "<r><![CDATA[ </r>" },
        { "space after '<'", "< r/>" },
        { "name starting with a digit", "<1r/>" },
        { "non-ASCII name", juce::String::fromUTF8 ("<r\xc3\xa9/>") },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check below.
        juce::String problem;
        EXPECT_EQ (parseCheckedXml (text, problem), nullptr);
        // A refusal has to come with a reason, just as an accepted text leaves the problem empty.
        EXPECT_TRUE (problem.isNotEmpty());
    }
}

// Each refused text breaks exactly one of the four limits and keeps within the others, so a
// failure points at a single check. The accepted texts sit right on the limits, which are
// therefore inclusive.
TEST (CheckedXml, LimitsCanBeSetPerReader)
{
    XmlLimits tight;
    tight.maxDepth = 2;
    tight.maxElements = 3;
    tight.maxAttributesPerElement = 2;
    tight.maxAttributes = 3;

    EXPECT_TRUE (findXmlTextProblem ("<a><b/><b/></a>", tight).isEmpty());
    // Three elements are allowed, but the third is on level 3.
    EXPECT_FALSE (findXmlTextProblem ("<a><b><c/></b></a>", tight).isEmpty());
    // Depth stays at 2 while the root and its three children make four elements.
    EXPECT_FALSE (findXmlTextProblem ("<a><b/><b/><b/></a>", tight).isEmpty());
    EXPECT_TRUE (findXmlTextProblem ("<a x=\"1\" y=\"2\"><b z=\"3\"/></a>", tight).isEmpty());
    // Three attributes fit the total for the document but not the limit of two for one element.
    EXPECT_FALSE (findXmlTextProblem ("<a x=\"1\" y=\"2\" z=\"3\"/>", tight).isEmpty());
    // No element has more than two attributes, yet 2 + 1 + 1 = 4 exceeds the total of three, so
    // the count must run on across elements.
    EXPECT_FALSE (findXmlTextProblem ("<a x=\"1\" y=\"2\"><b z=\"3\"/><b z=\"4\"/></a>", tight).isEmpty());
}
} // namespace
