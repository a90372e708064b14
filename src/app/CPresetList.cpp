/*
 * Shows the presets as a two-column skinned tree list, with a label in the first column and an
 * editable name in the second, and draws every row itself in skin colours. Rows are filled by
 * InsertPreset and SetPresetName, and SetMarkers chooses which presets get tags and the current
 * colour. Renaming goes through a separate editor widget placed over the name cell: StartRename
 * opens it and EndRename closes it, storing the name in upper-case Latin-1. Right-clicks open one
 * of two skinned menus, and user actions leave the list as presetSelected, presetCommand and
 * presetNameEdited signals. ItemHeight, the row delegate and updateGeometries together keep every
 * row the same height and show only whole rows.
 */
#include "app/CPresetList.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/CPresetNameEdit.h"
#include "app/PresetCommand.h"
#include "app/PresetFile.h"
#include "skin/SkinDrawing.h"
#include "widgets/CSkinMenu.h"

namespace {
// Upper case in Latin-1, the names' character set: letters without an upper-case form in it
// (sharp s, y with diaeresis) stay as they are.
std::string UpperLatin1(const QString& text) {
    // Letters are shifted down by 0x20: 'a' (0x61) becomes 'A' (0x41), and 0xE9 becomes 0xC9. 0xF7
    // is skipped because in Latin-1 it is the division sign, not a letter.
    std::string bytes = text.toLatin1().toStdString();
    for (char& c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
            c = static_cast<char>(byte - 0x20);
        }
    }
    return bytes;
}

// Every row is one item height tall, whatever its texts.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    // The list becomes the delegate's parent, which frees it; the const_cast is needed because a
    // QObject parent must be non-const.
    explicit RowHeightDelegate(const CPresetList& list)
        : QStyledItemDelegate(const_cast<CPresetList*>(&list)), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), list_.ItemHeight()};
    }

private:
    const CPresetList& list_;
};

// The short menu's rows are Load and Save to file; they run the commands of those names.
constexpr int kShortMenuCommands[] = {static_cast<int>(PresetCommand::Load),
                                      static_cast<int>(PresetCommand::SaveToFile)};
} // namespace

CPresetList::CPresetList(CSkinManager* manager, std::string section)
    : CSkinList(std::move(section), manager), editor_(std::make_unique<CPresetNameEdit>(manager)) {
    // Editing never starts through the view's own triggers; renaming uses editor_ instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list erases only where no item is; the items paint the rest.
    viewport()->setAutoFillBackground(false);
    // Below the last whole row, outside the viewport, the list's own background shows.
    setAutoFillBackground(true);
    // Scrolling by whole items goes together with updateGeometries so that the top row is never
    // cut either.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setItemDelegate(new RowHeightDelegate(*this));
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CPresetList::OnSelectionChanged);
    connect(editor_.get(), &CPresetNameEdit::editEnded, this, &CPresetList::EndRename);
}

CPresetList::~CPresetList() = default;

void CPresetList::Create(QWidget* parent, unsigned controlId) {
    CSkinList::Create(parent, controlId);
    editor_->Create(viewport(), 0);
    editor_->hide();
}

void CPresetList::ApplySkin() {
    CSkinList::ApplySkin();
    // Colours are read again on each reskin, and the menus are rebuilt so their icons follow the
    // new skin.
    background_ = ColorFromSkin(GetLong("bkcolor"));
    text_ = ColorFromSkin(GetLong("textcolor"));
    currentText_ = ColorFromSkin(GetLong("current_text_color"));
    selectedText_ = ColorFromSkin(GetLong("selected_text_color"));
    selection_ = ColorFromSkin(GetLong("selection_color"));
    BuildMenus();
    doItemsLayout();
    PlaceEditor();
    viewport()->update();
}

void CPresetList::BuildMenus() {
    const int32_t mask = GetLong("icon_colormask");
    // A missing skin image gives an empty icon rather than a null one.
    auto icon = [this](const char* key) {
        const QImage* image = GetImage(key);
        return image != nullptr ? *image : QImage();
    };
    auto add = [this, &icon, mask](CSkinMenu& menu, const char* key) {
        menu.AddIcon(icon(key), mask, GetTwin(key));
    };
    // Each call replaces the previous menus, and the unique_ptr frees the old ones. Icons are
    // added in the same order as the rows.
    fullMenu_ = std::make_unique<CSkinMenu>(Manager());
    fullMenu_->Create();
    for (const char* key :
         {"icon_load", "icon_save", "icon_rename", "icon_loadfile", "icon_savefile"}) {
        add(*fullMenu_, key);
    }
    const char* const fullRows[] = {"Load", "Save", "Rename", "Load from file", "Save to file"};
    // The full menu's row numbers 0 to 4 are passed on directly as command numbers, so the labels
    // must stay in command order.
    for (int command = 0; command < 5; ++command) {
        fullMenu_->AddItem(command, fullRows[command]);
    }
    connect(fullMenu_.get(), &CSkinMenu::commandChosen, this, &CPresetList::OnMenuCommand);

    shortMenu_ = std::make_unique<CSkinMenu>(Manager());
    shortMenu_->Create();
    add(*shortMenu_, "icon_load");
    add(*shortMenu_, "icon_savefile");
    shortMenu_->AddItem(0, "Load");
    shortMenu_->AddItem(1, "Save to file");
    connect(shortMenu_.get(), &CSkinMenu::commandChosen, this,
            [this](int row) { OnMenuCommand(kShortMenuCommands[row == 0 ? 0 : 1]); });
}

