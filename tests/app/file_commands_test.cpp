// SPDX-License-Identifier: GPL-3.0-or-later
// The four file buttons through the real window: Download from the explorer tree's selection,
// Upload into the selected PC folder, Delete with its question answered Yes and No, Play, and
// the selections with which each command must do nothing and show nothing.
#include "app_session.h"

#include "app/content_view.h"
#include "link/brick_link.h"

#include <fstream>
#include <iterator>
#include "support/file_bytes.h"

using testsupport::patternBytes;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;

namespace ui::testing {

// Placed in the type's own namespace so that argument-dependent lookup finds it when googletest
// compares boxes or std::vector compares its elements; in the unnamed namespace below it would not
// be found there.
bool operator==(const MessageBoxTexts& a, const MessageBoxTexts& b) {
    return a.title == b.title && a.text == b.text && a.buttons == b.buttons;
}

// Gives a failed comparison a readable form; the buttons are compared above but not printed.
void PrintTo(const MessageBoxTexts& box, std::ostream* out) {
    *out << "[" << box.title << " / " << box.text << "]";
}

}  // namespace ui::testing

namespace {

using ui::testing::Answer;
using ui::testing::MessageBoxTexts;

// A plain notice with its single OK button. The delete question has two buttons and is therefore
// built by hand in its test.
MessageBoxTexts box(const std::string& title, const std::string& text) { return {title, text, {"OK"}}; }

// The reason lines of the failures these tests meet (the table of every reason is
// file_failure_boxes_test.cpp).
const std::string kNameNotHeld =
    "Der Name enth\xE4lt ein Zeichen, das der NXT nicht speichern kann. Die Datei umbenennen.";
const std::string kNoBrick = "Kein NXT verbunden. Im Men\xFC \"Verbindung\" einen NXT verbinden.";
const std::string kNoSuchFile =
    "Die Datei ist nicht (mehr) auf dem NXT. Mit \"Aktualisieren\" die Liste neu laden.";
const std::string kPcFileUnwritable =
    "Die Datei kann auf dem PC nicht geschrieben werden. Einen Ordner w\xE4hlen, in den geschrieben werden "
    "darf.";

// Each test starts with a connected brick that holds two sounds and a program, and an empty PC
// folder. The tests press the real buttons, then check the boxes, the brick's files and the PC
// folder.
class FileCommands : public AppSession {
protected:
    // The files are added before connecting so that the tree lists them at once. Their order shows
    // later: the tree puts the newest first, so Töne.rmd stands above song.rso.
    void SetUp() override {
        AppSession::SetUp();
        sim_ = &addBrick();
        sim_->brick.addFile("song.rso", patternBytes(300));
        sim_->brick.addFile("prog.rxe", patternBytes(90));
        sim_->brick.addFile("T\xF6ne.rmd", patternBytes(20));
        connectUsb();
    }
    // Presses a file button and returns the boxes it showed, each answered with `answer`.
    std::vector<MessageBoxTexts> press(ui::WidgetId button, std::vector<Answer> answers = {Answer::Ok}) {
        // There may be more answers than boxes. A delete answered No with {No, Ok} returns just
        // the question, which is how a test proves that no second box came.
        return boxesShownBy([&] { click(button); }, answers);
    }
    // A failing ASSERT leaves this helper but not the test that called it; the path in the message
    // tells which selection went wrong.
    void selectPc(const std::string& path) { ASSERT_TRUE(selectPcPath(path)) << path; }
    void selectBrick(const std::string& name) { ASSERT_TRUE(selectTreeItem(name)) << name; }

