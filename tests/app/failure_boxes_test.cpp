// SPDX-License-Identifier: GPL-3.0-or-later
// Every file failure a user can meet, made real against a simulated brick through the window: the
// box keeps its title and first line and says why on a second line, with the remedy.
#include "app_session.h"

#include "link/brick_link.h"
#include "support/file_bytes.h"

#include <filesystem>
#include <functional>

using testsupport::patternBytes;
using testsupport::writeFileBytes;
using ui::testing::Answer;

namespace {

// These texts are in Windows-1252 bytes, as the boxes give them back, so \xF6 is the letter ö. A
// hex escape swallows each hex digit that follows it: in "L\xF6schen" the s ends it, but a c, as
// in "höchstens", would join it, so such a text has to be split into two literals.
const char* const kDownload = "Download fehlgeschlagen!";
const char* const kUpload = "Upload fehlgeschlagen!";
const char* const kDelete = "L\xF6schen fehlgeschlagen!";

// Declared ahead because the two types need each other: a case's prepare takes the fixture by
// reference, and the fixture derives from WithParamInterface of the case.
class FailureBoxes;

// One row of the table below. SetUp reads config, then the test body calls prepare, presses the
// button it returns and compares the boxes with the remaining fields.
struct FailureCase {
    const char* name;
    // Used when the simulated brick is added, before prepare runs, so a fault such as a dropped
    // link has to be set here and not in prepare.
    nxtsim::BrickConfig config;
    // Prepares the brick, the PC and the selections; returns the button to press, or -1 when the
    // machine cannot give this failure.
    std::function<ui::WidgetId(FailureBoxes&)> prepare;
    // The length is also the number of boxes the test expects: a Delete has Yes for its question
    // and Ok for the failure, hence two.
    std::vector<Answer> answers;  // for the boxes the button opens, the failure box last
    const char* firstLine;
    const char* reasonLine;
    bool linkLost = false;  // the lost-connection box follows
};

// googletest finds this by the argument's namespace and prints the case's name instead of the
// object's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The table's lambdas are not members of the fixture, so the using declarations and the public
// section open to them what they need for preparing a case.
class FailureBoxes : public AppSession, public testing::WithParamInterface<FailureCase> {
public:
    using AppSession::click;
    using AppSession::selectPcPath;
    using AppSession::selectTreeItem;
    const TempDir& pcDir() const { return pcDir_; }

    // The base session comes first, then the brick with the row's own config. The sound file is
    // put on it before connecting, so that the tree already lists it when a case selects it.
    void SetUp() override {
        AppSession::SetUp();
        sim_ = &addBrick(GetParam().config);
        ASSERT_TRUE(sim_->brick.addFile("song.rso", patternBytes(300)));
        connectUsb();
    }
    // Makes a PC file of the given size, selects it and hands back the button without pressing it;
    // the test body does that while it collects the boxes. EXPECT is used because ASSERT needs a
    // function returning void.
    ui::WidgetId downloadOf(const std::string& pcName, size_t sizeBytes) {
        EXPECT_TRUE(writeFileBytes(pcDir_.file(pcName), patternBytes(sizeBytes)));
        EXPECT_TRUE(selectPcPath(pcDir_.file(pcName))) << pcName;
        return widgets::kDownloadButton;
    }
    // Selects the brick file and the PC folder, then takes the file off the brick behind the
    // window's back, through the program's own link.
    void selectBrickFileThenDeleteIt() {
        // The selection has to come before the deletion. The direct call does not refresh the
        // tree, so the window still offers a file the brick has lost.
        EXPECT_TRUE(selectTreeItem("song.rso"));
        EXPECT_TRUE(selectPcPath(pcDir_.path()));
        EXPECT_EQ(deleteBrickFile(currentBrickHandle.load(), "song.rso"), 1);
    }