void CPresetList::SetMarkers(int tr, int dp, int def, int current, int change) {
    tr_ = tr;
    dp_ = dp;
    def_ = def;
    current_ = current;
    change_ = change;
    viewport()->update();
}

void CPresetList::RemoveAllPresets() {
    EndRename(false);
    clear();
    // Resetting lastSelected_ makes the next selection emit presetSelected again, even for the
    // same row number.
    lastSelected_ = -1;
}

bool CPresetList::HasPreset(int preset) const {
    return Item(preset) != nullptr;
}

void CPresetList::InsertPreset(int preset) {
    // Appends rows until the index exists: with 3 rows, InsertPreset(5) adds rows 3, 4 and 5, each
    // labelled by its own number with an empty name. A negative index adds nothing.
    while (preset >= 0 && topLevelItemCount() <= preset) {
        const int number = topLevelItemCount();
        addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdString(PresetFile::Label(number)), QString()}));
    }
}

void CPresetList::SetPresetName(int preset, const std::string& name) {
    if (QTreeWidgetItem* item = Item(preset)) {
        // Names are stored as Latin-1 bytes, the same encoding PresetName reads back.
        item->setText(1, QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
}

std::string CPresetList::PresetName(int preset) const {
    const QTreeWidgetItem* item = Item(preset);
    return item != nullptr ? item->text(1).toLatin1().toStdString() : std::string();
}

int CPresetList::SelectedPreset() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.front());
}

void CPresetList::ClearSelectionMark(int preset) {
    if (QTreeWidgetItem* item = Item(preset)) {
        item->setSelected(false);
    }
}

void CPresetList::StartRename(int preset) {
    QTreeWidgetItem* item = Item(preset);
    if (item == nullptr) {
        return;
    }
    // Any rename already open is dropped without being accepted before the new one starts.
    EndRename(false);
    setFocus();
    scrollToItem(item);
    edited_ = preset;
    editor_->setText(item->text(1));
    PlaceEditor();
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
    viewport()->update();
}

void CPresetList::EndRename(bool accept) {
    if (edited_ < 0) {
        return;
    }
    const int preset = edited_;
    // edited_ is cleared before the editor is hidden, so any nested call made meanwhile stops at
    // the guard above.
    edited_ = -1;
    const QString text = editor_->text();
    editor_->hide();
    viewport()->update();
    // A cancelled or empty edit leaves the stored name unchanged.
    if (!accept || text.isEmpty()) {
        return;
    }
    const std::string name = UpperLatin1(text);
    SetPresetName(preset, name);
    ClearSelectionMark(preset);
    emit presetNameEdited(preset);
}

QString CPresetList::ShownName(int preset) const {
    const QTreeWidgetItem* item = Item(preset);
    QString text = item != nullptr ? item->text(1) : QString();
    // A preset can carry several tags, added in the order TR, DP, DEF.
    if (preset == tr_) {
        text += " (TR)";
    }
    if (preset == dp_) {
        text += " (DP)";
    }
    if (preset == def_) {
        text += " (DEF)";
    }
    return text;
}

int CPresetList::ItemHeight() const {
    const QFontMetrics metrics(font());
    const int h = metrics.height() + std::max(metrics.leading(), 0);
    // Line height plus a quarter: a font height of 16 with no leading gives 16 + 4 = 20.
    return h + h / 4;
}

