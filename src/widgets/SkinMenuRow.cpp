/*
 * One row of a CSkinMenu, placed in the menu as a QWidgetAction's widget. On every paint it asks
 * the menu for its size, colours, font and icon, and it repaints on hover and focus changes so
 * that its look follows IsSelected. A left click released inside it, or Return, Enter or Space,
 * triggers the menu action that carries its command.
 */
#include "widgets/SkinMenuRow.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/CSkinMenu.h"

SkinMenuRow::SkinMenuRow(CSkinMenu& menu, int command, QString text)
    : menu_(menu), command_(command), text_(std::move(text)) {
    // StrongFocus lets the row take keyboard focus, so its keyPressEvent receives Return, Enter
    // and Space.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

QSize SkinMenuRow::sizeHint() const {
    return menu_.MeasureRow(text_);
}

void SkinMenuRow::paintEvent(QPaintEvent*) {
    const bool selected = IsSelected();
    QPainter painter(this);
    if (selected) {
        // The icon column keeps the normal background; only the part to its right takes the
        // selected colour.
        painter.fillRect(QRect(0, 0, CSkinMenu::kIconColumn, height()), menu_.Background(false));
        painter.fillRect(
            QRect(CSkinMenu::kIconColumn, 0, width() - CSkinMenu::kIconColumn, height()),
            menu_.Background(true));
    } else {
        painter.fillRect(rect(), menu_.Background(false));
    }
    const QPixmap icon = menu_.Icon(command_, devicePixelRatioF());
    if (!icon.isNull()) {
        // The logical height is used so a twin (32 pixels at ratio 2) is centred like a 16-pixel
        // icon; e.g. a row 20 high puts it at y 2.
        const int iconHeight = qRound(icon.deviceIndependentSize().height());
        painter.drawPixmap(CSkinMenu::kIconLeft, (height() - iconHeight) / 2, icon);
    }
    painter.setFont(menu_.RowFont());
    painter.setPen(menu_.TextColour(selected));
    painter.drawText(rect().adjusted(CSkinMenu::kTextLeft, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void SkinMenuRow::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void SkinMenuRow::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void SkinMenuRow::focusInEvent(QFocusEvent*) {
    update();
}

void SkinMenuRow::focusOutEvent(QFocusEvent*) {
    update();
}

void SkinMenuRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row, after dragging off it, chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Choose();
    }
}

void SkinMenuRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Choose();
        return;
    }
    // Arrows and Escape belong to the menu.
    event->ignore();
}

void SkinMenuRow::Choose() {
    for (QAction* action : menu_.actions()) {
        // The command property set in AddItem links the row to its action; if no action matches,
        // nothing happens.
        if (action->property("command").toInt() == command_) {
            action->trigger();
            return;
        }
    }
}
