#include "app/CSkinMessageBox.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPainter>

#include "skin/CSkin.h"
#include "skin/CSkinManager.h"
#include "skin/SkinDrawing.h"
#include "widgets/CSkinButton.h"
#include "widgets/CSkinEdit.h"
#include "widgets/CSkinStatic.h"

namespace {

const char* IconKey(IMessageBox::Icon icon, bool question) {
    if (question) {
        return "icon_question";
    }
    switch (icon) {
    case IMessageBox::Icon::Information:
        return "icon_information";
    case IMessageBox::Icon::Warning:
        return "icon_warning";
    case IMessageBox::Icon::Error:
        return "icon_error";
    case IMessageBox::Icon::None:
        break;
    }
    return nullptr;
}

} // namespace

CSkinMessageBox::CSkinMessageBox(CSkinManager* manager) : CSkinDialog("MsgBox", manager) {}

CSkinMessageBox::~CSkinMessageBox() {
    note_.reset();
    ok_.reset();
    yes_.reset();
    no_.reset();
}

bool CSkinMessageBox::InSkin(CSkinManager* manager) {
    CSkin* skin = manager != nullptr ? manager->Current() : nullptr;
    if (skin == nullptr) {
        return false;
    }
    return !skin->GetString("MsgBox", "statics").empty() &&
           skin->GetLong("MsgBoxOk", "width") > 0 && skin->GetLong("MsgBoxYes", "width") > 0 &&
           skin->GetLong("MsgBoxNo", "width") > 0;
}

bool CSkinMessageBox::NoteInSkin(CSkinManager* manager) {
    if (!InSkin(manager)) {
        return false;
    }
    CSkin* skin = manager->Current();
    return skin->GetLong("MsgBoxNote", "width") > 0 &&
           skin->GetLong("MsgBoxNoteOk", "width") > 0 &&
           skin->GetLong("MsgBoxNoteCancel", "width") > 0;
}

int CSkinMessageBox::Run(QWidget* owner, const QString& text, const QString& caption,
                         IMessageBox::Icon icon, Keys keys, QString* note) {
    icon_ = icon;
    noteOut_ = note;
    question_ = keys == Keys::YesNo;
    // An empty caption shows the skin's own name for the program's boxes.
    CSkin* skin = Manager()->Current();
    caption_ = caption.isEmpty() && skin != nullptr
                   ? QString::fromStdString(skin->GetString("MsgBox", "caption"))
                   : caption;
    text_ = text;
    keys_ = keys;
    // Nothing of the box is touched after the loop: its owner may have taken it down.
    const int closed = question_ ? kNo : keys == Keys::NoteOkCancel ? kCancel : kOk;
    const int result = DoModal(owner, true);
    return result != 0 ? result : closed;
}

void CSkinMessageBox::ApplySkin() {
    CSkinDialog::ApplySkin();
    setWindowTitle(caption_);
    const auto statics = Statics();
    if (statics.size() >= 2) {
        statics[0]->SetCaption(caption_);
        statics[1]->SetCaption(text_);
        // A box without a mark gives the mark's room to the text: it starts where the mark
        // would stand instead of beside an empty place.
        const int markLeft = GetLong("icon_left");
        const QRect text = statics[1]->geometry();
        if (MarkKey() == nullptr && markLeft < text.left()) {
            statics[1]->setGeometry(
                QRect(QPoint(markLeft, text.top()), text.bottomRight()));
        }
    }
    MakeKeys();
    if (keys_ == Keys::NoteOkCancel) {
        if (!note_) {
            note_ = std::make_unique<CSkinEdit>("MsgBoxNote", Manager());
            // Enter in the field reaches the box (the field passes it on) and answers OK.
            note_->Create(this, kNoteId);
            note_->setTextMargins(4, 0, 4, 0);
        }
        // The text ends above the field, and the field starts where the text does (which
        // takes the mark's room in a box without one) and keeps its right edge.
        if (statics.size() >= 2) {
            const QRect text = statics[1]->geometry();
            const QRect field = note_->geometry();
            statics[1]->setGeometry(text.left(), text.top(), text.width(),
                                    std::max(0, field.top() - 4 - text.top()));
            note_->setGeometry(QRect(QPoint(text.left(), field.top()), field.bottomRight()));
        }
    }
}

const char* CSkinMessageBox::MarkKey() {
    const char* key = IconKey(icon_, question_);
    return key != nullptr && GetImage(key) != nullptr ? key : nullptr;
}