    SimulatedBrick* sim_ = nullptr;
};

// The extension in capitals checks that the name arrives on the brick with its case unchanged.
TEST_F(FileCommands, DownloadCopiesThePcFileUnderItsNamePart) {
    const std::vector<uint8_t> content = patternBytes(1000);
    writeFileBytes(pcDir_.file("Prog2.RXE"), content);
    selectPc(pcDir_.file("Prog2.RXE"));
    sim_->brick.addFile("other.rdt", {0x01});  // the brick selection plays no part

    EXPECT_EQ(press(widgets::kDownloadButton), std::vector{box("Erfolgreich", "Download erfolgreich.")});
    const auto onBrick = sim_->brick.file("Prog2.RXE");
    ASSERT_TRUE(onBrick.has_value());
    EXPECT_EQ(onBrick->name, "Prog2.RXE");
    EXPECT_EQ(onBrick->data, content);
    // Not refreshed: the tree still shows the old content, newest first.
    EXPECT_EQ(treeItems(), (std::vector<std::string>{"0 Sounds", "1 T\xF6ne.rmd", "1 song.rso", "0 Programme",
                                                     "1 prog.rxe", "1 NVConfig.sys"}));
}

// An exactly full flash makes a brick report whatever lies in its memory as free flash (FE FE
// FE FE): the status bar shows it as full, never as that number, and a Download fails.
TEST_F(FileCommands, AnExactlyFullFlashIsShownAsFullAndADownloadFails) {
    // One file as large as the whole free flash leaves nothing over, which brings about the odd
    // report.
    ASSERT_TRUE(sim_->brick.addFile("voll.dat", std::vector<uint8_t>(sim_->brick.freeFlashBytes(), 0x55)));
    // Read as a number this is 4278124030 bytes. A size check that believed it would let the small
    // file through, so the Download below has to fail in spite of it.
    ASSERT_EQ(sim_->brick.freeFlashBytes(), 0xFEFEFEFEu);
    // The status bar follows the brick with a delay, so the text is waited for and not read at
    // once.
    ASSERT_TRUE(waitUntil([] { return ui::statusText(statusFields::kFreeFlash) == "Freier Speicher: voll"; }))
        << ui::statusText(statusFields::kFreeFlash);
    writeFileBytes(pcDir_.file("klein.txt"), {1, 2, 3});
    selectPc(pcDir_.file("klein.txt"));
    const std::vector<MessageBoxTexts> boxes = press(widgets::kDownloadButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Fehlgeschlagen");
    // "Download fehlgeschlagen!" is 24 characters long; the reason on the second line is looked
    // for separately.
    EXPECT_EQ(boxes[0].text.substr(0, 24), "Download fehlgeschlagen!");
    EXPECT_NE(boxes[0].text.find("Auf dem NXT ist nicht genug Platz."), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(sim_->brick.file("klein.txt").has_value());
}

// The PC name holds ä as the two UTF-8 bytes C3 A4; on the brick it has to be the single
// Windows-1252 byte E4.
TEST_F(FileCommands, DownloadConvertsTheNameToTheBricksCodePage) {
    writeFileBytes(pcDir_.file("Kl\xC3\xA4nge.rso"), {0x01, 0x02, 0x03});  // "Klänge" in UTF-8
    selectPc(pcDir_.file("Kl\xC3\xA4nge.rso"));
    EXPECT_EQ(press(widgets::kDownloadButton), std::vector{box("Erfolgreich", "Download erfolgreich.")});
    EXPECT_TRUE(sim_->brick.file("Kl\xE4nge.rso").has_value());
}

// The three bytes E6 97 A5 are one Japanese character in UTF-8, for which Windows-1252 has no
// code.
TEST_F(FileCommands, DownloadFailsForANameWithoutAWindows1252Form) {
    writeFileBytes(pcDir_.file("\xE6\x97\xA5.rso"), {0x01});
    selectPc(pcDir_.file("\xE6\x97\xA5.rso"));
    const size_t filesBefore = sim_->brick.files().size();
    EXPECT_EQ(press(widgets::kDownloadButton),
              std::vector{box("Fehlgeschlagen", "Download fehlgeschlagen!\n" + kNameNotHeld)});
    EXPECT_EQ(sim_->brick.files().size(), filesBefore);
    // A lossy conversion would put a question mark in place of the character, so that name is
    // checked as well as the file count.
    EXPECT_FALSE(sim_->brick.file("?.rso").has_value());
}

// The brick would read the name as a pattern; the copy is refused before anything reaches it.
TEST_F(FileCommands, DownloadOfANameHoldingAStarFailsAndChangesNoBrickFile) {
    writeFileBytes(pcDir_.file("a*b.rso"), patternBytes(40));
    selectPc(pcDir_.file("a*b.rso"));
    // A full copy of names and contents, because an equal count alone would not show that a file
    // matching the pattern had been overwritten.
    const std::vector<nxtsim::FileInfo> before = sim_->brick.files();
    EXPECT_EQ(press(widgets::kDownloadButton),
              std::vector{box("Fehlgeschlagen", "Download fehlgeschlagen!\n" + kNameNotHeld)});
    const std::vector<nxtsim::FileInfo> after = sim_->brick.files();
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].data, before[i].data);
    }
}