void CPresetList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const int preset = index.row();
    const QTreeWidgetItem* item = Item(preset);
    if (item == nullptr) {
        return;
    }
    int itemWidth = 0;
    for (int column = 0; column < columnCount(); ++column) {
        itemWidth += columnWidth(column);
    }
    // The row spans all columns from the first section's position, so horizontal scrolling moves
    // it too.
    const QRect itemRect(header()->sectionViewportPosition(0), option.rect.top(), itemWidth,
                         option.rect.height());
    const bool selected = item->isSelected();
    const QColor back = selected ? selection_ : background_;
    // Selection colour wins over the current-preset colour, which wins over the normal text
    // colour.
    const QColor text = selected ? selectedText_ : (preset == current_ ? currentText_ : text_);

    painter->save();
    const bool editing = preset == edited_ && editor_->isVisible();
    if (editing) {
        // While the name is being edited, the editor's area is clipped out and the name column is
        // not drawn, so the painting does not show through or over the editor.
        painter->setClipRegion(QRegion(itemRect).subtracted(QRegion(editor_->geometry())));
    }
    painter->fillRect(itemRect, back);
    painter->setPen(text);
    painter->setFont(font());
    // The one-pixel inset matches the left edge that NameRect uses for the editor.
    int x = itemRect.left() + 1;
    for (int column = 0; column < columnCount(); ++column) {
        const int width = columnWidth(column);
        if (!(column == 1 && editing)) {
            const QString shown = column == 1 ? ShownName(preset) : item->text(column);
            painter->drawText(QRect(x, itemRect.top(), width, itemRect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
        x += width;
    }
    painter->restore();
}

void CPresetList::paintEvent(QPaintEvent* event) {
    {
        QRegion bare(viewport()->rect());
        int itemWidth = 0;
        for (int column = 0; column < columnCount(); ++column) {
            itemWidth += columnWidth(column);
        }
        const int left = header()->sectionViewportPosition(0);
        for (int i = 0; i < topLevelItemCount(); ++i) {
            const QRect row = visualItemRect(topLevelItem(i));
            if (row.isValid()) {
                bare -= QRect(left, row.top(), itemWidth, row.height());
            }
        }
        QPainter painter(viewport());
        // Only the viewport area outside every visible row is filled, because viewport auto-fill
        // is off.
        for (const QRect& rect : bare) {
            painter.fillRect(rect, background_);
        }
    }
    CSkinList::paintEvent(event);
}

void CPresetList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        CSkinList::mousePressEvent(event);
        return;
    }
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    // A right-click on empty space does nothing and does not reach the base class.
    if (item == nullptr) {
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
    setFocus(Qt::MouseFocusReason);
    const int preset = indexOfTopLevelItem(item);
    // Presets numbered below kUserPresetCount get the full menu; the others get only Load and Save
    // to file.
    CSkinMenu* menu = preset < kUserPresetCount ? fullMenu_.get() : shortMenu_.get();
    menu->popup(event->globalPosition().toPoint());
}

void CPresetList::scrollContentsBy(int dx, int dy) {
    CSkinList::scrollContentsBy(dx, dy);
    PlaceEditor();
}

void CPresetList::resizeEvent(QResizeEvent* event) {
    CSkinList::resizeEvent(event);
    PlaceEditor();
}

void CPresetList::updateGeometries() {
    CSkinList::updateGeometries();
    // Whole rows only: the height left under the last whole row is kept out of the viewport,
    // so the bottom row is never cut, wherever the list is scrolled.
    const int row = ItemHeight();
    QMargins margins = viewportMargins();
    const int height = contentsRect().height() - margins.top();
    // The remainder is moved into the bottom margin: a height of 105 with rows of 20 gives a
    // margin of 5, leaving a viewport of 100, exactly five rows.
    const int rest = row > 0 && height > row ? height % row : 0;
    if (margins.bottom() != rest) {
        margins.setBottom(rest);
        setViewportMargins(margins);
    }
}

void CPresetList::OnMenuCommand(int command) {
    // The command applies to the selected row, which the right-click has just selected.
    emit presetCommand(SelectedPreset(), command);
}

void CPresetList::OnSelectionChanged() {
    const int preset = SelectedPreset();
    // Repeated signals for the same row, and moments with nothing selected, emit nothing.
    if (preset >= 0 && preset != lastSelected_) {
        lastSelected_ = preset;
        emit presetSelected(preset);
    }
}

void CPresetList::PlaceEditor() {
    // Called after scrolls, resizes and reskins so that an open editor follows its cell.
    if (edited_ >= 0) {
        editor_->setGeometry(NameRect(edited_));
    }
}

QRect CPresetList::NameRect(int preset) const {
    const QTreeWidgetItem* item = Item(preset);
    if (item == nullptr) {
        return {};
    }
    const QRect row = visualItemRect(item);
    // The name cell starts after the label column plus the one-pixel inset that drawRow also uses.
    const int left = header()->sectionViewportPosition(0) + 1 + columnWidth(0);
    return {left, row.top(), columnWidth(1), row.height()};
}

QTreeWidgetItem* CPresetList::Item(int preset) const {
    // Out-of-range and negative indices give null, and every lookup in the list depends on that
    // check.
    return preset >= 0 && preset < topLevelItemCount() ? topLevelItem(preset) : nullptr;
}
