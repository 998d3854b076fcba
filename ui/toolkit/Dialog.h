#pragma once

#include "ui/toolkit/HideableDialogPanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** Message dialogs: a panel with a title, a warning sign, a message and one button per option.
    Show them with `OverlayManager::showDialog` (modal). Message thread.

    @code
        Dialog::Config config { "Warning", "Changing the profile will reset the complete measurement.",
                                { { "OK", [] { switchProfile(); }, false }, { "Cancel", [] { revert(); }, true } } };
        overlayManager.showDialog (Dialog::createUIDialog (config), true, {});
    @endcode */
namespace Dialog
{

/** One button. */
struct SelectOption
{
    std::string text;
    /** May be empty: then the option only closes the dialog. */
    std::function<void()> action;
    /** The Escape key clicks this button. */
    bool triggeredByEscape = false;
};

struct Config
{
    std::string title;
    std::string message;
    /** The buttons from left to right. */
    std::vector<SelectOption> options;
};

/** A panel for `config`: the chosen option's action runs at once, the panel's close event on the
    next turn of the message loop. Only the first option chosen counts. */
std::unique_ptr<HideableDialogPanel> createUIDialog (const Config& config);

/** The warning sign of message dialogs, in a box of about 500 units (holes by even-odd filling). */
juce::Path createWarningSignPath();

} // namespace Dialog
