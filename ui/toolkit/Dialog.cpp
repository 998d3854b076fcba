/*
 * Builds a message dialog by wrapping an InternalDialog with the message and buttons in a
 * HideableDialogPanel with a titled header. Choosing an option reaches the panel through a
 * callback that asks it to close.
 */
#include "ui/toolkit/Dialog.h"

#include "ui/toolkit/IconButton.h"
#include "ui/toolkit/InternalDialog.h"
#include "ui/toolkit/ProductConstants.h"

namespace Dialog
{

juce::Path createWarningSignPath()
{
    // Our own sign: a triangle with rounded corners, an exclamation bar and dot cut out of it.
    static const char* const pathData =
        "M229 42 Q250 8 271 42 L482 412 Q500 450 458 452 L42 452 Q0 450 18 412 Z "
        "M226 160 L274 160 L262 330 L238 330 Z "
        "M250 362 A26 26 0 1 1 249.9 362 Z";
    auto path = juce::Drawable::parseSVGPath (pathData);
    // Even-odd filling makes the bar and dot, which lie inside the triangle, holes whatever
    // direction their outlines run in.
    path.setUsingNonZeroWinding (false);
    return path;
}

std::unique_ptr<HideableDialogPanel> createUIDialog (const Config& config)
{
    auto header = std::make_unique<HideableDialogPanel::HeaderOption>();
    header->title = config.title;
    header->headerComponent = Styles::createIconButton (createWarningSignPath(), juce::FillType (Palette::dialogText));
    header->showCloseButton = false;

    auto dialog = std::make_unique<InternalDialog> (config.message, config.options);
    // Taken before the move below empties `dialog`; the callback is set once the panel exists.
    auto* dialogRaw = dialog.get();
    auto panel = std::make_unique<HideableDialogPanel> (std::move (header), std::move (dialog));

    // A weak reference, so that a callback arriving after the panel's deletion does nothing.
    const juce::WeakReference<HideableDialogPanel> weakPanel (panel.get());
    dialogRaw->onOptionChosen = [weakPanel] {
        if (auto* p = weakPanel.get())
            p->requestClose();
    };
    return panel;
}

} // namespace Dialog
