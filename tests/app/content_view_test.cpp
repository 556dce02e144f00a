// SPDX-License-Identifier: GPL-3.0-or-later
// The brick content view through the refresh button: the tree's category nodes in their fixed
// order with the names in the brick's order beneath, the module list's rows, and a refresh that
// replaces rather than adds.
#include "app_session.h"

#include "firmware_modules.h"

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

}  // namespace
