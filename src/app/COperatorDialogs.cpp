/*
 * Puts the program's message boxes, yes/no questions, note prompts and file choosers over the
 * window held in owner_. Each box request first asks SkinnedOwner whether the skin can draw it; if
 * so, RunSkinned builds a skinned box, otherwise a platform box is shown. RunSkinned raises
 * building_ while its box exists, so SkinnedOwner returns null and any box asked for meanwhile
 * takes the platform path. File dialogs always use the platform's, and an empty chosen path
 * becomes "no choice".
 */
#include "app/COperatorDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "app/CSkinMessageBox.h"
#include "widgets/CSkinDialog.h"

namespace {

// Maps the interface's icon onto the platform box's icon; None falls out of the switch to NoIcon.
QMessageBox::Icon ToQt(IMessageBox::Icon icon) {
    switch (icon) {
    case IMessageBox::Icon::Information:
        return QMessageBox::Information;
    case IMessageBox::Icon::Warning:
        return QMessageBox::Warning;
    case IMessageBox::Icon::Error:
        return QMessageBox::Critical;
    case IMessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// An empty path is how the file dialogs report a cancel, so it becomes nullopt.
std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

} // namespace

// Returns null while a skinned box is being built, when the owner is not a CSkinDialog (a null
// owner included, since dynamic_cast of null gives null), or when its skin does not draw boxes.
CSkinManager* COperatorDialogs::SkinnedOwner() const {
    const auto* skinned = dynamic_cast<const CSkinDialog*>(owner_);
    if (building_ || skinned == nullptr || !CSkinMessageBox::InSkin(skinned->Manager())) {
        return nullptr;
    }
    return skinned->Manager();
}

int COperatorDialogs::RunSkinned(CSkinManager* manager, const std::string& text,
                                 const std::string& caption, Icon icon, CSkinMessageBox::Keys keys,
                                 QString* note) {
    // A box asked for while this one is built or shown (a skin image that cannot be loaded,
    // a link event) takes the platform's box rather than recursing into the skin.
    // On the heap: the box is a child of its owner, which would delete it with itself.
    building_ = true;
    // building_ is already set here because constructing the box may load skin images and report
    // errors itself.
    const QPointer<CSkinMessageBox> box = new CSkinMessageBox(manager);
    const int answer =
        box->Run(owner_, QString::fromStdString(text), QString::fromStdString(caption), icon,
                 keys, note);
    // The QPointer turns to null if the box was deleted while it ran, for instance together with
    // its owner, so this delete then does nothing instead of freeing it twice.
    delete box.data();
    building_ = false;
    return answer;
}

void COperatorDialogs::Show(const std::string& text, const std::string& caption, Icon icon) {
    if (CSkinManager* manager = SkinnedOwner()) {
        RunSkinned(manager, text, caption, icon, CSkinMessageBox::Keys::Ok);
        return;
    }
    // Platform path: a modal box with only an OK button.
    QMessageBox box(ToQt(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, owner_);
    box.exec();
}

std::optional<std::string> COperatorDialogs::ChooseOpenFile(const std::string& filter) {
    // No caption or start directory is given, so the platform's defaults apply.
    return Chosen(
        QFileDialog::getOpenFileName(owner_, QString(), QString(), QString::fromStdString(filter)));
}

std::optional<std::string> COperatorDialogs::ChooseSaveFile(const std::string& filter,
                                                            const std::string& suggested) {
    // The dialog adds the suggested name's extension to a name typed without one, and asks
    // before it overwrites a file, the one with the added extension included.
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdString(filter));
    const QString name = QString::fromStdString(suggested);
    // The default suffix comes from the suggested name, e.g. "name.txt" gives "txt"; a name
    // without a dot gives an empty suffix and no default is set.
    const QString suffix = QFileInfo(name).suffix();
    if (!suffix.isEmpty()) {
        dialog.setDefaultSuffix(suffix);
    }
    dialog.selectFile(name);
    // A rejected dialog, or an accepted one with no file, counts as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return Chosen(dialog.selectedFiles().front());
}

bool COperatorDialogs::Ask(const std::string& text, const std::string& caption) {
    if (CSkinManager* manager = SkinnedOwner()) {
        // Only the skinned box's Yes answer counts as agreement; any other answer is false.
        return RunSkinned(manager, text, caption, Icon::None,
                          CSkinMessageBox::Keys::YesNo) ==
               CSkinMessageBox::kYes;
    }
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, owner_);
    // No is the default, so pressing Enter does not agree by accident.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> COperatorDialogs::AskNote(const std::string& text,
                                                     const std::string& caption) {
    // The skinned path also needs the skin to draw a note field; otherwise the platform's text
    // prompt is used.
    if (CSkinManager* manager = SkinnedOwner(); manager && CSkinMessageBox::NoteInSkin(manager)) {
        QString note;
        const bool taken = RunSkinned(manager, text, caption, Icon::None,
                                      CSkinMessageBox::Keys::NoteOkCancel,
                                      &note) == CSkinMessageBox::kOk;
        if (!taken) {
            return std::nullopt;
        }
        // Both paths trim surrounding whitespace, so an accepted blank note gives an empty string,
        // distinct from the nullopt of a cancel.
        return note.trimmed().toStdString();
    }
    bool ok = false;
    const QString note =
        QInputDialog::getText(owner_, QString::fromStdString(caption), QString::fromStdString(text),
                              QLineEdit::Normal, QString(), &ok);
    if (!ok) {
        return std::nullopt;
    }
    return note.trimmed().toStdString();
}
