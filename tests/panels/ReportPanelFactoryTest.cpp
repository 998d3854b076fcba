/*
 * Builds the export panel over a constant logger and checks both directions between them: the
 * logger's columns and settings appear as controls, and changes to the controls reach the logger.
 * ExportFixture puts its own logger into the host, with a time line moved by hand, and finds
 * controls by their section paths. Most checks change a control and then ask the logger, pumping
 * the message loop where the change may arrive later.
 */
#include "panels/BanneretSlider.h"
#include "panels/ReportPanelFactory.h"

#include "PanelTestHost.h"
#include "engine/units/LogTestSupport.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using tulmar::Layout::Section;

namespace
{
/** The export panel over a logger of its own whose columns the test names. */
struct ExportFixture
{
    // The logger has to be in the host with its columns registered before the panel is created,
    // since the host otherwise hands out the engine's logger. Toggles are named "col " plus the
    // identifier, so lookups need that prefix.
    explicit ExportFixture (const juce::StringArray& columns)
    {
        host.logger = std::make_unique<Audio::ConstantLogger> (timeLine.source());
        host.logger->setFile (scratch.get().getChildFile ("logs").getChildFile ("ConstLog.log"));
        for (const auto& name : columns)
            host.logger->registerProvider (RealtimeParameterIdentifier (name),
                                           std::make_unique<FixedColumn> ("col " + name, std::map<std::int64_t, double> { { 0, 1.0 }, { 48000, 2.0 } }));
        panel = ReportPanelFactory::create (host);
        panel->setSize (600, 400);
        panel->layoutPages();
    }

    Section* section (const juce::String& path) { return panel->getPageContentRoot().findSectionRecursive (path); }

    /** The toggle names of column `c`, top to bottom. */
    juce::StringArray column (int c)
    {
        juce::StringArray names;
        if (auto* s = section ("PARAMETER/CONSTANT LOG/Content/COL_" + juce::String (c)))
            for (auto* child : s->getChildren())
                names.add (child->getName());
        return names;
    }

    // Null when the row is missing, its content is empty or its first child holds another type of
    // control, so callers check the pointer before use.
    template <typename ComponentType>
    ComponentType* controlOf (const juce::String& row)
    {
        auto* content = section ("CONSTANT LOG/*/" + row + "/Content");
        return content != nullptr && ! content->getChildren().isEmpty()
                 ? dynamic_cast<ComponentType*> (content->getChildren()[0]->getComponent())
                 : nullptr;
    }

    juce::ToggleButton* toggleNamed (const juce::String& name)
    {
        for (int c = 0; c < 4; ++c)
            if (auto* s = section ("PARAMETER/CONSTANT LOG/Content/COL_" + juce::String (c)))
                for (auto* child : s->getChildren())
                    if (child->getName() == name)
                        return dynamic_cast<juce::ToggleButton*> (child->getComponent());
        return nullptr;
    }

    /** Writes one logged row, which ends any pending segment start. */
    void logOneRow()
    {
        // The position goes from 0 to 96000, two seconds at 48000 and so beyond the one-second
        // interval. Each write is awaited so that the pending flag is settled on return. A failed
        // ASSERT here leaves this helper, not the calling test.
        timeLine.setPosition (Audio::Time (0, 48000.0));
        host.logger->checkDue();
        ASSERT_TRUE (host.logger->waitUntilWritten (5000));
        timeLine.setPosition (Audio::Time (96000, 48000.0));
        host.logger->checkDue();
        ASSERT_TRUE (host.logger->waitUntilWritten (5000));
    }

    // The order matters on destruction, which runs backwards: the panel goes before the host it
    // refers to, and the host's logger before the time line and folder it uses.
    ScratchFolder scratch;
    ManualTimeLine timeLine;
    PanelTestHost host;
    std::unique_ptr<OnePageSectionComponent> panel;
};
} // namespace

TEST (ReportPanelFactory, ColumnsFillRowByRowInNaturalOrder)
{
    const struct
    {
        juce::StringArray columns;
        std::vector<juce::StringArray> expected;
        // One row is 17 high and each further row adds 34: two rows give 51, three give 85. Sorted
        // item i lands in column i % 4, so the fifth of five, "X10", starts the second row in
        // column 0.
        int height;
    } cases[] = {
        { {}, { {}, {}, {}, {} }, 0 },
        { { "b", "A", "c", "d" }, { { "col A" }, { "col b" }, { "col c" }, { "col d" } }, 17 },
        // Digit runs compare by value and case is ignored: "x2" before "X10".
        { { "X10", "x2", "a", "B", "x1" }, { { "col a", "col X10" }, { "col B" }, { "col x1" }, { "col x2" } }, 51 },
        { { "1", "2", "3", "4", "5", "6", "7", "8", "9" },
          { { "col 1", "col 5", "col 9" }, { "col 2", "col 6" }, { "col 3", "col 7" }, { "col 4", "col 8" } }, 85 },
    };
    for (const auto& c : cases)
    {
        ExportFixture f (c.columns);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (f.column (i), c.expected[(size_t) i]) << c.columns.joinIntoString (",") << " column " << i;
        auto* content = f.section ("PARAMETER/CONSTANT LOG/Content");
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getArea().getHeight(), c.height) << c.columns.size() << " columns";
    }
}

