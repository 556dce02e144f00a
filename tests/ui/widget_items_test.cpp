// SPDX-License-Identifier: GPL-3.0-or-later
// Items and texts: the tree's two levels and append-order indices, the report list's rows, the
// explorer tree (its top entries, its selected path in UTF-8 with folders ending with "/", hidden
// entries, long names shown whole, changes on disk), Windows-1252 captions reaching Qt as the
// right characters, and calls on the wrong kind of widget.
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

using WidgetItems = UiFixture;

// Each append answers with the new item's index, or -1 when the item is refused. Refused items use
// up no index: after the orphan fails, "Sounds" still gets 0, and the seven calls leave five items
// numbered 0 to 4 across both levels.
TEST_F(WidgetItems, TreeItemsKeepAppendOrderLevelsAndSelection) {
    ASSERT_TRUE(ui::createTree(5, {10, 10, 200, 170}));
    EXPECT_EQ(ui::appendTreeItem(5, 1, "orphan.rso"), -1);  // no level-0 item to hang it under
    EXPECT_EQ(ui::appendTreeItem(5, 0, "Sounds"), 0);
    EXPECT_EQ(ui::appendTreeItem(5, 1, "a.rso"), 1);
    EXPECT_EQ(ui::appendTreeItem(5, 1, "b.rmd"), 2);
    EXPECT_EQ(ui::appendTreeItem(5, 0, "Programme"), 3);
    EXPECT_EQ(ui::appendTreeItem(5, 1, "prog.rxe"), 4);
    // Only levels 0 and 1 exist, so level 2 is refused even though a level-1 item stands right
    // before it.
    EXPECT_EQ(ui::appendTreeItem(5, 2, "deep"), -1);

    EXPECT_EQ(ui::itemCount(5), 5);
    const int32_t expectedLevels[] = {0, 1, 1, 0, 1};
    for (int32_t index = 0; index < 5; ++index) {
        EXPECT_EQ(ui::treeItemLevel(5, index), expectedLevels[index]) << index;
    }
    // Index 5 equals the item count, so it is the first one past the end and gives -1.
    EXPECT_EQ(ui::treeItemLevel(5, 5), -1);
    EXPECT_EQ(ui::treeItemText(5, 4), "prog.rxe");
    // Appending children leaves their parent folded; "Sounds" has two by now.
    EXPECT_FALSE(ui::testing::treeItemExpanded(5, 0));
    EXPECT_EQ(ui::testing::widgetInfo(5)->items,
              (std::vector<std::string>{"Sounds", "a.rso", "b.rmd", "Programme", "prog.rxe"}));

    // With nothing selected the index is -1 and the widget's text is empty; once an item is
    // selected, the text is that item's caption, whichever level it stands on.
    EXPECT_EQ(ui::selectedTreeItem(5), -1);
    EXPECT_EQ(ui::widgetText(5), "");
    ASSERT_TRUE(ui::testing::selectTreeItem(5, 2));
    EXPECT_EQ(ui::selectedTreeItem(5), 2);
    EXPECT_EQ(ui::widgetText(5), "b.rmd");
    ASSERT_TRUE(ui::testing::selectTreeItem(5, 3));
    EXPECT_EQ(ui::widgetText(5), "Programme");

    // Item 3 is still selected here, so the removal has to clear the selection along with the
    // items.
    ASSERT_TRUE(ui::removeAllItems(5));
    EXPECT_EQ(ui::itemCount(5), 0);
    EXPECT_EQ(ui::selectedTreeItem(5), -1);
    EXPECT_EQ(ui::widgetText(5), "");
    // Numbering starts again after a removal.
    EXPECT_EQ(ui::appendTreeItem(5, 0, "Daten"), 0);
}

// A row is one string with a newline between columns. Reading it back gives exactly three columns,
// hence two newlines: "Loader.mod" comes back as "Loader.mod\n\n", and the fourth part of
// "a\nb\nc\nextra" is dropped.
TEST_F(WidgetItems, ReportRowsSplitTheirColumnTextsAtNewlines) {
    ASSERT_TRUE(ui::createReportList(6, {10, 10, 170, 140}, {{"Module", 70}, {"Size", 35}, {"ID", 40}}));
    EXPECT_EQ(ui::appendReportRow(6, "NXT.mod\n1024\n-5"), 0);
    EXPECT_EQ(ui::appendReportRow(6, "Loader.mod"), 1);
    EXPECT_EQ(ui::appendReportRow(6, "a\nb\nc\nextra"), 2);
    // An empty text still makes a row with three empty columns. It reads back as "\n\n", which
    // tells it apart from row 4, which does not exist and gives "".
    EXPECT_EQ(ui::appendReportRow(6, ""), 3);

    EXPECT_EQ(ui::itemCount(6), 4);
    EXPECT_EQ(ui::reportRowText(6, 0), "NXT.mod\n1024\n-5");
    EXPECT_EQ(ui::reportRowText(6, 1), "Loader.mod\n\n");
    EXPECT_EQ(ui::reportRowText(6, 2), "a\nb\nc");
    EXPECT_EQ(ui::reportRowText(6, 3), "\n\n");
    EXPECT_EQ(ui::reportRowText(6, 4), "");

    ASSERT_TRUE(ui::removeAllItems(6));
    EXPECT_EQ(ui::itemCount(6), 0);
}

