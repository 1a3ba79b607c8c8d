/*
 * Serves the program's fonts from faces embedded in the binary, which FreeType reads directly from
 * memory. One shared object loads the three weights on first use; each font request takes a face
 * from it and sets the height. Glyph outlines and kerning are not converted up front but one
 * character at a time, when JUCE first asks for a character, and are then kept in the typeface.
 * All measures are divided by the same face height, so outlines, advances and kerning stay in
 * proportion.
 */
#include "model/Fonts.h"

#include "model/EmbeddedResources.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace grovik
{
namespace
{
// An embedded face read straight through FreeType. JUCE's own memory typefaces first build its
// list of every installed system font (opening each font file), which made the first editor
// open slow on machines with many fonts; these faces never look at the system.
class EmbeddedTypeface : public juce::CustomTypeface
{
public:
    // FreeType does not copy the data, so it must stay in memory as long as the face does. A
    // failed step leaves the face null, which isValid reports.
    EmbeddedTypeface (const void* data, size_t size)
    {
        if (FT_Init_FreeType (&library) != 0)
        {
            library = nullptr;
            return;
        }
        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) != 0)
        {
            face = nullptr;
            return;
        }
        // Characters are looked up as Unicode; a face without such a map falls back to its first
        // one.
        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap (face, face->charmaps[0]);
        // The descender is negative below the baseline, so this is the full height: an ascender of
        // 1900 and a descender of -500 give 2400 units, and an ascent of about 0.79.
        unitsPerHeight = (float) (face->ascender - face->descender);
        setCharacteristics (face->family_name, face->style_name, (float) face->ascender / unitsPerHeight, L' ');
    }

    ~EmbeddedTypeface() override
    {
        // The face belongs to the library, so it has to go first.
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    bool isValid() const { return face != nullptr && unitsPerHeight > 0.0f; }

    // JUCE calls this for a character the typeface does not hold yet. A glyph added here is found
    // directly the next time, so the conversion runs once per character.
    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        if (! isValid())
            return false;
        const auto glyph = FT_Get_Char_Index (face, (FT_ULong) character);
        // Without scaling or hinting, the outline and its metrics come in the font's own units,
        // which is what the division by unitsPerHeight relies on.
        constexpr FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING;
        if (FT_Load_Glyph (face, glyph, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        OutlineTarget target { {}, 1.0f / unitsPerHeight };
        FT_Outline_Funcs funcs {};
        funcs.move_to = [] (const FT_Vector* to, void* user) { return static_cast<OutlineTarget*> (user)->moveTo (to); };
        funcs.line_to = [] (const FT_Vector* to, void* user) { return static_cast<OutlineTarget*> (user)->lineTo (to); };
        funcs.conic_to = [] (const FT_Vector* control, const FT_Vector* to, void* user) {
            return static_cast<OutlineTarget*> (user)->conicTo (control, to);
        };
        funcs.cubic_to = [] (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            return static_cast<OutlineTarget*> (user)->cubicTo (c1, c2, to);
        };
        if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &target) != 0)
            return false;
        // moveTo closes a contour only when the next one starts, so the last one is still open
        // here.
        target.path.closeSubPath();

        // The glyph goes in before its kerning, because a kerning pair is attached to a glyph the
        // typeface already holds.
        addGlyph (character, target.path, (float) face->glyph->metrics.horiAdvance / unitsPerHeight);
        if (FT_HAS_KERNING (face))
            addKerningPairsOf (character, glyph);
        return true;
    }

private:
    // Font units (y up) to JUCE's glyph space: 1 is the face's height, y grows downwards.
    struct OutlineTarget
    {
        juce::Path path;
        float scale;

        // With a height of 2400 units, the point (600, 1200) becomes (0.25, -0.5).
        juce::Point<float> at (const FT_Vector* v) const { return { (float) v->x * scale, (float) -v->y * scale }; }
        int moveTo (const FT_Vector* to)
        {
            if (! path.isEmpty())
                path.closeSubPath();
            path.startNewSubPath (at (to));
            // FreeType stops decomposing at a nonzero return, so each of these callbacks returns
            // 0.
            return 0;
        }
        int lineTo (const FT_Vector* to) { path.lineTo (at (to)); return 0; }
        int conicTo (const FT_Vector* c, const FT_Vector* to) { path.quadraticTo (at (c), at (to)); return 0; }
        int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to)
        {
            path.cubicTo (at (c1), at (c2), at (to));
            return 0;
        }
    };

    // Tries the character as the left half of a pair with every character the face maps, and keeps
    // the pairs whose distance changes.
    void addKerningPairsOf (juce::juce_wchar character, FT_UInt glyph)
    {
        FT_UInt rightGlyph = 0;
        // FreeType marks the end of the character map with glyph index 0, not with a character
        // code.
        for (auto right = FT_Get_First_Char (face, &rightGlyph); rightGlyph != 0; right = FT_Get_Next_Char (face, right, &rightGlyph))
        {
            FT_Vector kerning {};
            if (FT_Get_Kerning (face, glyph, rightGlyph, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                addKerningPair (character, (juce::juce_wchar) right, (float) kerning.x / unitsPerHeight);
        }
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float unitsPerHeight = 0.0f;
};

juce::Typeface::Ptr loadTypeface (const char* resourceName)
{
    int size = 0;
    const auto* data = getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    auto face = std::make_unique<EmbeddedTypeface> (data, static_cast<size_t> (size));
    if (! face->isValid())
        return nullptr;
    // The returned pointer counts references and takes over the ownership.
    return face.release();
}

// A face that could not be loaded gives JUCE's default font at the same height, so text still
// shows.
juce::Font fontFor (const juce::Typeface::Ptr& face, float height)
{
    if (face == nullptr)
        return juce::Font (height);
    return juce::Font (face).withHeight (height);
}
} // namespace

// The faces live until JUCE shuts down (the last plug-in instance or the app goes), not until
// static destruction, so they never outlive the font engine and its caches.
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces()
        : regular (loadTypeface ("RobotoCondensedRegular_ttf")),
          semiBold (loadTypeface ("RobotoCondensedSemiBold_ttf")),
          bold (loadTypeface ("RobotoCondensedBold_ttf"))
    {
    }

    // Clears the singleton pointer, so that a later request builds new faces instead of reaching
    // the deleted object.
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr regular, semiBold, bold;

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)

namespace theme::fonts
{
const juce::Typeface::Ptr& regular() { return EmbeddedTypefaces::getInstance()->regular; }
const juce::Typeface::Ptr& semiBold() { return EmbeddedTypefaces::getInstance()->semiBold; }
const juce::Typeface::Ptr& bold() { return EmbeddedTypefaces::getInstance()->bold; }
} // namespace theme::fonts

juce::Font makeRegularFont (float height) { return fontFor (theme::fonts::regular(), height); }
juce::Font makeSemiBoldFont (float height) { return fontFor (theme::fonts::semiBold(), height); }
juce::Font makeBoldFont (float height) { return fontFor (theme::fonts::bold(), height); }
} // namespace grovik