// An empty brick file: copied to the PC, listed with every other file, and deleted.
TEST_F(FileCommands, AnEmptyBrickFileUploadsListsAndDeletes) {
    // Added to a brick already connected, so the refresh has to come before the selection.
    ASSERT_TRUE(sim_->brick.addFile("leer.rso", {}));
    click(widgets::kRefreshButton);
    selectPc(pcDir_.path());
    selectBrick("leer.rso");
    EXPECT_EQ(press(widgets::kUploadButton), std::vector{box("Erfolgreich", "Upload erfolgreich.")});
    EXPECT_TRUE(readFileBytes(pcDir_.file("leer.rso")).empty());
    click(widgets::kRefreshButton);
    // The empty file was added last and therefore heads the sounds, listed like a file with
    // content.
    EXPECT_EQ(treeItems(), (std::vector<std::string>{"0 Sounds", "1 leer.rso", "1 T\xF6ne.rmd", "1 song.rso",
                                                     "0 Programme", "1 prog.rxe", "1 NVConfig.sys"}));
    selectBrick("leer.rso");
    // The question comes first and the result last, so back() picks the result; the question's
    // text has its own test below.
    EXPECT_EQ(press(widgets::kDeleteButton, {Answer::Yes, Answer::Ok}).back(),
              box("Erfolgreich", "L\xF6schen erfolgreich."));
    EXPECT_FALSE(sim_->brick.file("leer.rso").has_value());
}

// The press without a selection has to come first, since each later step leaves something
// selected. The folder is named like a sound file, so that its extension alone cannot make it pass
// for one.
TEST_F(FileCommands, DownloadDoesNothingForAFolderAnEmptyFileOrNoSelection) {
    writeFileBytes(pcDir_.file("empty.rso"), {});
    std::filesystem::create_directory(pcDir_.file("folder.rso"));
    EXPECT_TRUE(press(widgets::kDownloadButton).empty());  // nothing selected
    selectPc(pcDir_.file("empty.rso"));
    EXPECT_TRUE(press(widgets::kDownloadButton).empty());
    selectPc(pcDir_.file("folder.rso"));
    EXPECT_TRUE(press(widgets::kDownloadButton).empty());
    EXPECT_FALSE(sim_->brick.file("empty.rso").has_value());
    EXPECT_FALSE(sim_->brick.file("folder.rso").has_value());
}

// Unlike an unsuitable selection, which is passed over in silence, a missing brick is reported.
TEST_F(FileCommands, DownloadWithoutABrickShowsTheFailureBox) {
    writeFileBytes(pcDir_.file("a.rso"), {0x01});
    selectPc(pcDir_.file("a.rso"));
    // Dropped behind the window's back: the button is still enabled until the next pass.
    currentBrickHandle.store(0);
    EXPECT_EQ(press(widgets::kDownloadButton),
              std::vector{box("Fehlgeschlagen", "Download fehlgeschlagen!\n" + kNoBrick)});
}

