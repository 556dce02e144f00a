// SPDX-License-Identifier: GPL-3.0-or-later
// The brick content view through the refresh button: the tree's category nodes in their fixed
// order with the names in the brick's order beneath, the module list's rows, a refresh that
// replaces rather than adds, and one cut off midway that shows no part of a listing.
#include "app_session.h"

#include "app/status_poller.h"
#include "firmware_modules.h"
#include "link/brick_link.h"

namespace {

std::vector<std::string> moduleRows() {
    std::vector<std::string> rows;
    for (int32_t row = 0; row < ui::itemCount(widgets::kModuleList); ++row) {
        rows.push_back(ui::reportRowText(widgets::kModuleList, row));
    }
    return rows;
}

std::vector<std::string> expectedModuleRows() {
    std::vector<std::string> rows;
    const nxtsim::FirmwareModules modules;
    for (const nxtsim::FirmwareModule& module : modules.all()) {
        rows.push_back(module.name + "\n" + std::to_string(static_cast<int32_t>(module.moduleSizeBytes)) +
                       "\n" + std::to_string(static_cast<int32_t>(module.moduleId)));
    }
    return rows;
}

struct ContentCase {
    const char* label;
    std::vector<std::string> brickFiles;  // as added; the brick lists the newest first
    std::vector<std::string> tree;        // "<level> <text>"
};

// A failing case prints its name, not its bytes.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.label; }

class RefreshByCategory : public AppSession, public testing::WithParamInterface<ContentCase> {};

TEST_P(RefreshByCategory, ListsNodesInFixedOrderAndNamesInTheBricksOrder) {
    SimulatedBrick& sim = addBrick();
    for (const std::string& name : GetParam().brickFiles)
        ASSERT_TRUE(sim.brick.addFile(name, {0x2A})) << name;
    connectUsb();

    // Twice: the second refresh replaces the content, it does not add to it.
    for (int round = 0; round < 2; ++round) {
        click(widgets::kRefreshButton);
        EXPECT_EQ(treeItems(), GetParam().tree);
        EXPECT_EQ(moduleRows(), expectedModuleRows());
    }
    for (int32_t i = 0; i < ui::itemCount(widgets::kBrickFileTree); ++i) {
        EXPECT_FALSE(ui::testing::treeItemExpanded(widgets::kBrickFileTree, i));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bricks, RefreshByCategory,
    testing::Values(ContentCase{"EveryKind",
                                {"zeta.rdt", "PROG.RXE", "b.rso", "pic.ric", "readme", "a.rxe", "a.rmd",
                                 "c.rbm", "x.rpg", "boot.sys", "t.rtm", "note.txt"},
                                {"0 Sounds", "1 a.rmd", "1 b.rso", "0 Programme", "1 t.rtm", "1 boot.sys",
                                 "1 x.rpg", "1 a.rxe", "1 NVConfig.sys", "0 Grafiken", "1 c.rbm", "1 pic.ric",
                                 "0 Daten", "1 zeta.rdt", "0 Anderes", "1 note.txt", "1 readme",
                                 "1 PROG.RXE"}},
                    ContentCase{"OnlySounds",
                                {"one.rso", "two.rmd"},
                                {"0 Sounds", "1 two.rmd", "1 one.rso", "0 Programme", "1 NVConfig.sys"}},
                    // A fresh brick is never empty: it holds its settings file.
                    ContentCase{"FreshBrick", {}, {"0 Programme", "1 NVConfig.sys"}}),
    [](const testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.label); });

TEST_F(AppSession, RefreshWithoutABrickLeavesBothWidgetsEmpty) {
    click(widgets::kRefreshButton);
    EXPECT_EQ(ui::itemCount(widgets::kBrickFileTree), 0);
    EXPECT_EQ(ui::itemCount(widgets::kModuleList), 0);
}

TEST_F(AppSession, TheViewKeepsItsContentUntilTheNextRefresh) {
    SimulatedBrick& sim = addBrick();
    sim.brick.addFile("old.rso", {0x01});
    connectUsb();
    sim.brick.addFile("new.rso", {0x02});
    ASSERT_TRUE(waitUntil([] { return ui::statusText(statusFields::kBattery).starts_with("Batterie"); }));
    EXPECT_EQ(treeItems(),
              (std::vector<std::string>{"0 Sounds", "1 old.rso", "0 Programme", "1 NVConfig.sys"}));
    click(widgets::kRefreshButton);
    EXPECT_EQ(treeItems(), (std::vector<std::string>{"0 Sounds", "1 new.rso", "1 old.rso", "0 Programme",
                                                     "1 NVConfig.sys"}));
}

// The link is cut at each telegram of a refresh in turn (the pollers stopped, so that the
// telegrams are the refresh's own). Each part of the view is then the brick's whole listing or
// empty, never the part read before the cut; a part left empty is told in the refresh's failure
// box, and the next pass tells the lost connection.
TEST_F(AppSession, ARefreshCutAtAnyTelegramShowsNoPartOfAListing) {
    SimulatedBrick& sim = addBrick();
    for (const char* name : {"a.rso", "b.rxe", "c.ric", "d.rdt", "e.txt"})
        ASSERT_TRUE(sim.brick.addFile(name, {1}));
    connectUsb();
    stopStatusPollers();
    const std::vector<std::string> wholeTree = treeItems();
    ASSERT_EQ(wholeTree.size(), 11u);
    ASSERT_EQ(moduleRows(), expectedModuleRows());
    const uint32_t before = sim.brick.telegramCount();
    click(widgets::kRefreshButton);
    const uint32_t refreshTelegrams = sim.brick.telegramCount() - before;
    ASSERT_GE(refreshTelegrams, 6u + 11u);  // a FIND FIRST or NEXT a file, and one a module at least

    const std::vector<std::string> failureBox = {
        "Fehlgeschlagen: Aktualisieren fehlgeschlagen!\nDie Verbindung zum NXT ist abgebrochen. Kabel, "
        "Bluetooth und Batterie pr\xFC"
        "fen und neu verbinden."};
    const std::atomic<bool> noStop{false};
    for (uint32_t cut = 0; cut < refreshTelegrams; ++cut) {
        SCOPED_TRACE("link cut at telegram " + std::to_string(cut + 1) + " of the refresh");
        currentBrickHandle.store(connectBrick(kNxtBrickKind, 0));
        ASSERT_GT(currentBrickHandle.load(), 0);
        const std::optional<PassReport> connected = collectPass(noStop);  // enables the refresh button
        ASSERT_TRUE(connected.has_value());
        applyPassReport(*connected);
        sim.server->cutLinkAfter(cut);
        const std::vector<ui::testing::MessageBoxTexts> boxes =
            boxesShownBy([this] { click(widgets::kRefreshButton); });
        const std::vector<std::string> tree = treeItems();
        const std::vector<std::string> modules = moduleRows();
        EXPECT_TRUE(tree.empty() || tree == wholeTree) << testing::PrintToString(tree);
        EXPECT_TRUE(modules.empty() || modules == expectedModuleRows()) << modules.size();
        std::vector<std::string> shown;
        for (const ui::testing::MessageBoxTexts& box : boxes) shown.push_back(box.title + ": " + box.text);
        const bool whole = !tree.empty() && !modules.empty();
        EXPECT_EQ(shown, whole ? std::vector<std::string>{} : failureBox);
        const std::optional<PassReport> pass = collectPass(noStop);
        ASSERT_TRUE(pass.has_value());
        EXPECT_TRUE(pass->lostBrick);
        applyPassReport(*pass);
        EXPECT_TRUE(connectionLostBox().has_value());
    }
}

}  // namespace