TEST (ReportPanelFactory, UntickingAColumnTwiceListsItOnceAndStartsOneSegment)
{
    ExportFixture f ({ "IL", "LRA" });
    auto* toggle = f.toggleNamed ("col LRA");
    ASSERT_NE (toggle, nullptr);
    EXPECT_TRUE (toggle->getToggleState());
    // Clears any segment start pending from the setup, so that the flag seen after the untick
    // comes from the untick.
    f.logOneRow();
    ASSERT_FALSE (f.host.logger->isNewSegmentPending());

    toggle->getToggleStateValue() = false;
    EXPECT_EQ (f.host.logger->getDisabledProviderIDs().size(), 1);
    EXPECT_TRUE (f.host.logger->isNewSegmentPending()) << "the next rows stand under a header of their own";

    f.logOneRow();
    // Writes false although the column is already off. The row logged just before cleared the
    // pending flag, so finding it still clear shows that the repeat started no segment, and the
    // list must not gain a second entry.
    toggle->getToggleStateValue().getValueSource().setValue (false); // unticked again
    EXPECT_EQ (f.host.logger->getDisabledProviderIDs().size(), 1);
    EXPECT_FALSE (f.host.logger->isNewSegmentPending());

    toggle->getToggleStateValue() = true;
    EXPECT_TRUE (f.host.logger->getDisabledProviderIDs().isEmpty());
    EXPECT_TRUE (toggle->getToggleState());
}

TEST (ReportPanelFactory, SwitchIntervalAndFileAreTheLoggers)
{
    ExportFixture f ({ "IL" });
    auto& logger = *f.host.logger;

    auto* enable = f.controlOf<juce::ToggleButton> ("ENABLE");
    ASSERT_NE (enable, nullptr);
    EXPECT_TRUE (enable->getToggleState());
    enable->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (logger.isLoggingEnabled());

    auto* interval = f.controlOf<tulmar::BanneretSlider> ("INTERVAL");
    ASSERT_NE (interval, nullptr);
    EXPECT_EQ (interval->getNumThumbs(), 1);
    EXPECT_FLOAT_EQ (interval->getThumbValue (0), 1.0f) << "the logger's interval at once";
    EXPECT_EQ (interval->valueSuffix, " s");
    // Values are rounded to one decimal before they are stored: 1.26 becomes 1.3 and runs the
    // timer at 1300 ms, 2.94 becomes 2.9, and 0.2 stays as it is.
    const struct { float moved, stored; int timerMs; } steps[] = { { 1.26f, 1.3f, 1300 }, { 0.2f, 0.2f, 200 }, { 2.94f, 2.9f, 2900 } };
    for (const auto& s : steps)
    {
        interval->setThumbValue (0, s.moved);
        EXPECT_FLOAT_EQ (logger.getIntervalInSeconds(), s.stored);
        EXPECT_EQ (logger.getTimerIntervalMs(), s.timerMs);
    }

    auto* field = f.controlOf<juce::FilenameComponent> ("FILE");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getCurrentFile(), logger.getFile());
    juce::ComboBox* typed = nullptr;
    // FilenameComponent offers no accessor for its text box, so it is looked for among the
    // children.
    for (auto* child : field->getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            typed = box;
    ASSERT_NE (typed, nullptr);

    // A typed name lands beside the current log, with ".log" in place of any other extension.
    const auto folder = logger.getFile().getParentDirectory();
    // The cases build on each other: an empty text leaves the file alone, so the third expects the
    // name set by the second.
    const struct { const char* text; juce::File expected; } names[] = {
        { "session2.txt", folder.getChildFile ("session2.log") },
        { "plain", folder.getChildFile ("plain.log") },
        { "", folder.getChildFile ("plain.log") },
    };
    for (const auto& n : names)
    {
        typed->setText (n.text, juce::sendNotificationSync);
        EXPECT_TRUE (pumpUntil ([&] { return logger.getFile() == n.expected; })) << n.text << ": " << logger.getFile().getFullPathName();
    }
    // A full path is taken with its own folder instead of the current log's; only the extension
    // changes, from "mine.csv" to "mine.log".
    const auto absolute = f.scratch.get().getChildFile ("elsewhere").getChildFile ("mine.csv");
    typed->setText (absolute.getFullPathName(), juce::sendNotificationSync);
    EXPECT_TRUE (pumpUntil ([&] { return logger.getFile() == absolute.withFileExtension (".log"); }));
}

TEST (ReportPanelFactory, RebuildReplacesThePagesAndKeepsTheViewPosition)
{
    ExportFixture f ({ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m" });
    f.panel->setSize (500, 200);
    f.panel->layoutPages();
    f.panel->scrollToPosition ({ 0, 150 });
    // Makes sure the pages are tall enough to scroll this far; a position cut short would make the
    // comparison after the rebuild meaningless.
    ASSERT_EQ (f.panel->getViewport().getViewPositionY(), 150);

    ReportPanelFactory::createReportContent (*f.panel, f.host);
    EXPECT_EQ (f.panel->getViewport().getViewPositionY(), 150);
    EXPECT_EQ (f.panel->getMenuItemNames(), (juce::StringArray { "PARAMETER", "REPORT", "CONSTANT LOG" }));
    // Pages added to the old ones instead of replacing them would give more than five children.
    EXPECT_EQ (f.panel->getPageContentRoot().getChildren().size(), 5) << "three pages and two separators";
    EXPECT_NE (f.toggleNamed ("col m"), nullptr);

    auto* save = f.section ("REPORT/EXPORT/BUTTONS");
    ASSERT_NE (save, nullptr);
    ASSERT_EQ (save->getChildren().size(), 2);
    EXPECT_EQ (save->getChildren()[0]->getName(), "SAVE TO FILE");
    EXPECT_EQ (save->getChildren()[1]->getName(), "SEND VIA EMAIL");
}