// A temporary folder standing in for the home folder, with a file, a sub-folder, a file whose
// UTF-8 name Windows-1252 could also spell, hidden entries, and deep down three long names that
// differ only in their last characters. Removed at the end, and $HOME put back.
class ExplorerTree : public UiFixture {
protected:
    // The order matters: the folder is filled first, then HOME is pointed at it, and only then is
    // the tree created, so that the tree finds this folder as home with its entries already there.
    void SetUp() override {
        UiFixture::SetUp();
        fs::create_directories(root_ / "sub" / "deeper");
        fs::create_directory(root_ / ".config");
        std::ofstream(root_ / "prog.rxe") << "x";
        // The bytes C3 B6 are "ö" in UTF-8; Windows-1252 would spell the same letter as the single
        // byte F6.
        std::ofstream(root_ / "T\xC3\xB6ne.rso") << "x";
        std::ofstream(root_ / ".hidden") << "x";
        // The names have 19, 20 and 21 characters and share their first 19, so names cut short
        // could no longer be told apart.
        for (const char* name : {"abcdefghijklmnopqrs", "abcdefghijklmnopqrst", "abcdefghijklmnopqrstu"}) {
            // The temporary stream closes at the end of the statement, so the file is complete on
            // disk before the next step.
            std::ofstream(root_ / "sub" / "deeper" / name) << "x";
        }
        home_.emplace("HOME", root_.string());
        ASSERT_TRUE(ui::createExplorerTree(4, {10, 10, 200, 170}));
    }
    // Returns the first tree view among the application's widgets, or null if there is none. This
    // is enough as long as a test has a single tree view, because the widget's id plays no part in
    // the search.
    static QTreeView* view() {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* tree = qobject_cast<QTreeView*>(widget)) {
                return tree;
            }
        }
        return nullptr;
    }
    // Members are destroyed in reverse order, so the declarations must stay in this order: root_
    // is built from dir_, and home_ puts HOME back before dir_ goes away.
    testsupport::TempDir dir_;
    const fs::path root_{dir_.path()};
    std::optional<testsupport::ScopedEnv> home_;
};

TEST_F(ExplorerTree, StartsWithTheHomeFolderOpenAboveTheRoot) {
    const auto info = ui::testing::widgetInfo(4);
    ASSERT_TRUE(info.has_value());
    // Only the first two top entries are fixed; the machine running the test may add others after
    // them.
    ASSERT_GE(info->explorerTopPaths.size(), 2u);
    EXPECT_EQ(info->explorerTopPaths[0], root_.string());
    EXPECT_EQ(info->explorerTopPaths[1], "/");
    // The home folder alone is open; "/" is listed but stays closed.
    EXPECT_EQ(info->explorerOpenTops, std::vector<std::string>{root_.string()});
    EXPECT_EQ(ui::widgetText(4), "");
    EXPECT_TRUE(takeEvents().empty());  // opening it was not the user's doing
}

// A folder's path gets a slash at its end and a file's does not. The root already is a slash and
// must not become "//", while "/tmp" reads "/tmp/".
TEST_F(ExplorerTree, TextIsTheSelectedPathWithFoldersEndingInASlash) {
    const struct {
        std::string select;
        std::string expected;
    } cases[] = {
        {(root_ / "prog.rxe").string(), (root_ / "prog.rxe").string()},
        {(root_ / "sub").string(), (root_ / "sub").string() + "/"},
        {root_.string(), root_.string() + "/"},
        // The path is the system's own bytes, not Windows-1252.
        {(root_ / "T\xC3\xB6ne.rso").string(), (root_ / "T\xC3\xB6ne.rso").string()},
        // Hidden entries are listed too.
        {(root_ / ".hidden").string(), (root_ / ".hidden").string()},
        {(root_ / ".config").string(), (root_ / ".config").string() + "/"},
        {"/", "/"},
        {"/tmp", "/tmp/"},
    };
    // All cases run on the same tree without a reset, so each selection replaces the one before.
    // The eight cases must leave exactly eight events.
    for (const auto& c : cases) {
        ASSERT_TRUE(ui::testing::selectExplorerPath(4, c.select)) << c.select;
        EXPECT_EQ(ui::widgetText(4), c.expected);
    }
    // Each selection was the user's.
    EXPECT_EQ(takeEvents().size(), std::size(cases));
    // A path that is not on disk cannot be selected, and the helper reports this with false.
    EXPECT_FALSE(ui::testing::selectExplorerPath(4, (root_ / "missing").string()));
}