void CSkinMessageBox::MakeKeys() {
    auto make = [this](std::unique_ptr<CSkinButton>& key, const char* section, unsigned id,
                       int answer) {
        if (!key) {
            key = std::make_unique<CSkinButton>(section, Manager());
            key->Create(this, id);
            connect(key.get(), &CSkinButton::clicked, this, [this, answer] { Answer(answer); });
        }
    };
    if (keys_ == Keys::Ok) {
        make(ok_, "MsgBoxOk", kOkId, kOk);
    } else if (keys_ == Keys::NoteOkCancel) {
        make(ok_, "MsgBoxNoteOk", kOkId, kOk);
        make(no_, "MsgBoxNoteCancel", kCancelId, kCancel);
    } else {
        make(yes_, "MsgBoxYes", kYesId, kYes);
        make(no_, "MsgBoxNo", kNoId, kNo);
    }
}

void CSkinMessageBox::Answer(int answer) {
    if (answer == kOk && note_ && noteOut_ != nullptr) {
        *noteOut_ = note_->text();
    }
    EndModal(answer);
}

CSkinButton* CSkinMessageBox::Key(unsigned id) const {
    switch (id) {
    case kOkId:
        return ok_.get();
    case kCancelId:
        return keys_ == Keys::NoteOkCancel ? no_.get() : nullptr;
    case kYesId:
        return yes_.get();
    case kNoId:
        return keys_ == Keys::NoteOkCancel ? nullptr : no_.get();
    default:
        return nullptr;
    }
}

std::vector<CSkinButton*> CSkinMessageBox::KeysShown() const {
    std::vector<CSkinButton*> keys;
    for (CSkinButton* key : {ok_.get(), yes_.get(), no_.get()}) {
        if (key != nullptr && key->isVisible()) {
            keys.push_back(key);
        }
    }
    return keys;
}

QString CSkinMessageBox::Text() const {
    const auto statics = Statics();
    return statics.size() >= 2 ? statics[1]->Caption() : QString();
}

QRect CSkinMessageBox::TextArea() const {
    const auto statics = Statics();
    return statics.size() >= 2 ? statics[1]->geometry() : QRect();
}

QString CSkinMessageBox::CaptionLine() const {
    const auto statics = Statics();
    return statics.empty() ? QString() : statics[0]->Caption();
}

void CSkinMessageBox::showEvent(QShowEvent* event) {
    CSkinDialog::showEvent(event);
    // The box takes the keyboard at once; Enter presses the default key (No for a question,
    // so that nothing happens on air by a stray Enter).
    activateWindow();
    raise();
    if (note_) {
        note_->setFocus(Qt::OtherFocusReason);
    } else if (CSkinButton* key = question_ ? no_.get() : ok_.get()) {
        key->setFocus(Qt::OtherFocusReason);
    }
}

void CSkinMessageBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        Answer(question_ ? kNo : note_ ? kCancel : kOk);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Reaches the box itself only when no key has the focus: the key that had it last
        // answers, else the default one.
        if (auto* focused = qobject_cast<CSkinButton*>(focusWidget())) {
            focused->Press();
        } else {
            Answer(question_ ? kNo : kOk);
        }
        return;
    }
    // Y and N answer a question at once, as the keys' first letters do in the system's own
    // question boxes.
    if (question_ && (key == Qt::Key_Y || key == Qt::Key_N) &&
        event->modifiers() == Qt::NoModifier) {
        Answer(key == Qt::Key_Y ? kYes : kNo);
        return;
    }
    if (question_ && (key == Qt::Key_Left || key == Qt::Key_Right) && yes_ && no_) {
        (yes_->hasFocus() ? no_ : yes_)->setFocus(Qt::TabFocusReason);
        return;
    }
    CSkinDialog::keyPressEvent(event);
}

void CSkinMessageBox::paintEvent(QPaintEvent* event) {
    CSkinDialog::paintEvent(event);
    const char* key = MarkKey();
    if (key == nullptr) {
        return;
    }
    // A twin keeps its ratio of 2, so it paints at the mark's own size.
    const QImage* twin = devicePixelRatioF() >= 1.5 ? GetTwin(key) : nullptr;
    const QImage* mark = twin != nullptr ? twin : GetImage(key);
    QPainter painter(this);
    painter.drawImage(QPoint(GetLong("icon_left"), GetLong("icon_top")),
                      CutOutMaskColour(*mark, GetLong("bkcolormask")));
}
