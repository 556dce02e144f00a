// SPDX-License-Identifier: GPL-3.0-or-later
// Widget events through real input: which user actions raise them (sliders, buttons, check box,
// menus, the close box, drop-down choices, a right click on a tree item), that the program's own
// changes raise none, that spin fields stop at the ends of their range, and popup menus.
#include "ui_fixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace {

using ui::testing::Key;

constexpr ui::WidgetId sliderId = 7;

// One user action on a slider that stands at 100 in a range of 0 to 200. Both expectations count
// from there: PageUp ends at 100 + 40 = 140 with two events.
struct SliderCase {
    std::string name;
    std::function<bool()> act;
    int32_t expectedPosition;
    size_t expectedEvents;
};

// A failing case prints its name, not its bytes.
void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }

// UiFixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class SliderEvents : public UiFixture, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderEvents, EachUserScrollRaisesAnEventAndMovesTheThumb) {
    ASSERT_TRUE(ui::createSlider(sliderId, {10, 10, 290, 30}, 0, 200, 10));
    ASSERT_TRUE(ui::setSliderPosition(sliderId, 100));
    // Empties the queue so that only the action's events are counted below, and shows that
    // creating and positioning the slider raised none.
    ASSERT_TRUE(takeEvents().empty());

    ASSERT_TRUE(GetParam().act());

    const std::vector<ui::Event> events = takeEvents();
    // The drag to 150 in five moves gives 5 + 1 = 6 events, the last one for letting go. The
    // position is read only after the queue has been processed.
    EXPECT_EQ(events.size(), GetParam().expectedEvents);
    for (const ui::Event& event : events) {
        EXPECT_EQ(event, (ui::Event{ui::EventKind::Widget, sliderId}));
    }
    EXPECT_EQ(ui::sliderPosition(sliderId), GetParam().expectedPosition);
}

// A click beside the thumb pages a fifth of the range: 40; the page keys move one tick (10), and
// Home and End do nothing, so that no key sends a motor to full power at once. A key or a click
// beside the thumb reports its step and, when the key or the button comes up, the end of that
// move; a drag of n moves reports n steps and its end.
INSTANTIATE_TEST_SUITE_P(
    UserActions, SliderEvents,
    ::testing::Values(
        SliderCase{"ArrowRight", [] { return ui::testing::pressKey(sliderId, Key::Right); }, 101, 2},
        SliderCase{"ArrowLeft", [] { return ui::testing::pressKey(sliderId, Key::Left); }, 99, 2},
        SliderCase{"PageUp", [] { return ui::testing::pressKey(sliderId, Key::PageUp); }, 110, 2},
        SliderCase{"PageDown", [] { return ui::testing::pressKey(sliderId, Key::PageDown); }, 90, 2},
        SliderCase{"End", [] { return ui::testing::pressKey(sliderId, Key::End); }, 100, 0},
        SliderCase{"Home", [] { return ui::testing::pressKey(sliderId, Key::Home); }, 100, 0},
        SliderCase{"ClickRightOfThumb", [] { return ui::testing::clickSliderBesideThumb(sliderId, true); },
                   140, 2},
        SliderCase{"ClickLeftOfThumb", [] { return ui::testing::clickSliderBesideThumb(sliderId, false); },
                   60, 2},
        SliderCase{"DragFiveSteps", [] { return ui::testing::dragSlider(sliderId, 150, 5); }, 150, 6},
        SliderCase{"DragToTheEnd", [] { return ui::testing::dragSlider(sliderId, 0, 2); }, 0, 3}),
    [](const auto& info) { return info.param.name; });

// `start` is the number before a single arrow click. The cases put it on both ends of 200 to
// 14000, inside the range, and one step below the top.
struct SpinCase {
    std::string name;
    int32_t start;
    bool up;
    int32_t expected;
};

// A failing case prints its name, not its bytes.
void PrintTo(const SpinCase& c, std::ostream* os) { *os << c.name; }