TEST_F(ExplorerTree, LongNamesDeepDownAreShownWholeWithTheirPathAsTooltip) {
    QTreeView* tree = view();
    ASSERT_NE(tree, nullptr);
    for (const char* name : {"abcdefghijklmnopqrs", "abcdefghijklmnopqrst", "abcdefghijklmnopqrstu"}) {
        const fs::path path = root_ / "sub" / "deeper" / name;
        ASSERT_TRUE(ui::testing::selectExplorerPath(4, path.string()));
        // Lets the view finish its pending layout and scrolling before its geometry is measured.
        ui::testing::processEvents();
        const QModelIndex index = tree->currentIndex();
        // The name is compared with the data the model hands out, while the width check below
        // covers what the view has room to draw.
        EXPECT_EQ(index.data().toString().toStdString(), name);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString().toStdString(), path.string());
        // The item has all the room its name needs; the view scrolls sideways to show it.
        EXPECT_GE(tree->visualRect(index).width(), tree->sizeHintForIndex(index).width()) << name;
    }
    // A maximum above zero means that the contents are wider than the visible part, so there is
    // something to scroll to.
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ExplorerTree, FollowsFilesComingAndGoingAndKeepsTheSelection) {
    ASSERT_TRUE(ui::testing::selectExplorerPath(4, (root_ / "sub").string()));
    // Drops the event of the selection just made, so that the check for no events at the end sees
    // only what the disk changes cause.
    takeEvents();
    QAbstractItemModel* model = view()->model();
    // Row 0 at the top level is the home folder, the first of the top entries.
    const QModelIndex home = model->index(0, 0);
    // Looks through the rows directly below home as the model holds them at that moment, so it can
    // be asked again after every change.
    auto shown = [&](const char* name) {
        for (int row = 0; row < model->rowCount(home); ++row) {
            if (model->index(row, 0, home).data().toString() == QString::fromUtf8(name)) {
                return true;
            }
        }
        return false;
    };
    // Both conditions of the wait below must be false at the start, or the wait could succeed
    // without any change being noticed.
    ASSERT_TRUE(shown("prog.rxe"));
    ASSERT_FALSE(shown("later.txt"));

    std::ofstream(root_ / "later.txt") << "x";
    fs::remove(root_ / "prog.rxe");
    // News of changes on disk arrives through the event loop, so events have to run while waiting.
    // Both changes must show at the same time for the wait to end early.
    EXPECT_TRUE(
        ui::testing::processEventsUntil([&] { return shown("later.txt") && !shown("prog.rxe"); }, 10000));
    EXPECT_EQ(ui::widgetText(4), (root_ / "sub").string() + "/");
    EXPECT_TRUE(takeEvents().empty());
}

// In Windows-1252 F6 is "ö" and 80 is the euro sign. Qt must hold them as those characters, in
// UTF-8 C3 B6 and E2 82 AC, while widgetText gives back the original single bytes.
TEST_F(WidgetItems, Windows1252CaptionsReachQtAsTheirCharacters) {
    ASSERT_TRUE(ui::createLabel(37, {10, 10, 60, 20}, "T\xF6ne \x80"));
    QLabel* label = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        // The search relies only on the plain letter "T", so a wrongly converted caption is still
        // found and then fails in the comparison, where the difference shows.
        if (auto* candidate = qobject_cast<QLabel*>(widget); candidate && candidate->text().startsWith("T")) {
            label = candidate;
        }
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8("T\xC3\xB6ne \xE2\x82\xAC"));
    EXPECT_EQ(ui::widgetText(37), "T\xF6ne \x80");
    // The text searched for is in Windows-1252 too, and a part of a caption is enough to match.
    EXPECT_TRUE(ui::testing::windowShowsText("\xF6ne"));
    EXPECT_FALSE(ui::testing::windowShowsText("Webseite"));
}

// Failure shows in the return type: -1 for numbers, false for yes-or-no calls and an empty string
// for texts. Id 10 exists but is a label, and id 99 was never created.
TEST_F(WidgetItems, CallsOnUnknownIdsOrTheWrongKindFail) {
    ASSERT_TRUE(ui::createLabel(10, {10, 10, 50, 20}, "Sensor 1"));
    // An id can be used once; the second call is refused and the first label keeps its caption.
    EXPECT_FALSE(ui::createLabel(10, {10, 40, 50, 20}, "twice"));
    EXPECT_EQ(ui::widgetText(10), "Sensor 1");

    EXPECT_EQ(ui::sliderPosition(10), -1);
    EXPECT_FALSE(ui::setSliderPosition(10, 5));
    EXPECT_EQ(ui::spinNumber(10), -1);
    EXPECT_EQ(ui::checkBoxState(10), -1);
    EXPECT_FALSE(ui::checkBoxStateCopy(10));
    EXPECT_EQ(ui::appendTreeItem(10, 0, "x"), -1);
    EXPECT_EQ(ui::appendReportRow(10, "x"), -1);
    EXPECT_FALSE(ui::removeAllItems(10));
    EXPECT_EQ(ui::itemCount(10), -1);
    EXPECT_EQ(ui::selectedTreeItem(99), -1);
    EXPECT_EQ(ui::widgetText(99), "");
    EXPECT_FALSE(ui::setWidgetText(99, "x"));
    // This fixture has made no status bar, so even field 0 is refused.
    EXPECT_FALSE(ui::setStatusText(0, "no status bar yet"));
    EXPECT_EQ(ui::addSubmenu(7, "no such menu"), -1);
}

}  // namespace
