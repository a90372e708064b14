// The program's boxes drawn from the skin: each kind through the real main window and the real
// operator dialogs, its texts exactly as given, centred on and owned by the main window, and
// answered from the keyboard.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/CDlgMain.h"
#include "app/COperatorDialogs.h"
#include "app/CSkinMessageBox.h"
#include "app/RecordingDialogs.h"
#include "link/CConnectionSettings.h"
#include "skin/CSkinManager.h"
#include "widgets/CSkinButton.h"
#include "widgets/CSkinEdit.h"

namespace fs = std::filesystem;

namespace {

// What the open box showed when it was looked at.
struct Seen {
    QString text;
    QString caption;
    QString title;
    IMessageBox::Icon kind = IMessageBox::Icon::None;
    QRect geometry;
    // Where the box lays out its text; its edges are compared with the skin's mark position and
    // with the note field.
    QRect textArea;
    // The box's parent, expected to be the main window.
    QWidget* owner = nullptr;
    // The number of keys shown: 1 for a plain box, 2 for a question or a note.
    int keys = 0;
    // The focused key's id as a decimal string, left empty when none of OK, Yes or No has the
    // focus.
    QString focusedKey;
};

class SkinMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to a per-process temporary folder, and settings_ is read from there before
        // the window is built with it.
        dir_ = fs::temp_directory_path() / ("solvei-boxes-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const QString settingsDir = QString::fromStdString(dir_.string());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
        settings_.ReadRegistry();
        settings_.Load();
        const fs::path shipped(SOLVEI_SHIPPED_SKIN);
        // skinErrors_ collects what the skin manager reports; TearDown expects it to stay empty.
        skin_ = std::make_unique<CSkinManager>(shipped.parent_path().string(), std::string(),
                                               skinErrors_);
        ASSERT_TRUE(skin_->ChangeSkin(shipped.filename().string()));
        window_ = std::make_unique<CDlgMain>(skin_.get(), settings_, dialogs_);
        window_->Create(nullptr, std::nullopt, true);
        window_->move(20, 10); // off the corner, with the box wholly on the small offscreen screen
    }

    void TearDown() override {
        // The window goes before the skin manager it was built with.
        window_.reset();
        skin_.reset();
        fs::remove_all(dir_);
        EXPECT_TRUE(skinErrors_.boxes.empty());
    }

