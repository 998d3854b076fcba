/*
 * Exercises the choice of read-out for one large slot, from the stored state through the popup
 * menu to the view that ends up in the slot. In each test offerAll does the set-up: it registers
 * the choices, names a default and then fills the slot, so a choice to be restored has to be in
 * the state before it runs. The tests then drive the manager by setChoice, by a menu item's action
 * or by mouse and key events, and look at the slot's view and the settings.
 */
#include "ControllerTestSupport.h"

#include "ui/controllers/ComponentViewConfiguratorConfigurationFactory.h"
#include "ui/controllers/ComponentViewFactory.h"
#include "ui/views/LargeNumericView.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Factory = ComponentViewConfiguratorConfigurationFactory;

namespace
{
const juce::String slot = "LargeView_1";
const juce::String path = ComponentViewFactory::pathOf (slot);

/** Offers every configuration in the first large slot, "IL Auto" chosen unless the state says
    otherwise, and fills the slots. */
void offerAll (ComponentViewInSectionPlacementManager& manager, ControllerHost& host)
{
    const auto configurations = Factory::createAll (host);
    for (const auto& configuration : configurations)
        ComponentViewFactory::addChoice (manager, slot, configuration);
    // The default comes after the choices are registered and before the sections are filled. A
    // choice already in the state wins over it, which the second editor in the first test relies
    // on.
    ComponentViewFactory::chooseDefault (manager, slot, configurations.front());
    manager.updateAllSections();
}

std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu)
{
    // The iterator is built without its recursive flag, so only the top level of the menu is
    // listed.
    std::vector<std::pair<int, juce::String>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text);
    return items;
}
} // namespace

TEST (PlacementManager, TheChoicePersistsUnderTheSlotPathAndAnotherEditorRestoresIt)
{
    TestEditor editor;
    // Stored before the views exist, so that a view bound to the momentary loudness shows -18 and
    // can be told from one bound to "IL Auto".
    editor.published().momentaryPPMValue.value.store (-18.0f);
    offerAll (*editor.placement, editor);
    ASSERT_NE (dynamic_cast<LargeNumericView*> (editor.slotView (slot)), nullptr);
    EXPECT_EQ (editor.placement->getChoice (path), "LargeView_1:IL Auto");

    editor.placement->setChoice (path, "LargeView_1:M");
    EXPECT_EQ (editor.settings.getChildWithName (ComponentViewInSectionPlacementManager::stateKey).getProperty (path).toString(),
               "LargeView_1:M");

    // Another editor on the same settings: its own layout, the same choice.
    tulmar::Layout::LayoutRoot otherLayout (nullptr);
    otherLayout.getContentRoot()->addSection (slot);
    // A ValueTree is a handle on shared data, so this manager reads the choice the first one has
    // just written, without a save and reload.
    ComponentViewInSectionPlacementManager other (*otherLayout.getContentRoot(),
                                                  editor.settings.getChildWithName (ComponentViewInSectionPlacementManager::stateKey));
    offerAll (other, editor);
    auto* restored = dynamic_cast<BaseNumericView*> (otherLayout.getContentRoot()->findSection (slot)->getComponent());
    ASSERT_NE (restored, nullptr);
    // The number reaches the view by polling, so the message loop has to run. The fallback 0.0
    // cannot be mistaken for -18.
    EXPECT_TRUE (pumpUntil ([&] { return (double) restored->getValue (BaseNumericView::numberDisplayID, 0.0) == -18.0; }));
}

TEST (PlacementManager, TheMenuListsTheSlotsChoicesAndPickingTheShownOneGivesAFreshView)
{
    TestEditor editor;
    offerAll (*editor.placement, editor);
    const auto menu = editor.placement->createChoicesMenu (path);
    const auto items = itemsOf (menu);
    // Item ids count from 1 in the order of offering, because a popup menu reports 0 when it is
    // dismissed.
    ASSERT_EQ (items.size(), 13u);
    EXPECT_EQ (items.front(), std::make_pair (1, juce::String ("IL Auto")));
    EXPECT_EQ (items.back(), std::make_pair (13, juce::String ("Dia LRA")));
    EXPECT_TRUE (itemsOf (editor.placement->createChoicesMenu ("*/Elsewhere")).empty());

    // A choice naming another slot's factory leaves the slot as it is.
    juce::Component::SafePointer<juce::Component> shown (editor.slotView (slot));
    editor.placement->setChoice (path, "SmallView_1:M");
    EXPECT_EQ (editor.slotView (slot), shown.getComponent());

    // Picking the view shown gives a new one.
    editor.placement->setChoice (path, "LargeView_1:IL Auto");
    // Taken again after setChoice, so the check below holds whether or not that call replaced the
    // view.
    shown = editor.slotView (slot);
    const auto again = editor.placement->createChoicesMenu (path);
    juce::PopupMenu::MenuItemIterator first (again);
    ASSERT_TRUE (first.next());
    // The first item is "IL Auto", the choice already in place. The SafePointer turns null when
    // the old view is deleted; comparing addresses would prove less, as a new view may get the old
    // one's address.
    first.getItem().action();
    EXPECT_EQ (shown.getComponent(), nullptr);
    EXPECT_NE (editor.slotView (slot), nullptr);
}

TEST (PlacementManager, AReadOutReplacedAHundredTimesFromItsOwnMenu)
{
    ScopedLatoLookAndFeel lato;
    TestEditor editor;
    offerAll (*editor.placement, editor);
    ScopedDesktopWindow window (editor);
    MouseDriver mouse (editor);

    for (int round = 0; round < 100; ++round)
    {
        auto* readout = dynamic_cast<LargeNumericView*> (editor.slotView (slot));
        ASSERT_NE (readout, nullptr) << round;
        juce::Component::SafePointer<juce::Component> before (readout);
        // Worked out anew in each round, since the read-out is a new object after every pick.
        const auto name = editor.getLocalArea (readout, readout->getLayout().parameterName).getCentre().roundToInt();

        // A loaded display server may lose a synthetic click: click again if no menu came up.
        auto* modal = juce::ModalComponentManager::getInstance();
        const auto menuOpen = [&] { return modal->getNumModalComponents() > 0; };
        for (int attempt = 0; attempt < 3 && ! menuOpen(); ++attempt)
        {
            mouse.click (name);
            pumpUntil (menuOpen);
        }
        ASSERT_TRUE (menuOpen()) << round;

        // One or two steps down from wherever the pointer left the highlight, then pick: each
        // pick replaces the read-out whose click opened the menu.
        auto* menuWindow = modal->getModalComponent (0);
        // Even rounds press the key once and odd rounds twice.
        for (int i = 0; i <= round % 2; ++i)
            menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        // Both conditions matter: the old read-out must be gone and the slot filled again before
        // the next round looks for a view to click.
        ASSERT_TRUE (pumpUntil ([&] { return before == nullptr && editor.slotView (slot) != nullptr; })) << round;
        EXPECT_TRUE (editor.placement->getChoice (path).startsWith (slot + ":")) << round;
    }
}
