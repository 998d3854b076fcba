#pragma once

#include "panels/PanelHost.h"
#include "ui/toolkit/OnePageSectionComponent.h"

#include <memory>

/** Builds the "EXPORT" panel: the page "PARAMETER" with one check box per column of the constant
    log, the page "REPORT" with the buttons that save or mail the report, and the page "CONSTANT
    LOG" with the log's switch, interval and file. Every control is bound straight to the
    processor's constant logger, so the panel holds no settings and may be rebuilt at any time.
    The CONSTANT LOG page also shows, in its row "STATUS", whether the log is being written: "OK",
    or while writing fails the logger's reason in the warning colour.
    Message thread; `host` must outlive the panel. */
namespace ReportPanelFactory
{

/** A new panel named "EXPORT" with its content. */
std::unique_ptr<OnePageSectionComponent> create (PanelHost& host);

/** Replaces every page of `panel` with freshly built ones, keeping the view position. */
void createReportContent (OnePageSectionComponent& panel, PanelHost& host);

/** A labelled row: `caption` in a 100 x 15 label at the top left, the controls in its "Content". */
std::unique_ptr<tulmar::Layout::Section> createSubSection (const juce::String& caption);

/** The "CONSTANT LOG" page; left out when the panel already has a page of that title. */
void createConstantLogContent (OnePageSectionComponent& panel, PanelHost& host);

/** Height of a check box row, and the space between rows and columns of check boxes. */
inline constexpr int toggleHeight = 17;

/** How often the STATUS row reads the logger's write status, in milliseconds. */
inline constexpr int statusPollIntervalMs = 200;

} // namespace ReportPanelFactory
