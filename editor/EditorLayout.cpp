/*
 * Builds the section tree of the editor and draws two icons. The build function puts a head bar
 * above a body with the history, main and true-peak panels, and the helpers nest named sections
 * and give them arrangers. Only the head's box, the two logos and the separator lines get a
 * component here; the other sections are empty places known by name. A section without a fixed
 * size takes the space that its fixed neighbours leave.
 */
#include "editor/EditorLayout.h"

#include "editor/BodySectionArranger.h"
#include "editor/styles/ProductLogo.h"
#include "ui/toolkit/ColoredBox.h"
#include "ui/toolkit/DrawableComponent.h"
#include "ui/toolkit/LineComponent.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/TulmarLogo.h"

namespace EditorLayout
{

namespace
{
using tulmar::Layout::BasicArranger;
using tulmar::Layout::Section;
using Direction = BasicArranger::Direction;

/** The colour identifier of the head bar's box. */
constexpr int headColourId = 0x9000100;

// Relative sizes refer to the whole area in every arranger made here. The placement is either 0 or
// spacersBetween, and the spacer limits matter for the latter.
std::unique_ptr<BasicArranger> arranger (Direction direction, int spacerMin, int spacerMax, int placement)
{
    return std::make_unique<BasicArranger> (direction, BasicArranger::RelativeBase::wholeArea, spacerMin, spacerMax,
                                            placement);
}

Section* addFixedHeight (Section& parent, const juce::String& name, int height)
{
    auto* s = parent.addSection (name);
    s->setHeight (height);
    return s;
}

/** A fixed-height row arranging its children side by side with spacers between them. */
Section* addRow (Section& parent, const juce::String& name, int height, int spacerMin, int spacerMax)
{
    auto* s = addFixedHeight (parent, name, height);
    s->setArranger (arranger (Direction::horizontal, spacerMin, spacerMax, BasicArranger::spacersBetween));
    return s;
}

void addSeparator (Section& parent)
{
    auto* line = parent.addSection (new LineComponent (Palette::separator, juce::Colour(), 1), true);
    line->setHeight (1);
}

void buildHead (Section& content, std::unique_ptr<juce::Component> applicationLogo)
{
    const int sidePadding = Metrics::mainPanelPadding.getRight();
    auto* head = addFixedHeight (content, "Head", 50);
    head->setArranger (arranger (Direction::horizontal, 0, tulmar::Layout::Constraints::unbounded, 0));
    head->padding = { 0, sidePadding, 0, sidePadding };
    auto box = std::make_unique<tulmar::ColoredBox> (headColourId);
    box->setColour (headColourId, Palette::dialogBackground);
    // After release nothing here holds the box any more, so the section has to take ownership; the
    // same goes for the two logos below.
    head->setComponent (box.release(), true);

    auto* company = head->addSection ("CompanyLogo");
    company->setWidth (110);
    company->setComponent (new tulmar::TulmarLogo (Palette::companyLogo, Palette::companyLogo), true);
    // The logos are fixed at 110 and 126. The two spacers have no width, so they absorb the rest
    // and keep the logos at opposite ends of the bar.
    head->addSection ("Spacer");
    head->addSection ("Spacer");
    auto* product = head->addSection ("ApplicationLogo");
    product->setWidth (126);
    product->setComponent (applicationLogo.release(), true);
}

void buildHistoryPanel (Section& body)
{
    auto* history = body.addSection ("HistoryPanel");
    history->setMinWidth (400);
    history->setArranger (arranger (Direction::vertical, 0, tulmar::Layout::Constraints::unbounded, 0));
    history->padding = Metrics::historyPanelPadding;

    auto* topRow = addRow (*history, "TopRow", 22, 5, 5);
    topRow->addSection ("LeftColumn")->setArranger (arranger (Direction::horizontal, 3, 3, BasicArranger::spacersBetween));
    addFixedHeight (*history, "Spacer1", 11);

    // The other rows of the panel are fixed at 22 + 11 + 6 + 64 = 103, so this section alone grows
    // and shrinks with the height of the editor.
    auto* loudness = history->addSection ("LoudnessHistory");
    loudness->setArranger (arranger (Direction::horizontal, 0, tulmar::Layout::Constraints::unbounded, 0));
    loudness->addSection ("LoudnessHistoryView");
    // With the range view fixed at 4, the history view beside it gets the remaining width.
    loudness->addSection ("LoudnessRangeView")->setWidth (4);
    addFixedHeight (*history, "Spacer2", 6);

    auto* bottomRow = addFixedHeight (*history, "BottomRow", 64);
    bottomRow->setArranger (arranger (Direction::vertical, 0, tulmar::Layout::Constraints::unbounded, 0));
    bottomRow->padding = { 0, 0, 0, 4 };
    bottomRow->addSection ("HistoryOverView");
    addFixedHeight (*bottomRow, "Spacer", 2);
    auto* combo = bottomRow->addSection ("TimeWindowCombo");
    combo->setWidth (100);
    combo->setHeight (20);
    bottomRow->addSection ("")->setWidth (4);
}

void buildControl (Section& variViews)
{
    auto* control = variViews.addSection ("Control");
    // The spacers are fixed at 0, so the height is the sum of the rows: 20 + 10 + 20 + 10 + 1 + 30
    // + 1 + 10 + 40 = 142. A row added here makes the whole control column taller.
    control->setArranger (arranger (Direction::vertical, 0, 0, BasicArranger::spacersBetween));
    addRow (*control, "UnitSwitch", 20, 2, 2);
    addFixedHeight (*control, "S1", 10);
    addRow (*control, "TimeView", 20, 2, 2);
    addFixedHeight (*control, "S2", 10);
    addSeparator (*control);
    addRow (*control, "MeasureControl", 30, 5, 5);
    addSeparator (*control);
    // Spacer names repeat, as S2 does here, so a spacer cannot be identified by its name.
    addFixedHeight (*control, "S2", 10);
    auto* selector = addRow (*control, "ViewSelector", 40, 2, 100);
    for (auto* name : { "LeftColumn", "RightColumn" })
    {
        auto* column = selector->addSection (name);
        // In the right panel's width of 132 each column gets 64.68, which leaves 2.64 between
        // them, just above the spacer's minimum of 2. Two halves of 0.5 would leave no room for
        // that spacer.
        column->setRelativeWidth (0.49f);
    }
}

void buildMainPanel (Section& body)
{
    const int spacer = Metrics::mainPanelPadding.getRight();
    auto* main = body.addSection ("MainPanel");
    // The gap between the two panels is the same as the right padding of the main panel, so both
    // follow one metric.
    main->setArranger (arranger (Direction::horizontal, spacer, spacer, BasicArranger::spacersBetween));
    main->padding = Metrics::mainPanelPadding;

    main->addSection ("LeftPanel")->margin = { 0, 0, 39, 0 };
    auto* right = main->addSection ("RightPanel");
    // Its height follows its content, so that the editor is never smaller than the control column.
    right->setWidth (132);
    right->margin = { 0, 0, 20, 0 };

    addFixedHeight (*right, "Spacer", 13);
    auto* lights = addRow (*right, "StatusLights", 22, 2, 2);
    lights->addSection ("GATE_10");
    lights->addSection ("TP-OVER");
    addFixedHeight (*right, "Spacer", 15);
    addFixedHeight (*right, "Measuring Standard", 22);
    addFixedHeight (*right, "Spacer", 15);

    // Above this section the column is fixed at 13 + 22 + 15 + 22 + 15 = 87, and the views get the
    // remaining height.
    auto* variViews = right->addSection ("VariViews");
    // The children all have heights made of fixed rows, so extra height goes into the gaps between
    // them, which start at 15 and have no upper limit.
    variViews->setArranger (arranger (Direction::vertical, 15, tulmar::Layout::Constraints::unbounded,
                                      BasicArranger::spacersBetween));
    addFixedHeight (*variViews, "LargeView_1", Metrics::largeViewHeight);
    addFixedHeight (*variViews, "LargeView_2", Metrics::largeViewHeight);
    auto* smallViews = addRow (*variViews, "SmallViews", Metrics::smallViewsHeight, 6, 6);
    smallViews->addSection ("SmallView_1");
    smallViews->addSection ("SmallView_2");
    buildControl (*variViews);
}

void buildTruePeakPanel (Section& body)
{
    auto* truePeak = body.addSection ("TruePeakPanel");
    truePeak->padding = Metrics::truePeakPanelPadding;
    truePeak->addSection ("TruePeakView");
}
} // namespace

void build (Section& contentRoot, std::unique_ptr<juce::Component> applicationLogo)
{
    buildHead (contentRoot, std::move (applicationLogo));
    auto* body = contentRoot.addSection ("Body");
    body->setArranger (std::make_unique<UI::BodySectionArranger> (Direction::horizontal, BasicArranger::RelativeBase::wholeArea,
                                                                  0, tulmar::Layout::Constraints::unbounded, 0));
    // The order of these calls is the order of the panels within the body.
    buildHistoryPanel (*body);
    buildMainPanel (*body);
    buildTruePeakPanel (*body);
}

std::unique_ptr<juce::Component> createIdleIcon()
{
    auto logo = std::make_unique<juce::DrawablePath>();
    // The idle icon is drawn from the product logo's path, so a change to that path shows here
    // too.
    logo->setPath (createProductLogoPath (ProductLogoArrangement::wordMarkRight));
    logo->setFill (Palette::productLogo);
    return std::make_unique<tulmar::DrawableComponent> (std::move (logo));
}

std::unique_ptr<juce::Component> createDropIcon()
{
    // The arms of the plus sign are 349.7 - 140.1 = 209.6 long, and their middle, (140.1 + 349.7)
    // / 2 = 244.9, is the centre of the square.
    constexpr float size = 489.8f, inset = 24.5f, arm = 24.6f, armStart = 140.1f, armEnd = 349.7f;
    const float centre = size / 2.0f;

    // One path under non-zero winding: the inner edge, mirrored, runs the other way round and cuts
    // the band out of the square; the plus sign inside the hole runs the same way as the outer edge.
    juce::Path path;
    path.addRoundedRectangle (0.0f, 0.0f, size, size, 51.6f);
    juce::Path inner;
    // The inner corner radius is the outer one less the inset, 51.6 - 24.5 = 27.1, which keeps the
    // band equally wide around the corners.
    inner.addRoundedRectangle (inset, inset, size - 2.0f * inset, size - 2.0f * inset, 27.1f);
    // Mirroring maps x to size - x. The inner square is centred, so it lands in the same place and
    // only its direction changes.
    path.addPath (inner, juce::AffineTransform::scale (-1.0f, 1.0f).translated (size, 0.0f));
    path.addRoundedRectangle (armStart, centre - arm / 2.0f, armEnd - armStart, arm, arm / 2.0f);
    path.addRoundedRectangle (centre - arm / 2.0f, armStart, arm, armEnd - armStart, arm / 2.0f);
    // The winding numbers are 1 in the band, 1 - 1 = 0 in the hole and 1 in the plus sign. Where
    // the arms cross the number is 2, which is still filled; the even-odd rule would leave a gap
    // there.
    path.setUsingNonZeroWinding (true);

    auto drawing = std::make_unique<juce::DrawablePath>();
    drawing->setPath (path);
    drawing->setFill (Palette::productLogo);
    return std::make_unique<tulmar::DrawableComponent> (std::move (drawing));
}

} // namespace EditorLayout