// Two ways to name the target: with b.txt selected the copy lands beside it, with sub selected it
// lands inside. The different paths keep the second check from being met by the first copy.
TEST_F(FileCommands, UploadWritesIntoTheFolderOfTheSelectedFileOrTheSelectedFolder) {
    writeFileBytes(pcDir_.file("b.txt"), {0x55});
    std::filesystem::create_directory(pcDir_.file("sub"));
    const auto expected = sim_->brick.file("song.rso")->data;

    selectBrick("song.rso");
    selectPc(pcDir_.file("b.txt"));
    EXPECT_EQ(press(widgets::kUploadButton), std::vector{box("Erfolgreich", "Upload erfolgreich.")});
    EXPECT_EQ(readFileBytes(pcDir_.file("song.rso")), expected);

    selectBrick("song.rso");
    selectPc(pcDir_.file("sub"));
    EXPECT_EQ(press(widgets::kUploadButton), std::vector{box("Erfolgreich", "Upload erfolgreich.")});
    EXPECT_EQ(readFileBytes(pcDir_.file("sub/song.rso")), expected);
}

// The reverse of the Download's conversion: the brick's single byte F6 becomes C3 B6 in the PC
// name.
TEST_F(FileCommands, UploadGivesAWindows1252NameItsUtf8Form) {
    selectBrick("T\xF6ne.rmd");
    selectPc(pcDir_.path());
    EXPECT_EQ(press(widgets::kUploadButton), std::vector{box("Erfolgreich", "Upload erfolgreich.")});
    EXPECT_EQ(readFileBytes(pcDir_.file("T\xC3\xB6ne.rmd")), sim_->brick.file("T\xF6ne.rmd")->data);
}

TEST_F(FileCommands, UploadOfAFileTheBrickNoLongerHoldsFailsAndLeavesThePcFile) {
    // Has the very name the Upload would write to. Its two bytes must survive, so a failed copy
    // may neither empty nor remove a file already there.
    writeFileBytes(pcDir_.file("song.rso"), {0x09, 0x09});
    selectBrick("song.rso");
    selectPc(pcDir_.file("song.rso"));
    // Deleted behind the view's back, through the program's own link.
    ASSERT_EQ(deleteBrickFile(currentBrickHandle.load(), "song.rso"), 1);
    EXPECT_EQ(press(widgets::kUploadButton),
              std::vector{box("Fehlgeschlagen", "Upload fehlgeschlagen!\n" + kNoSuchFile)});
    EXPECT_EQ(readFileBytes(pcDir_.file("song.rso")), (std::vector<uint8_t>{0x09, 0x09}));
}

TEST_F(FileCommands, UploadOfABrickNameNoPcNameCanHoldShowsTheFailureBox) {
    // A quotation mark, a terminal control sequence starting with the escape byte, and 0x81, a
    // byte to which Windows-1252 assigns no printable character.
    for (const std::string name : {"a\"b.rso", "a\x1B[2J.rso", "a\x81.rso"}) {
        ASSERT_TRUE(sim_->brick.addFile(name, patternBytes(10)));
    }
    // One refresh after all three are added is enough for the tree to list them.
    refreshBrickContent();
    for (const std::string name : {"a\"b.rso", "a\x1B[2J.rso", "a\x81.rso"}) {
        SCOPED_TRACE(name);
        selectBrick(name);
        selectPc(pcDir_.path());
        EXPECT_EQ(press(widgets::kUploadButton),
                  std::vector{box("Fehlgeschlagen", "Upload fehlgeschlagen!\n" + kPcFileUnwritable)});
        // Checked after each name, so a partly written file cannot stay behind unnoticed or spill
        // over into the next round.
        EXPECT_TRUE(std::filesystem::is_empty(pcDir_.path()));
    }
}

