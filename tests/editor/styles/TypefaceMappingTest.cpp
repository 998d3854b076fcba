/*
 * Checks which typeface the plugin's look-and-feel picks for a requested font, and that instances
 * share one set of embedded faces. A table of fonts is run through `getTypefaceForFont`, and the
 * result is compared by pointer with the members of `getTypefaces()`. Reference counts then show
 * that the set is released with its last user. The remaining tests cover the fonts, widths and
 * colours that buttons and the meter grid get.
 */
#include "editor/styles/PluginLookAndFeel.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{

// The table is built before a test has a look-and-feel to take faces from, so a case names its
// face here and the test looks up the pointer.
enum class Face
{
    hairline,
    light,
    regular,
    bold,
    product,
    juceDefault
};

struct MappingCase
{
    const char* name;
    juce::Font font;
    Face expected;
};

juce::Font named (const char* typeface, const char* style) { return juce::Font (typeface, style, 14.0f); }

class TypefaceMapping : public testing::TestWithParam<MappingCase>
{
protected:
    void SetUp() override { orvala::test::ensureJuceStarted(); }
};

TEST_P (TypefaceMapping, PicksTheEmbeddedFace)
{
    PluginLookAndFeel lookAndFeel;
    const auto& faces = lookAndFeel.getTypefaces();
    const auto face = lookAndFeel.getTypefaceForFont (GetParam().font);
    ASSERT_NE (face, nullptr);

    switch (GetParam().expected)
    {
        case Face::hairline: EXPECT_EQ (face, faces.latoHairline); break;
        case Face::light: EXPECT_EQ (face, faces.latoLight); break;
        case Face::regular: EXPECT_EQ (face, faces.latoRegular); break;
        case Face::bold: EXPECT_EQ (face, faces.latoBold); break;
        case Face::product: EXPECT_EQ (face, faces.product); break;
        case Face::juceDefault:
            // Fonts of an unknown family must not end up with an embedded face.
            for (const auto& embedded : { faces.latoHairline, faces.latoLight, faces.latoRegular, faces.latoBold, faces.product })
                EXPECT_NE (face, embedded);
            // Which system font JUCE substitutes depends on the machine, so the expected name is
            // asked of JUCE's own look-and-feel instead of being written down.
            EXPECT_EQ (face->getName(), juce::LookAndFeel_V4().getTypefaceForFont (GetParam().font)->getName());
            break;
    }
}

// Family and style match whatever their case. Medium has no face of its own in this mapping and
// falls to regular, the product family gives its one face for bold and light alike, and a font
// with no family named is treated as Lato.
INSTANTIATE_TEST_SUITE_P (
    Table, TypefaceMapping,
    testing::Values (
        MappingCase { "latoThinIsHairline", named ("lato", "thin"), Face::hairline },
        MappingCase { "latoLight", named ("Lato", "Light"), Face::light },
        MappingCase { "latoMediumIsRegular", named ("lato", "medium"), Face::regular },
        MappingCase { "latoRegular", named ("LATO", "regular"), Face::regular },
        MappingCase { "latoBold", named ("lato", "bold"), Face::bold },
        MappingCase { "productUpperCaseBold", named ("ORVALA", "bold"), Face::product },
        MappingCase { "productLowerCaseLight", named ("orvala", "light"), Face::product },
        MappingCase { "defaultFontIsLatoRegular", juce::Font(), Face::regular },
        MappingCase { "defaultSansBold", juce::Font (14.0f, juce::Font::bold), Face::bold },
        MappingCase { "unknownFamilyGoesToJuce", named ("DejaVu Sans", "Book"), Face::juceDefault }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (EmbeddedTypefaces, AreTheLatoFacesSharedBetweenInstances)
{
    orvala::test::ensureJuceStarted();
    // Declared outside the block so that it outlives both look-and-feels and can show who still
    // holds the face.
    juce::Typeface::Ptr regular;
    {
        PluginLookAndFeel first, second;
        const auto& faces = first.getTypefaces();
        // The same address, not just equal faces: both instances refer to a single set.
        EXPECT_EQ (&faces, &second.getTypefaces());

        const std::pair<juce::Typeface::Ptr, const char*> expected[] = {
            { faces.latoHairline, "Hairline" }, { faces.latoLight, "Light" }, { faces.latoRegular, "Regular" },
            { faces.latoBold, "Bold" }, { faces.product, "Medium" } };
        for (const auto& [face, style] : expected)
        {
            ASSERT_NE (face, nullptr) << style;
            EXPECT_TRUE (face->getName().startsWith ("Lato")) << face->getName();
            // The weight may appear in the family name or in the style, so both are searched
            // together.
            EXPECT_TRUE ((face->getName() + " " + face->getStyle()).contains (style)) << face->getName() << " " << face->getStyle();
        }
        regular = faces.latoRegular;
        // Counts at least this pointer and the one in the shared set.
        EXPECT_GT (regular->getReferenceCount(), 1);
    }
    // The last look-and-feel gave the shared set up; only this test and JUCE's caches still hold it.
    juce::Typeface::clearTypefaceCache();
    EXPECT_EQ (regular->getReferenceCount(), 1);
}

TEST (PluginLookAndFeel, TextButtonFontAndIdealWidth)
{
    orvala::test::ensureJuceStarted();
    PluginLookAndFeel lookAndFeel;
    juce::TextButton button ("MEASURE");
    button.setSize (100, 30);
    const auto font = lookAndFeel.getTextButtonFont (button, 30);
    // For a height of 30 the font is 21.6 high, 0.72 of the button.
    EXPECT_FLOAT_EQ (font.getHeight(), 21.6f);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), lookAndFeel.getTypefaces().latoRegular);
    // Exactly the text's width rounded up to whole pixels, with no margin added.
    EXPECT_EQ (lookAndFeel.getTextButtonWidthToFitText (button, 99),
               (int) std::ceil (font.getStringWidthFloat ("MEASURE")));
}

} // namespace

namespace
{

TEST (PluginLookAndFeel, AnswersTheBarMeterGrid)
{
    orvala::test::ensureJuceStarted();
    PluginLookAndFeel lookAndFeel;
    juce::LookAndFeel& base = lookAndFeel;
    // The grid's interface is reached from the JUCE base class, so the cast works only if the
    // plugin's look-and-feel implements it.
    auto* grid = dynamic_cast<BarMeterGridView::LookAndFeelMethods*> (&base);
    ASSERT_NE (grid, nullptr);
    EXPECT_FLOAT_EQ (grid->getLabelFont().getHeight(), 12.0f);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (grid->getLabelFont()), lookAndFeel.getTypefaces().latoRegular);
    EXPECT_EQ (grid->getGridMargins(), juce::BorderSize<float> (16.0f));

    const std::pair<int, juce::uint32> colours[] = {
        { BarMeterGridView::scalePointLineColourId, 0xff3c3d43 }, { BarMeterGridView::hotZoneLineColourId, 0xff2c2f36 },
        { BarMeterGridView::emphasisedLineColourId, 0xff737478 }, { BarMeterGridView::referenceLineColourId, 0xff737478 },
        { BarMeterGridView::labelColourId, 0xff8f95a3 } };
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel.findColour (id), juce::Colour (argb)) << std::hex << id;
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff13161c));
}

} // namespace
