// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the README's pictures of the window against a simulated brick: a file failure box with
// its reason, and the window with a button's tooltip shown. Not a test of its own: run it by hand
// as `app_docs_pictures FOLDER` (on Qt's offscreen platform) to renew docs/.
#include "app_session.h"

#include "support/file_bytes.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using testsupport::writeFileBytes;

namespace {

std::string picturesFolder;
std::string homeFolder;  // the explorer tree's first top entry, with a few files of a pupil's

class DocsPictures : public AppSession {};

TEST_F(DocsPictures, FileFailureBoxWithItsReason) {
    SimulatedBrick& sim = addBrick();
    sim.brick.addDemoFiles();
    connectUsb();
    const std::string path = homeFolder + "/Roboter-Programm-Version-2.rxe";  // 30 characters
    ASSERT_TRUE(selectPcPath(path));
    bool saved = false;
    // Posted work runs again and again until the box is open (its own loop runs posted work): the
    // picture is taken then, and the box answered.
    std::function<void()> pictureOfTheBox = [&] {
        if (!ui::testing::openMessageBox()) {
            ui::post(pictureOfTheBox);
            return;
        }
        saved = ui::testing::saveScreenPicture(picturesFolder + "/file-failure-reason.png");
        ui::testing::answerMessageBox(ui::testing::Answer::Ok);
    };
    ui::post(pictureOfTheBox);
    click(widgets::kDownloadButton);
    EXPECT_TRUE(saved);
}

TEST_F(DocsPictures, WindowWithAButtonsToolTip) {
    SimulatedBrick& sim = addBrick();
    sim.brick.addDemoFiles();
    connectUsb();
    ASSERT_TRUE(selectPcPath(homeFolder + "/Linienfolger.rxe"));
    // Long sensor names, shown whole in their fields.
    ASSERT_TRUE(ui::setDropDownSelection(widgets::sensorTypeList(0), 8));
    ASSERT_TRUE(ui::setDropDownSelection(widgets::sensorTypeList(1), 5));
    ASSERT_TRUE(ui::testing::setTreeItemExpanded(widgets::kBrickFileTree, 0, true));
    ASSERT_TRUE(ui::testing::selectTreeItem(widgets::kBrickFileTree, 1));
    handleQueuedEvents();
    // A button in the window's left half, so that the tooltip fits the offscreen screen beside it.
    ASSERT_TRUE(ui::testing::showToolTip(widgets::kDeleteButton));
    ui::testing::processEvents();
    EXPECT_TRUE(ui::testing::saveScreenPicture(picturesFolder + "/tooltip.png"));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    picturesFolder = argc > 1 ? argv[1] : ".";
    char home[] = "/tmp/quarvel-pictures-XXXXXX";
    if (mkdtemp(home) == nullptr) return 1;
    homeFolder = home;
    writeFileBytes(homeFolder + "/Linienfolger.rxe", testsupport::programBytes(1200));
    writeFileBytes(homeFolder + "/Roboter-Programm-Version-2.rxe", testsupport::programBytes(800));
    writeFileBytes(homeFolder + "/Piepton.rso", testsupport::patternBytes(400));
    setenv("HOME", home, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(homeFolder);
    return result;
}