    // The visible message box, if one is open.
    static CSkinMessageBox* OpenBox() {
        // Returns the first visible CSkinMessageBox among the top-level widgets, or null.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<CSkinMessageBox*>(w); box != nullptr && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }

    // Runs show() (which blocks in the box), looks at the box once it is open, then lets
    // answer() answer it; fails when no box opens.
    void WhileOpen(const std::function<void()>& show, Seen& seen, const std::string& shotName,
                   const std::function<void(CSkinMessageBox&)>& answer) {
        // show() blocks in the box's own event loop, so the look is queued on a timer first and
        // runs inside that loop. It polls every 10 ms until a box is visible, records it, and then
        // answers it, which lets show() return. look is declared before it is assigned because it
        // captures itself by reference to queue itself again.
        bool looked = false;
        std::function<void()> look;
        look = [&] {
            CSkinMessageBox* box = OpenBox();
            if (box == nullptr) {
                QTimer::singleShot(10, look);
                return;
            }
            looked = true;
            seen.text = box->Text();
            seen.caption = box->CaptionLine();
            seen.title = box->windowTitle();
            seen.kind = box->Kind();
            seen.geometry = box->geometry();
            seen.textArea = box->TextArea();
            seen.owner = box->parentWidget();
            seen.keys = static_cast<int>(box->KeysShown().size());
            // The key that has the box's focus (the keyboard's target once the window is active).
            for (unsigned id :
                 {CSkinMessageBox::kOkId, CSkinMessageBox::kYesId, CSkinMessageBox::kNoId}) {
                if (box->Key(id) != nullptr && box->focusWidget() == box->Key(id)) {
                    seen.focusedKey = QString::number(id);
                }
            }
            // Screenshots to look at: SOLVEI_SHOT_DIR names a folder for them.
            if (const char* shots = std::getenv("SOLVEI_SHOT_DIR"); shots != nullptr) {
                box->grab().save(
                    QString::fromStdString(std::string(shots) + "/" + shotName + ".png"));
            }
            answer(*box);
        };
        // A 0 ms timer fires once show() has entered the box's event loop.
        QTimer::singleShot(0, look);
        show();
        EXPECT_TRUE(looked) << "no skinned box opened";
        EXPECT_EQ(OpenBox(), nullptr) << "the box is still open";
    }

    // A key to the box's focus widget, as the keyboard delivers it to the active window.
    static void Press(CSkinMessageBox& box, Qt::Key key) {
        QWidget* target = box.focusWidget();
        // When no child has the focus, the key goes to the box itself.
        QTest::keyClick(target != nullptr ? target : &box, key);
    }

    void ExpectCentredOnTheWindow(const Seen& seen) const {
        const QRect main = window_->geometry();
        EXPECT_EQ(seen.owner, window_.get());
        // Each axis allows 1 pixel of difference, for example when the box and the window differ
        // in width by an odd number.
        EXPECT_LE(std::abs(seen.geometry.center().x() - main.center().x()), 1);
        EXPECT_LE(std::abs(seen.geometry.center().y() - main.center().y()), 1);
    }

    fs::path dir_;
    CConnectionSettings settings_;
    RecordingDialogs skinErrors_;
    COperatorDialogs dialogs_;
    std::unique_ptr<CSkinManager> skin_;
    std::unique_ptr<CDlgMain> window_;
};

TEST_F(SkinMessageBoxTest, EveryKindShowsItsTextsExactlyAndEnterOrEscapeClosesIt) {
    struct Case {
        const char* name;
        std::string text;
        std::string caption;
        IMessageBox::Icon icon;
        QString shownCaption;
        Qt::Key key;
        int textLeft; // the skin's mark at 20, the text beside it at 70, or at 20 without one
    };
    // Return, Enter and Escape each close a one-key box. An empty caption is shown as "Solvei" in
    // both the caption line and the window title.
    const std::vector<Case> cases{
        {"incorrect-password", "Incorrect Password", "", IMessageBox::Icon::None, "Solvei",
         Qt::Key_Return, 20},
        {"no-response", "No Response from Processor \nPlease check cables and connection settings.",
         "", IMessageBox::Icon::None, "Solvei", Qt::Key_Escape, 20},
        {"config-error", "Incorect Index", "Config Error", IMessageBox::Icon::Error, "Config Error",
         Qt::Key_Enter, 70},
        {"warning", "The processor did not keep the preset", "", IMessageBox::Icon::Warning,
         "Solvei", Qt::Key_Return, 70},
        {"information", "A Norvo remote application is already running", "Solvei",
         IMessageBox::Icon::Information, "Solvei", Qt::Key_Escape, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        WhileOpen([&] { dialogs_.Show(c.text, c.caption, c.icon); }, seen, c.name,
                  [&](CSkinMessageBox& box) { Press(box, c.key); });
        EXPECT_EQ(seen.text, QString::fromStdString(c.text));
        EXPECT_EQ(seen.caption, c.shownCaption);
        EXPECT_EQ(seen.title, c.shownCaption);
        EXPECT_EQ(seen.kind, c.icon);
        EXPECT_EQ(seen.textArea.left(), c.textLeft);
        // The right edge is 441 for every kind, with or without the mark.
        EXPECT_EQ(seen.textArea.right(), 70 + 372 - 1) << "the text keeps its right edge";
        EXPECT_EQ(seen.keys, 1);
        // In a box with one key, the keyboard's target is OK.
        EXPECT_EQ(seen.focusedKey, QString::number(CSkinMessageBox::kOkId));
        ExpectCentredOnTheWindow(seen);
    }
}

TEST_F(SkinMessageBoxTest, AQuestionAnswersNoByDefaultAndYesOnlyWhenChosen) {
    const std::string text = "The file \"/tmp/x.pst\" holds 120 bytes, the processor's presets "
                             "hold 96. Send it anyway?";
    struct Case {
        const char* name;
        std::function<void(CSkinMessageBox&)> answer;
        bool yes;
    };
    // Focus starts on No, so Return and Escape answer no. Left moves the focus to Yes, after which
    // Return answers yes, while Y and N answer directly.
    const std::vector<Case> cases{
        {"question", [](CSkinMessageBox& box) { Press(box, Qt::Key_Return); }, false},
        {"question-escape", [](CSkinMessageBox& box) { Press(box, Qt::Key_Escape); }, false},
        {"question-y", [](CSkinMessageBox& box) { Press(box, Qt::Key_Y); }, true},
        {"question-n", [](CSkinMessageBox& box) { Press(box, Qt::Key_N); }, false},
        {"question-left-enter",
         [](CSkinMessageBox& box) {
             Press(box, Qt::Key_Left);
             Press(box, Qt::Key_Return);
         },
         true},
        {"question-click-yes",
         [](CSkinMessageBox& box) {
             CSkinButton* yes = box.Key(CSkinMessageBox::kYesId);
             ASSERT_NE(yes, nullptr);
             QTest::mouseClick(yes, Qt::LeftButton, {}, yes->rect().center());
         },
         true},
        {"question-click-no",
         [](CSkinMessageBox& box) {
             CSkinButton* no = box.Key(CSkinMessageBox::kNoId);
             ASSERT_NE(no, nullptr);
             QTest::mouseClick(no, Qt::LeftButton, {}, no->rect().center());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        std::optional<bool> answer;
        // ASSERT inside the answer lambdas only leaves that lambda, so a missing key shows up here
        // as a box still open or as a missing or wrong answer.
        WhileOpen([&] { answer = dialogs_.Ask(text, "Load Preset"); }, seen, c.name, c.answer);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.yes);
        EXPECT_EQ(seen.text, QString::fromStdString(text));
        EXPECT_EQ(seen.caption, "Load Preset");
        EXPECT_EQ(seen.keys, 2);
        EXPECT_EQ(seen.focusedKey, QString::number(CSkinMessageBox::kNoId));
        ExpectCentredOnTheWindow(seen);
    }
}

// The note a snapshot is taken with is asked in a skinned box too: typing goes to its field at
// once, Enter or OK takes the line (trimmed; an empty one is a note too), Escape or Cancel
// takes no snapshot.
TEST_F(SkinMessageBoxTest, ANoteBoxTakesTheLineTypedOrNothingWhenCancelled) {
    const std::string text = "A note for the snapshot (may stay empty):";
    // Builds an answer that checks the field has the focus, types the line into it, and then runs
    // then; the field is checked before any typing.
    auto typed = [](const char* line, std::function<void(CSkinMessageBox&)> then) {
        return [line, then](CSkinMessageBox& box) {
            ASSERT_NE(box.NoteField(), nullptr);
            ASSERT_EQ(box.focusWidget(), box.NoteField()) << "typing goes to the field";
            QTest::keyClicks(box.NoteField(), line);
            then(box);
        };
    };
    auto click = [](unsigned id) {
        return [id](CSkinMessageBox& box) {
            CSkinButton* key = box.Key(id);
            ASSERT_NE(key, nullptr);
            QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
        };
    };
    struct Case {
        const char* name;
        std::function<void(CSkinMessageBox&)> answer;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases{
        {"note-enter", typed("  before the night shift ", [](auto& b) { Press(b, Qt::Key_Return); }),
         "before the night shift"},
        {"note-ok", typed("new limiter", click(CSkinMessageBox::kOkId)), "new limiter"},
        {"note-empty", typed("", [](auto& b) { Press(b, Qt::Key_Return); }), ""},
        {"note-escape", typed("typed, then changed my mind", [](auto& b) { Press(b, Qt::Key_Escape); }),
         std::nullopt},
        {"note-cancel", typed("no", click(CSkinMessageBox::kCancelId)), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        QRect field;
        // Starting from "not asked" means a missing assignment still fails against every expected
        // value, including nullopt.
        std::optional<std::string> note = "not asked";
        WhileOpen([&] { note = dialogs_.AskNote(text, "Take a snapshot"); }, seen, c.name,
                  [&](CSkinMessageBox& box) {
                      // The field's geometry is taken while the box is open, or an empty QRect
                      // when there is no field.
                      field = box.NoteField() != nullptr ? box.NoteField()->geometry() : QRect();
                      c.answer(box);
                  });
        EXPECT_EQ(note, c.note);
        EXPECT_EQ(seen.text, QString::fromStdString(text));
        EXPECT_EQ(seen.caption, "Take a snapshot");
        EXPECT_EQ(seen.keys, 2);
        // The field sits below the text and shares its left and right edges.
        EXPECT_LT(seen.textArea.bottom(), field.top()) << "the text ends above the field";
        EXPECT_EQ(field.left(), seen.textArea.left()) << "the field starts where the text does";
        EXPECT_EQ(field.right(), seen.textArea.right());
        ExpectCentredOnTheWindow(seen);
    }
}

TEST_F(SkinMessageBoxTest, ASkinWithoutBoxesKeepsThePlatformBox) {
    // The check that decides: the shipped skin has its boxes, an empty manager has none.
    EXPECT_TRUE(CSkinMessageBox::InSkin(skin_.get()));
    RecordingDialogs none;
    // This manager is pointed at the test folder and never loads a skin, so it has no boxes to
    // offer.
    CSkinManager empty(dir_.string(), std::string(), none);
    EXPECT_FALSE(CSkinMessageBox::InSkin(&empty));
}

} // namespace
