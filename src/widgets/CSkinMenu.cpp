/*
 * A skinned popup menu. Create attaches it to its skin section, and ApplySkin reads colours and
 * font. AddIcon and AddItem fill two lists: icons_ by position, and rows as QWidgetActions, each
 * with a SkinMenuRow that asks the menu for size, colours, font and icon when it paints. A row
 * finds its icon by using its command number as an index into icons_, so icons must be added once
 * per command, in command order.
 */
#include "widgets/CSkinMenu.h"

#include <algorithm>

#include <QBitmap>
#include <QFontMetrics>
#include <QWidgetAction>

#include "skin/SkinDrawing.h"
#include "widgets/SkinFont.h"
#include "widgets/SkinMenuRow.h"

CSkinMenu::CSkinMenu(CSkinManager* manager, std::string section, QWidget* parent)
    : QMenu(parent), CSkinClient(std::move(section), manager) {}

void CSkinMenu::Create() {
    Attach(this);
    ApplySkin();
}

void CSkinMenu::ApplySkin() {
    // Index 0 holds the normal colour and 1 the selected one, as Background and TextColour read
    // them.
    background_[0] = ColorFromSkin(GetLong("bkcolor_normal"));
    background_[1] = ColorFromSkin(GetLong("bkcolor_selected"));
    text_[0] = ColorFromSkin(GetLong("textcolor_normal"));
    text_[1] = ColorFromSkin(GetLong("textcolor_selected"));
    font_ = SkinFont(*this);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background_[0]);
    setPalette(colours);
    // Rows ask the menu for their size and colours; updateGeometry makes Qt re-read each row's
    // sizeHint with the new font and update repaints it, and then adjustSize refits the menu.
    for (QAction* action : actions()) {
        if (auto* item = qobject_cast<QWidgetAction*>(action)) {
            if (QWidget* row = item->defaultWidget()) {
                row->updateGeometry();
                row->update();
            }
        }
    }
    adjustSize();
}

void CSkinMenu::AddIcon(const QImage& image, int32_t maskColour, const QImage* twin) {
    // A missing image still takes its command's place: that row draws without an icon.
    if (image.isNull()) {
        // The empty slot keeps later icons at their command's index.
        icons_.emplace_back();
        return;
    }
    IconPair icon{MaskedIcon(image, kIconSize, maskColour), {}};
    // A twin is kept only at exactly double size, e.g. a 20x20 image with a 40x40 twin; it is cut
    // at 32 pixels with a ratio of 2, so it paints at 16 logical pixels like the normal icon.
    if (twin != nullptr && !twin->isNull() && twin->size() == image.size() * 2) {
        icon.twin = MaskedIcon(*twin, 2 * kIconSize, maskColour);
        icon.twin.setDevicePixelRatio(2.0);
    }
    icons_.push_back(std::move(icon));
}

QPixmap CSkinMenu::MaskedIcon(const QImage& image, int size, int32_t maskColour) {
    // The conversion to RGB32 drops any alpha, so only the mask colour makes pixels transparent;
    // an image of another size is scaled to a size-by-size square without keeping its aspect
    // ratio.
    QImage icon = image.convertToFormat(QImage::Format_RGB32);
    if (icon.size() != QSize(size, size)) {
        icon = icon.scaled(size, size);
    }
    QPixmap pixmap = QPixmap::fromImage(icon);
    pixmap.setMask(QBitmap::fromImage(
        icon.createMaskFromColor(ColorFromSkin(maskColour).rgb(), Qt::MaskInColor)));
    return pixmap;
}

QAction* CSkinMenu::AddItem(int command, const QString& text) {
    auto* action = new QWidgetAction(this);
    action->setText(text);
    // SkinMenuRow::Choose finds this action again through the command property.
    action->setProperty("command", command);
    action->setDefaultWidget(new SkinMenuRow(*this, command, text));
    connect(action, &QAction::triggered, this, [this, command] {
        // The menu is closed before the signal goes out.
        close();
        emit commandChosen(command);
    });
    addAction(action);
    return action;
}

QSize CSkinMenu::MeasureRow(const QString& text) const {
    const QSize extent = QFontMetrics(font_).size(Qt::TextSingleLine, text);
    // Example: text of 60x13 gives 60+20+2 by max(13,16)+4, that is 82x20.
    return {extent.width() + kTextLeft + 2, std::max(extent.height(), kIconSize) + 4};
}

QColor CSkinMenu::Background(bool selected) const {
    return background_[selected ? 1 : 0];
}

QColor CSkinMenu::TextColour(bool selected) const {
    return text_[selected ? 1 : 0];
}

QPixmap CSkinMenu::Icon(int command, double ratio) const {
    // A negative command or one with no icon added gives a null pixmap, and the row draws no icon.
    if (command < 0 || static_cast<size_t>(command) >= icons_.size()) {
        return {};
    }
    const IconPair& icon = icons_[static_cast<size_t>(command)];
    return ratio >= 1.5 && !icon.twin.isNull() ? icon.twin : icon.normal;
}