// The refusing answers come first because they need the file to be still there; Yes then removes
// it, and a second Yes meets the stale entry in the tree.
TEST_F(FileCommands, DeleteAsksAndRemovesOnlyOnYes) {
    selectBrick("prog.rxe");
    const MessageBoxTexts question = {
        "Wirklich l\xF6schen?", "Soll die Datei 'prog.rxe' gel\xF6scht werden?", {"Ja", "Nein"}};
    // Enter presses the default button, which is "Nein": nothing is deleted by a key pressed on.
    EXPECT_EQ(press(widgets::kDeleteButton, {Answer::Enter, Answer::Ok}), std::vector{question});
    EXPECT_TRUE(sim_->brick.file("prog.rxe").has_value());

    EXPECT_EQ(press(widgets::kDeleteButton, {Answer::No, Answer::Ok}), std::vector{question});
    EXPECT_TRUE(sim_->brick.file("prog.rxe").has_value());

    EXPECT_EQ(press(widgets::kDeleteButton, {Answer::Yes, Answer::Ok}),
              (std::vector{question, box("Erfolgreich", "L\xF6schen erfolgreich.")}));
    EXPECT_FALSE(sim_->brick.file("prog.rxe").has_value());

    // Still listed until the next refresh; deleting it again fails.
    EXPECT_TRUE(ui::testing::windowShowsText("prog.rxe"));
    // Works without the file on the brick because deleting does not refresh the tree, so the
    // question is asked again and the failure comes from the brick.
    selectBrick("prog.rxe");
    EXPECT_EQ(press(widgets::kDeleteButton, {Answer::Yes, Answer::Ok}),
              (std::vector{question, box("Fehlgeschlagen", "L\xF6schen fehlgeschlagen!\n" + kNoSuchFile)}));
}

// All three presses show no box, so what was played can be told from the brick's log alone.
TEST_F(FileCommands, PlaySendsOnlySoundFiles) {
    for (const std::string name : {"song.rso", "T\xF6ne.rmd", "prog.rxe"}) {
        selectBrick(name);
        EXPECT_TRUE(press(widgets::kPlayFileButton).empty()) << name;
    }
    const std::vector<nxtsim::SoundEvent> played = sim_->brick.soundLog();
    // Three presses but two events: the program file was passed over. The ASSERT guards the
    // indexing below.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].fileName, "song.rso");
    EXPECT_FALSE(played[0].loop);
    EXPECT_EQ(played[1].fileName, "T\xF6ne.rmd");
}

// The PC file is selected throughout, so an Upload that does nothing can be put down to the
// brick's side alone.
TEST_F(FileCommands, ACategoryNodeOrNoSelectionMakesBrickCommandsDoNothing) {
    writeFileBytes(pcDir_.file("b.txt"), {0x55});
    selectPc(pcDir_.file("b.txt"));
    for (bool nodeSelected : {false, true}) {
        if (nodeSelected) {
            selectBrick("Sounds");
        } else {
            // Index -1 takes the selection away; the queued events are then handled so that the
            // window knows of it before the first press.
            ui::testing::selectTreeItem(widgets::kBrickFileTree, -1);
            handleQueuedEvents();
        }
        for (ui::WidgetId button :
             {widgets::kUploadButton, widgets::kDeleteButton, widgets::kPlayFileButton}) {
            EXPECT_TRUE(press(button).empty()) << "button " << button << " node " << nodeSelected;
        }
    }
    EXPECT_TRUE(sim_->brick.soundLog().empty());
    EXPECT_EQ(sim_->brick.files().size(), 4u);  // the three and the brick's settings file
    // Counts the entries of the PC folder: b.txt is the single one, so no Upload wrote anything.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pcDir_.path()), {}), 1);
}

// The counterpart of the test above: here the brick file is chosen and the PC target is missing.
TEST_F(FileCommands, UploadWithoutAPcSelectionDoesNothing) {
    selectBrick("song.rso");
    EXPECT_TRUE(press(widgets::kUploadButton).empty());
}

}  // namespace