    // Set anew by SetUp for each case and not owned here; public so that a lambda can ask the
    // brick for its free flash or add a file.
    SimulatedBrick* sim_ = nullptr;
};

// Runs once for each row. Preparation stays outside boxesShownBy, so the boxes collected are those
// the button opened.
TEST_P(FailureBoxes, KeepTitleAndFirstLineAndSayWhy) {
    const FailureCase& c = GetParam();
    const ui::WidgetId button = c.prepare(*this);
    if (button < 0) GTEST_SKIP() << "this machine cannot give the failure";
    const std::vector<ui::testing::MessageBoxTexts> boxes = boxesShownBy([&] { click(button); }, c.answers);
    // Has to be an ASSERT: back() on an empty vector is undefined, and the lines below read the
    // last box.
    ASSERT_EQ(boxes.size(), c.answers.size());
    EXPECT_EQ(boxes.back().title, "Fehlgeschlagen");
    EXPECT_EQ(boxes.back().text, std::string(c.firstLine) + "\n" + c.reasonLine);
    EXPECT_EQ(boxes.back().buttons, std::vector<std::string>{"OK"});
    if (c.linkLost) {
        EXPECT_TRUE(connectionLostBox().has_value());
    }
}

nxtsim::BrickConfig plainBrick() { return {}; }

// The row using this sends 4000 bytes, so a link that drops after 1000 written bytes breaks while
// the copy is under way.
nxtsim::BrickConfig unpluggedMidway() {
    nxtsim::BrickConfig config;
    config.dropLinkAfterWrittenBytes = 1000;
    return config;
}

// 86 letters and the four characters of ".rso" make 90. The round brackets matter: in braces, 86
// and 'n' would be taken as a list of two characters.
const std::string kNinetyCharacters(86, 'n');

// The last argument turns each row's name into the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EachReason, FailureBoxes,
    testing::Values(
        FailureCase{
            "DownloadOfANinetyCharacterName",
            plainBrick(),
            [](FailureBoxes& t) -> ui::WidgetId { return t.downloadOf(kNinetyCharacters + ".rso", 10); },
            {Answer::Ok},
            kDownload,
            "Der Name ist zu lang: der NXT nimmt h\xF6"
            "chstens 19 Zeichen. Die Datei k\xFCrzer benennen."},
        FailureCase{
            "DownloadOfANameWithoutAWindows1252Form",
            plainBrick(),
            [](FailureBoxes& t) -> ui::WidgetId { return t.downloadOf("\xE6\x97\xA5.rso", 10); },
            {Answer::Ok},
            kDownload,
            "Der Name enth\xE4lt ein Zeichen, das der NXT nicht speichern kann. Die Datei umbenennen."},
        FailureCase{
            "DownloadOfANameHoldingAStar",
            plainBrick(),
            [](FailureBoxes& t) -> ui::WidgetId { return t.downloadOf("a*b.rso", 10); },
            {Answer::Ok},
            kDownload,
            "Der Name enth\xE4lt ein Zeichen, das der NXT nicht speichern kann. Die Datei umbenennen."},
        FailureCase{"DownloadLargerThanTheFreeFlash",
                    plainBrick(),
                    [](FailureBoxes& t) -> ui::WidgetId {
                        // A sector more than the free flash: the sectors' rounding cannot fit it.
                        return t.downloadOf("big.rdt", t.sim_->brick.freeFlashBytes() + 256);
                    },
                    {Answer::Ok},
                    kDownload,
                    "Auf dem NXT ist nicht genug Platz. Dateien auf dem NXT l\xF6schen und es noch einmal "
                    "versuchen."},
        FailureCase{"DownloadWithTheBrickGone",
                    plainBrick(),
                    [](FailureBoxes& t) -> ui::WidgetId {
                        // The file is selected while the brick is still connected, and the handle
                        // is cleared last, so that the press meets a missing brick with a valid PC
                        // selection.
                        const ui::WidgetId button = t.downloadOf("a.rso", 10);
                        currentBrickHandle.store(0);  // before a pass has shown it
                        return button;
                    },
                    {Answer::Ok},
                    kDownload,
                    "Kein NXT verbunden. Im Men\xFC \"Verbindung\" einen NXT verbinden."},
        FailureCase{"DownloadCutByAnUnpluggedBrick",
                    unpluggedMidway(),
                    [](FailureBoxes& t) -> ui::WidgetId { return t.downloadOf("big.rdt", 4000); },
                    {Answer::Ok},
                    kDownload,
                    "Die Verbindung zum NXT ist abgebrochen. Kabel, Bluetooth und Batterie pr\xFC"
                    "fen und neu verbinden.",
                    true},
        FailureCase{"DownloadOfAPcFileThatCannotBeReadWhole",
                    plainBrick(),
                    [](FailureBoxes& t) -> ui::WidgetId {
                        // sysfs gives a size of a page for attributes that read only a few bytes.
                        const std::string shortFile = "/sys/devices/system/cpu/online";
                        // exists is asked first because file_size throws for a missing path. A
                        // reported size of 4096 against a content like "0-3" passes the check; a
                        // size of 64 or less could be the true length, so the case is skipped.
                        if (!std::filesystem::exists(shortFile) ||
                            std::filesystem::file_size(shortFile) <= 64) {
                            return -1;
                        }
                        EXPECT_TRUE(t.selectPcPath(shortFile));
                        return widgets::kDownloadButton;
                    },
                    {Answer::Ok},
                    kDownload,
                    "Die Datei auf dem PC kann nicht gelesen werden."},
        FailureCase{"UploadOfAFileDeletedMeanwhile",
                    plainBrick(),
                    [](FailureBoxes& t) -> ui::WidgetId {
                        t.selectBrickFileThenDeleteIt();
                        return widgets::kUploadButton;
                    },
                    {Answer::Ok},
                    kUpload,
                    "Die Datei ist nicht (mehr) auf dem NXT. Mit \"Aktualisieren\" die Liste neu laden."},
        FailureCase{"UploadOfANameNoPcFileCanHave",
                    plainBrick(),
                    [](FailureBoxes& t) -> ui::WidgetId {
                        // Added after SetUp has connected, so the tree learns of it only through
                        // the refresh that follows; without that the selection would fail.
                        EXPECT_TRUE(t.sim_->brick.addFile("a\"b.rso", patternBytes(10)));
                        t.click(widgets::kRefreshButton);
                        EXPECT_TRUE(t.selectTreeItem("a\"b.rso"));
                        EXPECT_TRUE(t.selectPcPath(t.pcDir().path()));
                        return widgets::kUploadButton;
                    },
                    {Answer::Ok},
                    kUpload,
                    "Die Datei kann auf dem PC nicht geschrieben werden. Einen Ordner w\xE4hlen, in den "
                    "geschrieben werden darf."},
        FailureCase{"DeleteOfAFileDeletedMeanwhile",
                    plainBrick(),
                    [](FailureBoxes& t) -> ui::WidgetId {
                        // Deleting asks before it tries, so the missing file shows up only after
                        // Yes, in the second box.
                        t.selectBrickFileThenDeleteIt();
                        return widgets::kDeleteButton;
                    },
                    {Answer::Yes, Answer::Ok},
                    kDelete,
                    "Die Datei ist nicht (mehr) auf dem NXT. Mit \"Aktualisieren\" die Liste neu laden."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
