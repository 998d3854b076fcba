/*
 * Builds the export panel's three pages and ties their controls to the host's constant logger, or
 * for the report buttons to its command manager. `create` makes the panel and
 * `createReportContent` fills it page by page. The check boxes, the switch and the interval slider
 * go through `juce::Value` sources bound to the logger, while the file field reaches it through a
 * listener. Status runs the other way: a label polls the logger on a timer. Controls and callbacks
 * hold plain references to the logger, so it must outlive the panel.
 */
#include "panels/ReportPanelFactory.h"

#include "editor/CommandTarget.h"
#include "editor/styles/PanelLookAndFeel.h"
#include "editor/styles/PanelSliderLookAndFeel.h"
#include "panels/BanneretSlider.h"
#include "panels/ConstantLoggerUtils.h"
#include "panels/PanelLayout.h"
#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"

#include <algorithm>
#include <cmath>

using tulmar::Layout::Section;
using Direction = tulmar::Layout::BasicArranger::Direction;

namespace ReportPanelFactory
{

namespace
{
using namespace Audio::ConstantLoggerUtils;

constexpr int numColumns = 4;

/** Hands the file typed or chosen in the FILE field to the logger. */
class CustomFilenameComponentListener : public juce::FilenameComponentListener
{
public:
    explicit CustomFilenameComponentListener (Audio::ConstantLogger& loggerToUse) : logger (loggerToUse) {}

    // Called for a file picked in the browser as well as for a typed name, which gets here by way
    // of `takeTypedName` and `setCurrentFile`. The logger takes the file the field now holds, with
    // the suffix already in place.
    void filenameComponentChanged (juce::FilenameComponent* component) override
    {
        if (component == nullptr)
            return;
        logger.setFile (component->getCurrentFile());
        showPathAsTooltip (*component);
    }

    /** A long path is cut in the field; its tooltip shows the whole. */
    static void showPathAsTooltip (juce::FilenameComponent& component)
    {
        component.setTooltip (component.getCurrentFile().getFullPathName());
    }

private:
    Audio::ConstantLogger& logger;
};

/** A typed name that is not a full path lands in the folder of the current log (the working
    folder of a host means nothing to its user); the suffix ".log" replaces any other. */
void takeTypedName (juce::FilenameComponent& field, const juce::String& typed, const Audio::ConstantLogger& logger)
{
    const auto text = typed.trim();
    if (text.isEmpty())
        return;
    const auto folder = logger.getFile().getParentDirectory();
    // `juce::File` may only be built from a full path, hence the test first. With the log at
    // /data/logs/a.log, typing "mix.txt" gives /data/logs/mix.txt, which the field's enforced
    // suffix turns into /data/logs/mix.log; typing "/tmp/b" gives /tmp/b.log.
    const auto file = juce::File::isAbsolutePath (text) ? juce::File (text) : folder.getChildFile (text);
    // Only the field is set here; its notification then brings the file to the logger through the
    // listener. False keeps the name out of the field's recent files.
    field.setCurrentFile (file, false, juce::sendNotificationAsync);
}

std::unique_ptr<juce::FilenameComponent> createFileField (Audio::ConstantLogger& logger)
{
    auto field = std::make_unique<juce::FilenameComponent> ("Browse", logger.getFile(), true, false, true, "*", ".log", "LogFile");
    field->setBrowseButtonText ("->");
    CustomFilenameComponentListener::showPathAsTooltip (*field);
    tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (*field, std::make_unique<Styles::Panel::LookAndFeel>());
    // The field keeps its listeners as bare pointers, so this one is owned by the field itself and
    // needs no other owner.
    auto* listener = tulmar::ComponentOwnedObjectDeleteHelper<CustomFilenameComponentListener>::attach (
        *field, std::make_unique<CustomFilenameComponentListener> (logger), true);
    field->addListener (listener);

    // The text box is a private part of `juce::FilenameComponent`, so it is looked up among the
    // children. Setting its `onChange` replaces the handler it had, and typed text goes through
    // `takeTypedName` instead.
    for (auto* child : field->getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            juce::Component::SafePointer<juce::FilenameComponent> safeField (field.get());
            juce::Component::SafePointer<juce::ComboBox> safeBox (box);
            box->onChange = [safeField, safeBox, &logger] {
                if (safeField != nullptr && safeBox != nullptr)
                    takeTypedName (*safeField, safeBox->getText(), logger);
            };
        }
    return field;
}

/** The STATUS row's text: "OK" while the log is written (or nothing has failed yet), the
    logger's reason while writing fails, in two lines at most. The file and its folder are named
    there by name (the FILE row above shows the path); the tooltip has the reason as it stands.
    Reads the logger's status on a timer, since the page is built once and the status changes on
    the logger's thread. */
class LogStatusLabel : public juce::Label, private juce::Timer
{
public:
    // Updates once before the timer starts, so the first paint already shows the present status.
    explicit LogStatusLabel (const Audio::ConstantLogger& loggerToUse) : juce::Label ("Status"), logger (loggerToUse)
    {
        setJustificationType (juce::Justification::topLeft);
        update();
        startTimer (statusPollIntervalMs);
    }

