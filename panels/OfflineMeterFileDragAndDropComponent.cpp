#include "panels/OfflineMeterFileDragAndDropComponent.h"

#include "engine/base/FailureReport.h"
#include "engine/offline/FileKind.h"

OfflineMeterFileDragAndDropComponent::OfflineMeterFileDragAndDropComponent()
{
    // One listener on the zone and everything in it: a click on an icon is heard like a click on
    // the zone, and each click once.
    addMouseListener (&clickListener, true);
}

OfflineMeterFileDragAndDropComponent::~OfflineMeterFileDragAndDropComponent()
{
    removeMouseListener (&clickListener);
}

void OfflineMeterFileDragAndDropComponent::ClickListener::mouseUp (const juce::MouseEvent&)
{
    Audio::guarded ("the drop zone's click", [this] {
        if (zone.onClick)
            zone.onClick();
    });
}

void OfflineMeterFileDragAndDropComponent::setIdleIcon (std::unique_ptr<juce::Component> icon, const juce::RelativeRectangle& bounds)
{
    idleIcon = { std::move (icon), bounds };
    show (idleIcon, false);
}

void OfflineMeterFileDragAndDropComponent::setDropIcon (std::unique_ptr<juce::Component> icon, const juce::RelativeRectangle& bounds)
{
    dropIcon = { std::move (icon), bounds };
    if (armed)
        show (dropIcon, true);
}

void OfflineMeterFileDragAndDropComponent::show (Icon& icon, bool isDropIcon)
{
    armed = isDropIcon;
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);
    if (icon.component == nullptr)
        return;

    addAndMakeVisible (*icon.component);
    // A rectangle that refers to the zone keeps the icon in place when the zone is resized. The
    // old positioner lost track of the zone while the icon was off it: a new one starts afresh.
    icon.component->setPositioner (nullptr);
    icon.bounds.applyToComponent (*icon.component);
}

juce::File OfflineMeterFileDragAndDropComponent::fileOf (const juce::StringArray& files)
{
    return files.size() > 0 && juce::File::isAbsolutePath (files[0]) ? juce::File (files[0]) : juce::File();
}

bool OfflineMeterFileDragAndDropComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    bool accepted = false;
    Audio::guarded ("the drop zone's file check", [&] {
        accepted = files.size() == 1 && Audio::classifyFile (fileOf (files)) != Audio::FileKind::unsupported;
    });
    show (accepted ? dropIcon : idleIcon, accepted);
    return accepted;
}

void OfflineMeterFileDragAndDropComponent::fileDragExit (const juce::StringArray&)
{
    show (idleIcon, false);
}

void OfflineMeterFileDragAndDropComponent::filesDropped (const juce::StringArray& files, int, int)
{
    show (idleIcon, false);
    Audio::guarded ("opening a dropped file", [&] {
        if (onFileDropped)
            onFileDropped (fileOf (files));
    });
}