class SpinFieldArrows : public UiFixture, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinFieldArrows, StepByOneAndStopAtTheEnds) {
    ASSERT_TRUE(ui::createSpinField(44, {10, 10, 80, 24}, 200, 14000, GetParam().start));
    ASSERT_TRUE(ui::testing::clickSpinArrow(44, GetParam().up));
    // The events themselves are not checked here; the call lets pending work finish before the
    // number is read.
    takeEvents();
    EXPECT_EQ(ui::spinNumber(44), GetParam().expected);
    // The text must be the bare digits: a group separator, as in "14,000", would fail here.
    EXPECT_EQ(ui::widgetText(44), std::to_string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Ends, SpinFieldArrows,
                         ::testing::Values(SpinCase{"UpAtTop", 14000, true, 14000},
                                           SpinCase{"DownAtBottom", 200, false, 200},
                                           SpinCase{"UpInside", 1000, true, 1001},
                                           SpinCase{"DownInside", 1000, false, 999},
                                           SpinCase{"UpToTop", 13999, true, 14000}),
                         [](const auto& info) { return info.param.name; });

using WidgetEvents = UiFixture;

// Setting a number outside the range succeeds but stores the nearest end: 20000 becomes 14000 and
// 5 becomes 200. Callers therefore cannot tell from the result that their number was changed.
TEST_F(WidgetEvents, SpinFieldKeepsNumbersInsideItsRangeWhenSet) {
    ASSERT_TRUE(ui::createSpinField(44, {10, 10, 80, 24}, 200, 14000, 500));
    EXPECT_TRUE(ui::setSpinNumber(44, 20000));
    EXPECT_EQ(ui::spinNumber(44), 14000);
    EXPECT_TRUE(ui::setSpinNumber(44, 5));
    EXPECT_EQ(ui::spinNumber(44), 200);
    // Without wrapping, an arrow click at 14000 cannot jump round to 200.
    EXPECT_FALSE(ui::testing::widgetInfo(44)->wraps);
}

// Nothing is taken from the queue between creation and the last change, so the single check at the
// end covers both. The new values differ from the starting ones (300 to 1200, checked to
// unchecked), so a real change happens that could have raised an event.
TEST_F(WidgetEvents, ProgramChangesRaiseNoEvents) {
    ASSERT_TRUE(ui::createSlider(7, {10, 10, 290, 30}, 0, 200, 10));
    ASSERT_TRUE(ui::createSpinField(44, {10, 50, 80, 24}, 200, 14000, 300));
    ASSERT_TRUE(ui::createCheckBox(41, {10, 80, 110, 20}, "Aktualisieren", true));
    ASSERT_TRUE(ui::createTextField(14, {10, 110, 100, 20}));
    ASSERT_TRUE(ui::createTree(5, {10, 140, 200, 100}));
    ASSERT_TRUE(ui::appendTreeItem(5, 0, "Sounds") == 0);

    EXPECT_TRUE(ui::setSliderPosition(7, 100));
    EXPECT_TRUE(ui::setSpinNumber(44, 1200));
    EXPECT_TRUE(ui::setCheckBoxState(41, false));
    EXPECT_TRUE(ui::setWidgetText(14, "512"));
    EXPECT_EQ(ui::appendTreeItem(5, 1, "a.rso"), 1);
    EXPECT_TRUE(ui::removeAllItems(5));

    // takeEvents processes the toolkit's queue first, so an event raised with a delay would be
    // found too. The getters after it prove that the changes did take effect.
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(ui::sliderPosition(7), 100);
    EXPECT_EQ(ui::spinNumber(44), 1200);
    EXPECT_EQ(ui::checkBoxState(41), 0);
    EXPECT_EQ(ui::widgetText(14), "512");
}

TEST_F(WidgetEvents, ClicksOnButtonsAndCheckBoxRaiseEventsWithTheirIds) {
    // Four bytes per pixel: 16 * 16 * 4 = 1024 bytes. Only the icon's size is checked, so the
    // content does not matter.
    const uint8_t pixels[16 * 16 * 4] = {};
    const ui::RgbaImage icon{16, 16, pixels};
    ASSERT_TRUE(ui::createImageButton(22, {10, 10, 20, 30}, &icon));
    ASSERT_TRUE(ui::createImageButton(40, {40, 10, 20, 20}, nullptr));
    ASSERT_TRUE(ui::createCheckBox(41, {10, 50, 110, 20}, "Aktualisieren", true));

    // The click order 40, 22, 41 differs from the creation order 22, 40, 41, so the comparison
    // below shows that events follow the clicks.
    ASSERT_TRUE(ui::testing::clickWidget(40));
    ASSERT_TRUE(ui::testing::clickWidget(22));
    ASSERT_TRUE(ui::testing::clickWidget(41));

    EXPECT_EQ(takeEvents(),
              (std::vector<ui::Event>{
                  {ui::EventKind::Widget, 40}, {ui::EventKind::Widget, 22}, {ui::EventKind::Widget, 41}}));
    // The box was created checked, so one click clears it, and the copy for other threads must
    // follow.
    EXPECT_EQ(ui::checkBoxState(41), 0);
    EXPECT_FALSE(ui::checkBoxStateCopy(41));
    EXPECT_EQ(ui::testing::widgetInfo(22)->iconWidth, 16);
    EXPECT_EQ(ui::testing::widgetInfo(22)->iconHeight, 16);
    EXPECT_EQ(ui::testing::widgetInfo(40)->iconWidth, 0);
}

TEST_F(WidgetEvents, MenuItemsRaiseMenuEventsAndTheCloseBoxOnlyAsks) {
    const ui::MenuId file = ui::addMenu("Datei");
    ASSERT_GE(file, 0);
    // 0 is an ordinary item id, so an event with id 0 must not be read as "no item".
    ASSERT_TRUE(ui::addMenuItem(file, 0, "Beenden"));
    ASSERT_TRUE(ui::addMenuItem(file, 12, "Informationen"));
    // An item id can be used only once; the second use is refused and the first item goes on
    // working.
    EXPECT_FALSE(ui::addMenuItem(file, 12, "again"));

    // All three actions are queued before the first is read. The close request stands between two
    // menu events, so it must neither overtake the first nor swallow the second.
    ASSERT_TRUE(ui::testing::triggerMenuItem(12));
    ASSERT_TRUE(ui::testing::requestClose());
    ASSERT_TRUE(ui::testing::triggerMenuItem(0));

    EXPECT_EQ(ui::waitEvent(), (ui::Event{ui::EventKind::Menu, 12}));
    EXPECT_EQ(ui::waitEvent(), (ui::Event{ui::EventKind::CloseRequest, -1}));
    EXPECT_EQ(ui::waitEvent(), (ui::Event{ui::EventKind::Menu, 0}));
    // The window stays until the program closes it.
    ASSERT_TRUE(ui::mainWindowExists());
    EXPECT_TRUE(ui::testing::windowInfo()->visible);
    ui::closeMainWindow();
    EXPECT_FALSE(ui::mainWindowExists());
    // Once the window is gone, waitEvent answers with a close request instead of waiting for input
    // that cannot come, so an event loop can end.
    EXPECT_EQ(ui::waitEvent(), (ui::Event{ui::EventKind::CloseRequest, -1}));
}

// Typing raises one event for each character, so "ab" gives two. The drop-down list is left alone
// and must add none to the exact list expected below.
TEST_F(WidgetEvents, UserEditsOfFieldsListsAndTreesRaiseEvents) {
    ASSERT_TRUE(ui::createTextField(14, {10, 10, 100, 20}));
    ASSERT_TRUE(ui::createDropDownList(18, {10, 40, 120, 20}, {"--------------------"}));
    ASSERT_TRUE(ui::createTree(5, {10, 70, 200, 100}));
    ASSERT_EQ(ui::appendTreeItem(5, 0, "Sounds"), 0);

    ASSERT_TRUE(ui::testing::typeText(14, "ab"));
    ASSERT_TRUE(ui::testing::selectTreeItem(5, 0));

    const std::vector<ui::Event> events = takeEvents();
    EXPECT_EQ(events,
              (std::vector<ui::Event>{
                  {ui::EventKind::Widget, 14}, {ui::EventKind::Widget, 14}, {ui::EventKind::Widget, 5}}));
    EXPECT_EQ(ui::widgetText(14), "ab");
    EXPECT_EQ(ui::widgetText(18), "--------------------");
}

TEST_F(WidgetEvents, ADropDownChoiceIsOneEventAndTheProgramsOwnIsNone) {
    ASSERT_TRUE(ui::createDropDownList(18, {10, 40, 120, 20}, {"----", "Tastsensor", "Farbsensor"}));
    EXPECT_EQ(ui::dropDownSelection(18), 0);
    ASSERT_TRUE(ui::testing::chooseDropDownItem(18, 2));
    EXPECT_EQ(takeEvents(), (std::vector<ui::Event>{{ui::EventKind::Widget, 18}}));
    EXPECT_EQ(ui::dropDownSelection(18), 2);
    EXPECT_EQ(ui::widgetText(18), "Farbsensor");
    // Starts at a value that is neither a selection nor the -1 for failure, so the check below
    // cannot pass by accident.
    int32_t seenElsewhere = -2;
    // The join in the same statement ends the thread before seenElsewhere is read, so the plain
    // int needs no lock.
    std::thread([&seenElsewhere] { seenElsewhere = ui::dropDownSelectionCopy(18); }).join();
    EXPECT_EQ(seenElsewhere, 2);
    ASSERT_TRUE(ui::testing::chooseDropDownItem(18, 2));
    EXPECT_EQ(takeEvents().size(), 1u) << "choosing the selected item again is a choice too";

    EXPECT_TRUE(ui::setDropDownSelection(18, 0));
    // Three entries allow the indices 0 to 2. The refused calls, including the one on id 14, which
    // this test never creates, must leave the selection at 0 and raise no event.
    EXPECT_FALSE(ui::setDropDownSelection(18, 3));
    EXPECT_FALSE(ui::setDropDownSelection(18, -1));
    EXPECT_FALSE(ui::setDropDownSelection(14, 0));
    EXPECT_EQ(ui::dropDownSelection(18), 0);
    EXPECT_EQ(ui::dropDownSelectionCopy(18), 0);
    EXPECT_EQ(ui::dropDownSelectionCopy(19), -1);
    EXPECT_TRUE(takeEvents().empty());
}

// The order of the two events matters: the selection comes first, so a program that answers
// ContextMenu can ask selectedTreeItem which item was meant.
TEST_F(WidgetEvents, ARightClickSelectsTheItemThenAsksForItsMenu) {
    ASSERT_TRUE(ui::createTree(5, {10, 70, 200, 100}));
    ASSERT_EQ(ui::appendTreeItem(5, 0, "Programme"), 0);
    ASSERT_EQ(ui::appendTreeItem(5, 1, "Demo.rxe"), 1);
    ASSERT_TRUE(ui::testing::rightClickTreeItem(5, 1));
    EXPECT_EQ(takeEvents(),
              (std::vector<ui::Event>{{ui::EventKind::Widget, 5}, {ui::EventKind::ContextMenu, 5}}));
    EXPECT_EQ(ui::selectedTreeItem(5), 1);
}

TEST_F(WidgetEvents, APopupMenuGivesTheChosenItemOrNone) {
    const std::vector<std::string> items = {"Starten", "Stoppen"};
    const struct {
        std::string answer;
        // The index of the chosen item in `items`. An empty answer and a text that is not in the
        // menu both give -1.
        int32_t expected;
    } cases[] = {{"Stoppen", 1}, {"Starten", 0}, {"", -1}, {"Anders", -1}};
    for (const auto& c : cases) {
        // The answer has to be set before the menu is shown, because showPopupMenu returns only
        // with the result.
        ui::testing::answerNextPopupMenu(c.answer);
        EXPECT_EQ(ui::showPopupMenu(items), c.expected) << c.answer;
        // Exactly one menu is expected each time round, so taking the record must also empty it;
        // otherwise the second case would find two.
        EXPECT_EQ(ui::testing::takeAnsweredPopupMenus(), std::vector<std::vector<std::string>>{items})
            << c.answer;
    }
    // No answer is prepared for this call: an empty menu gives -1 by itself.
    EXPECT_EQ(ui::showPopupMenu({}), -1);
    // The choice is reported only as the return value, never as a Menu event.
    EXPECT_TRUE(takeEvents().empty());
}

}  // namespace