    // Replaces the label's own painting so that the text wraps to two lines at most; the scale of
    // 1.0 keeps the letters from being squeezed to fit.
    void paint (juce::Graphics& g) override
    {
        g.setFont (getFont());
        g.setColour (findColour (textColourId));
        g.drawFittedText (getText(), getLocalBounds(), getJustificationType(), 2, 1.0f);
    }

private:
    void timerCallback() override { update(); }

    void update()
    {
        const auto status = logger.getWriteStatus();
        const auto file = logger.getFile();
        const auto folder = file.getParentDirectory();
        // The file's path must be replaced before the folder's, because it begins with it. For
        // /data/logs/a.log, a mention of the file becomes "a.log" and one of the folder "logs"; in
        // the other order the file would end up as "logs/a.log".
        const auto text = status.failing ? status.message.replace (file.getFullPathName(), file.getFileName())
                                               .replace (folder.getFullPathName(), folder.getFileName())
                                         : juce::String ("OK");
        setColour (textColourId, status.failing ? Palette::panelWarning : Palette::panelText);
        setText (text, juce::dontSendNotification);
        setTooltip (status.failing ? status.message : juce::String());
    }

    const Audio::ConstantLogger& logger;
};

void createParameterContent (OnePageSectionComponent& panel, PanelHost& host)
{
    auto page = std::make_unique<OnePageSectionComponent::Page> ("PARAMETER");
    auto* added = panel.addPage (page);
    if (added == nullptr)
        return;

    auto& logger = host.getConstantLogger();
    auto identifiers = logger.getProviderIdentifiers();
    // Natural order that ignores case puts "Band 2" before "band 10"; names that compare equal
    // stay in the logger's order.
    std::stable_sort (identifiers.begin(), identifiers.end(), [] (const auto& a, const auto& b) {
        return a.getLongName().compareNatural (b.getLongName(), false) < 0;
    });

    auto log = std::make_unique<Section> ("CONSTANT LOG");
    log->setArranger (PanelLayout::arranger (Direction::vertical, 0));
    auto* content = log->addSection ("Content");
    content->setArranger (PanelLayout::arranger (Direction::horizontal, toggleHeight));
    const int rows = (int) std::ceil ((double) identifiers.size() / numColumns);
    // Ten identifiers need 3 rows, that is 3 boxes and 2 gaps of 17 each: 3 * 34 - 17 = 85.
    // Without identifiers the formula gives -17, which is raised to 0.
    content->setHeight (std::max (0, rows * 2 * toggleHeight - toggleHeight));

    // All columns are made even when there are fewer identifiers than columns, so the index used
    // below stays valid.
    juce::Array<Section*> columns;
    for (int c = 0; c < numColumns; ++c)
    {
        auto* column = content->addSection ("COL_" + juce::String (c));
        column->setArranger (PanelLayout::arranger (Direction::vertical, toggleHeight));
        column->justification = juce::Justification::topLeft;
        columns.add (column);
    }

    for (size_t i = 0; i < identifiers.size(); ++i)
    {
        auto* provider = logger.findProvider (identifiers[i]);
        auto toggle = std::make_unique<juce::ToggleButton> (provider != nullptr ? provider->getName() : identifiers[i].getShortName());
        // The `juce::Value` takes over the source and the button's state refers to it, so a click
        // goes straight to the source and needs no callback here.
        toggle->getToggleStateValue().referTo (juce::Value (new DataProviderLoggingStateValueSource (logger, identifiers[i])));
        // Boxes are dealt out across the columns, so the sorted names read row by row: index 5
        // goes to column 1 as its second box.
        columns[(int) i % numColumns]->addSection (toggle.release(), true)->setHeight (toggleHeight);
    }

    added->adoptSection (log.release());
}

void createReportPage (OnePageSectionComponent& panel, PanelHost& host)
{
    auto page = std::make_unique<OnePageSectionComponent::Page> ("REPORT");
    auto* added = panel.addPage (page);
    if (added == nullptr)
        return;

    auto exportSection = std::make_unique<Section> ("EXPORT");
    exportSection->setArranger (PanelLayout::arranger (Direction::vertical, 0));
    auto* buttons = exportSection->addSection ("BUTTONS");
    buttons->setArranger (PanelLayout::arranger (Direction::horizontal, 20));
    buttons->setHeight (toggleHeight);

    for (auto [text, command] : { std::pair ("SAVE TO FILE", (int) CommandIDs::saveReport), std::pair ("SEND VIA EMAIL", (int) CommandIDs::mailReport) })
    {
        auto button = std::make_unique<juce::TextButton> (text, text);
        // A click sends the command through the command manager, so the button needs no callback
        // of its own; true lets it take its tooltip from the command.
        button->setCommandToTrigger (&host.getCommandManager(), command, true);
        buttons->addSection (button.release(), true);
    }

    added->adoptSection (exportSection.release());
}
} // namespace

std::unique_ptr<OnePageSectionComponent> create (PanelHost& host)
{
    auto panel = std::make_unique<OnePageSectionComponent>();
    panel->setName ("EXPORT");
    createReportContent (*panel, host);
    return panel;
}

void createReportContent (OnePageSectionComponent& panel, PanelHost& host)
{
    PanelLayout::rebuildPages (panel, [&] {
        createParameterContent (panel, host);
        createReportPage (panel, host);
        createConstantLogContent (panel, host);
    });
}

std::unique_ptr<Section> createSubSection (const juce::String& caption)
{
    auto label = std::make_unique<juce::Label> (caption, caption);
    label->setColour (juce::Label::textColourId, Palette::panelText);
    return PanelLayout::createRow (caption, std::move (label), 15, juce::Justification::top);
}

void createConstantLogContent (OnePageSectionComponent& panel, PanelHost& host)
{
    auto page = std::make_unique<OnePageSectionComponent::Page> ("CONSTANT LOG");
    auto* added = panel.addPage (page);
    if (added == nullptr)
        return;

    auto& logger = host.getConstantLogger();
    auto log = std::make_unique<Section> ("CONSTANT LOG");
    log->setArranger (PanelLayout::arranger (Direction::vertical, toggleHeight));

    // Adds a captioned row and returns the part that takes its controls, set to `height`, or null
    // when none is found; the row then keeps its caption alone.
    const auto addRow = [&log] (const juce::String& caption, int height) {
        auto* row = log->adoptSection (createSubSection (caption).release());
        auto* content = PanelLayout::findContent (*row);
        if (content != nullptr)
            content->setHeight (height);
        return content;
    };

    if (auto* content = addRow ("ENABLE", toggleHeight))
    {
        auto toggle = std::make_unique<juce::ToggleButton>();
        toggle->getToggleStateValue().referTo (juce::Value (new ConstantLoggerStatusValueSource (logger)));
        content->addSection (toggle.release(), true);
    }

    if (auto* content = addRow ("INTERVAL", 42))
    {
        auto slider = std::make_unique<tulmar::BanneretSlider>();
        Styles::Panel::Components::Slider::applyTo (*slider);
        slider->setRange (0.2f, 3.0f);
        // Settles values on tenths of a second: 1.26 becomes 12.6, rounds to 13 and gives 1.3.
        slider->valueFilter = [] (float x) { return (float) juce::roundToInt (x * 10.0f) / 10.0f; };
        slider->valueSuffix = " s";
        slider->addThumb().referTo (juce::Value (new ConstantLoggerIntervalValueSource (logger)));
        content->addSection (slider.release(), true);
    }

    if (auto* content = addRow ("FILE", toggleHeight))
        content->addSection (createFileField (logger).release(), true);

    // Two lines: a reason names the file, whose path may be long.
    constexpr int statusHeight = 2 * toggleHeight;
    if (auto* content = addRow ("STATUS", statusHeight))
        content->addSection (new LogStatusLabel (logger), true)->setHeight (statusHeight);

    added->adoptSection (log.release());
}

} // namespace ReportPanelFactory
