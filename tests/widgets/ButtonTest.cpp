/*
 * Tests the skinned button widgets: one button's state images, caption colours, masked corner,
 * latching, redraw after a shortcut, caption size and tooltip timer; a button group's wrapping
 * layout, single latched selection, notification order, deletion from a receiver and row height;
 * and a repeat button that scrolls a list while held. Each test writes images and a skin script
 * into a SkinFixture with ButtonSkin or GroupSkin, loads it, then creates the widget on a shown
 * black Host. Results are read back as pixels grabbed from the host, as geometry and state, or as
 * signal counts from a QSignalSpy.
 */
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "widgets/CSkinButton.h"
#include "widgets/CSkinButtonGroup.h"
#include "widgets/CSkinRepeatButton.h"
#include "widgets/SkinFixture.h"

namespace {

// Each state image has its own colour, so one grabbed pixel shows which image the button drew.
const QColor kUp(200, 0, 0), kDown(0, 0, 200), kOver(0, 160, 0), kDisabled(90, 90, 90),
    kDownDisabled(120, 120, 0);
// The caption colours differ from one another and from the image colours, so counting exact
// matches tells which state's caption colour was used.
const QColor kTextUp(255, 255, 0), kTextOver(0, 255, 255), kTextDown(255, 128, 0),
    kTextDisabled(128, 0, 128), kTextDownDisabled(0, 128, 128);

// A 40 x 20 button whose five state images have a 6 x 6 magenta top-left corner.
std::string ButtonSkin(SkinFixture& skin, const std::string& extra = "") {
    // Each key names both the bitmap written into the fixture and the skin entry Btn::key that the
    // loop's IMAGE line points at it.
    const std::pair<const char*, QColor> images[] = {{"up", kUp},
                                                     {"down", kDown},
                                                     {"over", kOver},
                                                     {"disabled", kDisabled},
                                                     {"down_disabled", kDownDisabled}};
    std::string script;
    for (const auto& [key, colour] : images) {
        skin.Image(std::string(key) + ".bmp", WithCorner(40, 20, colour, 6, kMagenta));
        script += "IMAGE(Btn::" + std::string(key) + ", \"" + key + ".bmp\")\n";
    }
    // The button is placed at (10, 10) with magenta as its mask colour and a bold 16-pixel "MM"
    // caption; the tests expect its geometry to be QRect(10, 10, 40, 20). Extra entries such as
    // stick or rgn_rect are appended last.
    return script +
           "LONG(Btn::bkcolormask, #FF00FF)\n"
           "LONG(Btn::offset_left, 10) LONG(Btn::offset_top, 10)\n"
           "LONG(Btn::draw_text, 1) STRING(Btn::caption, \"MM\")\n"
           "LONG(Btn::font_height, 16) LONG(Btn::bold, 1)\n"
           "LONG(Btn::text_color_up, " +
           Hex(kTextUp) + ") LONG(Btn::text_color_over, " + Hex(kTextOver) +
           ")\n"
           "LONG(Btn::text_color_down, " +
           Hex(kTextDown) + ") LONG(Btn::text_color_disabled, " + Hex(kTextDisabled) +
           ")\n"
           "LONG(Btn::text_color_down_disabled, " +
           Hex(kTextDownDisabled) + ")\n" + extra;
}

// A black host for the widgets under test, so cut-out parts show black.
struct Host : QWidget {
    // The host is shown in its constructor, so a grab() renders the children that tests create on
    // it afterwards.
    Host() {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Qt::black);
        setPalette(colours);
        setAutoFillBackground(true);
        resize(300, 200);
        show();
    }
};

// QRect's right() and bottom() are inclusive, so the button's 40 x 20 area checks 800 pixels, and
// only exact colour matches count.
int CountPixels(const QImage& image, const QRect& area, QColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// One row of the state table: three inputs (enabled, stuck, hover), then the expected state, image
// colour and caption colour.
struct StateCase {
    const char* name;
    bool enabled;
    bool stuck;
    bool hover;
    CSkinButton::State state;
    QColor image;
    QColor text;
};
// Listed by its name, not as a dump of its bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonStateTest : public ::testing::TestWithParam<StateCase> {};

// Host pixel (48, 28) is button pixel (38, 18), far from the 6 x 6 corner, so it shows the state
// image; host pixel (11, 11) is button pixel (1, 1), inside the masked corner.
TEST_P(ButtonStateTest, DrawsTheStateImageAndCaptionColourOfTheTable) {
    const StateCase& c = GetParam();
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(ButtonSkin(skin)));
    Host host;
    CSkinButton button("Btn", &skin.manager);
    button.Create(&host, 200);
    ASSERT_EQ(button.geometry(), QRect(10, 10, 40, 20));
    button.setEnabled(c.enabled);
    button.SetStuck(c.stuck);
    if (c.hover) {
        // (30, 15) lies outside the masked corner, so the hover counts whatever the button's
        // shape.
        HoverAt(&button, QPoint(30, 15));
        EXPECT_TRUE(button.IsHovering());
    }
    EXPECT_EQ(button.CurrentState(), c.state);

    const QImage shot = host.grab().toImage();
    EXPECT_EQ(shot.pixelColor(48, 28), c.image);
    EXPECT_EQ(shot.pixelColor(11, 11), QColor(Qt::black)) << "the cut-out corner shows the host";
    const QRect area = button.geometry();
    // At least five exact matches of this row's caption colour, and none of any other caption
    // colour, are required, so a caption drawn in another state's colour fails.
    EXPECT_GT(CountPixels(shot, area, c.text), 4);
    for (QColor other : {kTextUp, kTextOver, kTextDown, kTextDisabled, kTextDownDisabled}) {
        if (other != c.text) {
            EXPECT_EQ(CountPixels(shot, area, other), 0) << other.name().toStdString();
        }
    }
}

// A stuck button reports Down even while hovered ("stuckOver"). The last argument names each
// instance after its row.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonStateTest,
    ::testing::Values(
        StateCase{"up", true, false, false, CSkinButton::State::Up, kUp, kTextUp},
        StateCase{"over", true, false, true, CSkinButton::State::Over, kOver, kTextOver},
        StateCase{"stuck", true, true, false, CSkinButton::State::Down, kDown, kTextDown},
        StateCase{"stuckOver", true, true, true, CSkinButton::State::Down, kDown, kTextDown},
        // The disabled rows take their caption colours crosswise.
        StateCase{"disabled", false, false, false, CSkinButton::State::Disabled, kDisabled,
                  kTextDownDisabled},
        StateCase{"downDisabled", false, true, false, CSkinButton::State::DownDisabled,
                  kDownDisabled, kTextDisabled}),
    [](const auto& info) { return std::string(info.param.name); });

// A press alone shows the down image; releasing a button without the stick entry leaves it
// unlatched.
TEST(Button, PressedShowsTheDownImage) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(ButtonSkin(skin)));
    Host host;
    CSkinButton button("Btn", &skin.manager);
    button.Create(&host, 200);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(button.CurrentState(), CSkinButton::State::Down);
    EXPECT_EQ(host.grab().toImage().pixelColor(48, 28), kDown);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(button.IsStuck());
}

struct CornerCase {
    int rectShape;
    bool cornerCounts;
};

class ButtonCornerTest : public ::testing::TestWithParam<CornerCase> {};

// With rgn_rect 0 the button's shape leaves out the magenta corner, so point (2, 2) neither hovers
// nor clicks; with 1 the full rectangle counts. The click at (30, 15) always counts, so the totals
// end at 1 or 2.
TEST_P(ButtonCornerTest, AMaskedCornerNeitherHighlightsNorClicks) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(
        ButtonSkin(skin, "LONG(Btn::rgn_rect, " + std::to_string(GetParam().rectShape) + ")\n")));
    Host host;
    CSkinButton button("Btn", &skin.manager);
    button.Create(&host, 200);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    HoverAt(&button, QPoint(2, 2));
    EXPECT_EQ(button.IsHovering(), GetParam().cornerCounts);
    EXPECT_EQ(button.CurrentState(),
              GetParam().cornerCounts ? CSkinButton::State::Over : CSkinButton::State::Up);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks.count(), GetParam().cornerCounts ? 1 : 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_EQ(clicks.count(), GetParam().cornerCounts ? 2 : 1);
    EXPECT_EQ(button.Shape().contains(QPoint(2, 2)), GetParam().cornerCounts);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ButtonCornerTest,
                         ::testing::Values(CornerCase{0, false}, CornerCase{1, true}));

// The first click lands in the masked corner and neither clicks nor latches. Both clicks at (20,
// 10) emit clicked, but the second leaves the button latched, so a click does not release a sticky
// button. After SetStuck(false), repaint() is needed before the grab shows the up image again.
TEST(Button, AStickyButtonLatchesOnClickAndStaysDown) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(ButtonSkin(skin, "LONG(Btn::stick, 1)\n")));
    Host host;
    CSkinButton button("Btn", &skin.manager);
    button.Create(&host, 200);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(button.IsStuck()) << "a release outside the shape makes no click and no latch";
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(button.IsStuck());
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(button.CurrentState(), CSkinButton::State::Down);
    EXPECT_EQ(host.grab().toImage().pixelColor(48, 28), kDown);
    button.SetStuck(false);
    button.repaint();
    EXPECT_EQ(host.grab().toImage().pixelColor(48, 28), kUp);
}

// A shortcut presses the key without a mouse: the latched key is drawn down at once, not at
// the next time something else makes it paint.
TEST(Button, AStickyButtonPressedByAShortcutIsDrawnDown) {
    // Processing events before installing the filter lets the paints from showing the host pass
    // uncounted, so only paints caused by Press() are counted.
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(ButtonSkin(skin, "LONG(Btn::stick, 1)\n")));
    Host host;
    CSkinButton button("Btn", &skin.manager);
    button.Create(&host, 200);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Counts Paint events and returns false, so the button still receives and handles each one.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    QCoreApplication::processEvents();
    button.installEventFilter(&counter);
    button.Press();
    QCoreApplication::processEvents();
    EXPECT_TRUE(button.IsStuck());
    EXPECT_GT(counter.paints, 0) << "the latched key was not drawn again";
    button.removeEventFilter(&counter);
}

// The button is created without a parent. Each margin is added once: if "Hello" measures 40 x 19,
// the expected size is 47 x 22.
TEST(Button, MeasureCaptionAddsTheMargins) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(ButtonSkin(skin, "LONG(Btn::x_margin, 7) LONG(Btn::y_margin, 3)\n")));
    CSkinButton button("Btn", &skin.manager);
    button.Create(nullptr, 1);
    const QSize text = QFontMetrics(button.CaptionFont()).size(Qt::TextSingleLine, "Hello");
    EXPECT_EQ(button.MeasureCaption("Hello"), text + QSize(7, 3));
    EXPECT_EQ(button.CaptionFont().pixelSize(), 16);
    EXPECT_TRUE(button.CaptionFont().bold());
}

// The timer interval comes from tip_delay; the timer runs only while the pointer hovers, and
// leaving stops it.
TEST(Button, TheTooltipWaitsTheSkinsDelay) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(ButtonSkin(skin, "STRING(Btn::tip, \"Connect\") "
                                           "LONG(Btn::tip_delay, 100)\n")));
    Host host;
    CSkinButton button("Btn", &skin.manager);
    button.Create(&host, 200);
    EXPECT_EQ(button.TipTimer().interval(), 100);
    HoverAt(&button, QPoint(30, 15));
    ASSERT_TRUE(button.IsHovering());
    EXPECT_TRUE(button.TipTimer().isActive());
    PointerLeaves(&button);
    EXPECT_FALSE(button.IsHovering());
    EXPECT_FALSE(button.TipTimer().isActive());
}

// Button group: "Button" images 20 x 10, captions measured with a 100-pixel margin, so the
// widest caption is between 100 and 120 pixels wide.
std::string GroupSkin(SkinFixture& skin) {
    skin.Image("b.bmp", Filled(20, 10, Qt::darkBlue));
    skin.Image("g.bmp", Filled(30, 30, Qt::darkGray));
    return "IMAGE(Button::up, \"b.bmp\") LONG(Button::font_height, 10)\n"
           "LONG(Button::x_margin, 100) LONG(Button::y_margin, 4) LONG(Button::stick, 1)\n"
           "IMAGE(ButtonGroup::background, \"g.bmp\") LONG(ButtonGroup::resize_line_x, 15)\n"
           "LONG(ButtonGroup::resize_line_y, 15) LONG(ButtonGroup::height, 30)\n"
           "LONG(ButtonGroup::width, 100)\n"
           "LONG(ButtonGroup::buttons_ofs_left, 4) LONG(ButtonGroup::buttons_ofs_top, 4)\n"
           "LONG(ButtonGroup::buttons_ofs_right, 4) LONG(ButtonGroup::buttons_ofs_bottom, 4)\n";
}

// The group width to set, the number of buttons, and the columns and rows the layout must choose.
struct LayoutCase {
    int width;
    int buttons;
    int columns;
    int rows;
};

class GroupLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Layout rule checked: a 4-pixel inner margin on each side, cell width (width - 8) / columns, rows
// 22 high (the skin's height 30 less 8), each button inset one pixel at its top and left. For
// width 250 with five buttons, three columns would leave 80 pixels per cell, under the widest
// caption, so two columns of 121 are used; three rows give 250 x 74, and button 3 sits at (126,
// 27), 120 x 21.
TEST_P(GroupLayoutTest, WrapsToTheColumnsThatFitAndGrowsInHeight) {
    const LayoutCase& c = GetParam();
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(GroupSkin(skin)));
    Host host;
    CSkinButtonGroup group(&skin.manager);
    group.Create(&host, 77, QPoint(0, 0));
    group.resize(c.width, group.height());
    QStringList captions;
    for (int i = 0; i < c.buttons; ++i) {
        captions << QString(QChar('A' + i));
    }
    group.SetButtons(captions);

    EXPECT_EQ(group.Columns(), c.columns);
    EXPECT_EQ(group.Rows(), c.rows);
    const int cellWidth = (c.width - 8) / c.columns;
    EXPECT_EQ(group.size(), QSize(c.columns * cellWidth + 8, c.rows * 22 + 8));
    ASSERT_EQ(group.Buttons().size(), static_cast<size_t>(c.buttons));
    for (int i = 0; i < c.buttons; ++i) {
        const QRect expected(4 + (i % c.columns) * cellWidth + 1, 4 + (i / c.columns) * 22 + 1,
                             cellWidth - 1, 21);
        EXPECT_EQ(group.Buttons()[static_cast<size_t>(i)]->geometry(), expected) << i;
        EXPECT_EQ(group.Buttons()[static_cast<size_t>(i)]->text(), captions[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, GroupLayoutTest,
                         ::testing::Values(LayoutCase{808, 5, 5, 1}, LayoutCase{250, 5, 2, 3},
                                           LayoutCase{50, 1, 1, 1}));

TEST(ButtonGroup, OneButtonIsLatchedAndOnlyAClickNotifies) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(GroupSkin(skin)));
    Host host;
    CSkinButtonGroup group(&skin.manager);
    group.Create(&host, 77, QPoint(0, 0));
    group.resize(250, group.height());
    group.SetButtons({"A", "B", "C", "D", "E"});
    QSignalSpy selections(&group, &CSkinButtonGroup::selected);
    const auto click = [&](int i) {
        QTest::mouseClick(group.Buttons()[static_cast<size_t>(i)].get(), Qt::LeftButton, {},
                          QPoint(5, 5));
    };

    // The selection is reported from the event loop, once the click is over.
    click(2);
    // Selection() changes during the click, but the signal arrives only after wait() runs the
    // event loop.
    EXPECT_EQ(group.Selection(), 2);
    ASSERT_TRUE(selections.wait(2000));
    ASSERT_EQ(selections.count(), 1);
    // The first argument is the id passed to Create (77); the second is the button index.
    EXPECT_EQ(selections[0][0].toUInt(), 77u);
    EXPECT_EQ(selections[0][1].toInt(), 2);
    click(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(selections.count(), 1) << "the latched button does not notify again";
    click(0);
    ASSERT_TRUE(selections.wait(2000));
    ASSERT_EQ(selections.count(), 2);
    EXPECT_EQ(selections[1][1].toInt(), 0);
    EXPECT_FALSE(group.Buttons()[2]->IsStuck());
    // A programmatic selection releases the previous button and emits nothing.
    group.SetSelection(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(selections.count(), 2);
    EXPECT_EQ(group.Selection(), 4);
    EXPECT_FALSE(group.Buttons()[0]->IsStuck());

    group.setEnabled(false);
    for (const auto& button : group.Buttons()) {
        EXPECT_FALSE(button->isEnabled());
    }
}

// A group as the page shows it: five buttons, "B" latched.
struct GroupOnHost {
    // Members are built in declaration order, so skin and host exist before the group is
    // constructed with skin.manager and created on the host.
    GroupOnHost() {
        loaded = skin.Load(GroupSkin(skin));
        group->Create(&host, 77, QPoint(0, 0));
        group->SetButtons({"A", "B", "C", "D", "E"}, 250);
        group->SetSelection(1);
    }
    void Click(int i) {
        QTest::mouseClick(group->Buttons()[static_cast<size_t>(i)].get(), Qt::LeftButton, {},
                          QPoint(5, 5));
    }
    SkinFixture skin;
    bool loaded = false;
    Host host;
    // The QPointer becomes null once the group is destroyed, so a test can see a receiver's
    // deletion.
    QPointer<CSkinButtonGroup> group = new CSkinButtonGroup(&skin.manager);
};

// What a receiver and the group's own OnSelect find when they hear of the selection.
class RecordingGroup : public CSkinButtonGroup {
public:
    using CSkinButtonGroup::CSkinButtonGroup;
    // Indices of the latched buttons found each time OnSelect runs.
    std::vector<int> stuckAtSelect;

protected:
    void OnSelect(int) override {
        for (size_t i = 0; i < Buttons().size(); ++i) {
            if (Buttons()[i]->IsStuck()) {
                stuckAtSelect.push_back(static_cast<int>(i));
            }
        }
    }
};

// Button 0 starts latched; clicking 2 must release it before both OnSelect (during the click) and
// the queued selected signal run, so each sees only button 2 latched.
TEST(ButtonGroup, TheOtherButtonsAreReleasedBeforeAnyoneHearsOfTheSelection) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(GroupSkin(skin)));
    Host host;
    RecordingGroup group(&skin.manager);
    group.Create(&host, 77, QPoint(0, 0));
    group.SetButtons({"A", "B", "C"}, 250);
    group.SetSelection(0);
    std::vector<int> stuckAtSignal;
    QObject::connect(&group, &CSkinButtonGroup::selected, &group, [&] {
        for (size_t i = 0; i < group.Buttons().size(); ++i) {
            if (group.Buttons()[i]->IsStuck()) {
                stuckAtSignal.push_back(static_cast<int>(i));
            }
        }
    });
    QTest::mouseClick(group.Buttons()[2].get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(group.stuckAtSelect, std::vector<int>{2});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stuckAtSignal.empty(); }, 2000));
    EXPECT_EQ(stuckAtSignal, std::vector<int>{2});
}

// The group is deleted inside its own receiver, with the click already finished; the test only
// requires that the index still arrives and that the group is gone afterwards.
TEST(ButtonGroup, AReceiverMayDestroyTheGroupInAnswerToASelection) {
    GroupOnHost g;
    ASSERT_TRUE(g.loaded);
    int heard = -1;
    // As a page rebuilt in answer would: the group and its buttons go at once.
    QObject::connect(g.group, &CSkinButtonGroup::selected, g.group, [&](unsigned, int index) {
        heard = index;
        delete g.group.data();
    });
    g.Click(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.group.isNull(); }, 2000));
    EXPECT_EQ(heard, 3);
}

// A height of -1 for the caller means it passes none.
struct GroupHeightCase {
    const char* name;
    int skinHeight;   // the section's "height", 0 for none
    int callerHeight; // what the owner passes to SetButtons
    int buttons;
    int rowHeight; // -1: the caption's height
};
void PrintTo(const GroupHeightCase& c, std::ostream* os) {
    *os << c.name;
}

class GroupHeightTest : public ::testing::TestWithParam<GroupHeightCase> {};

// The inner margins are 4 pixels on every side; the widest caption is about 110 pixels.
TEST_P(GroupHeightTest, RowsTakeTheCallersOrTheSkinsHeightButNeverLessThanACaption) {
    const GroupHeightCase& c = GetParam();
    SkinFixture skin;
    std::string script = GroupSkin(skin);
    // 29 is the length of "LONG(ButtonGroup::height, 30)", so only that entry is replaced with the
    // row's skin height.
    script.replace(script.find("LONG(ButtonGroup::height, 30)"), 29,
                   "LONG(ButtonGroup::height, " + std::to_string(c.skinHeight) + ")");
    ASSERT_TRUE(skin.Load(script));
    Host host;
    CSkinButtonGroup group(&skin.manager);
    group.Create(&host, 77, QPoint(0, 0));
    QStringList captions;
    for (int i = 0; i < c.buttons; ++i) {
        captions << QString(QChar('A' + i));
    }
    group.SetButtons(captions, 250, c.callerHeight);
    const int captionHeight = group.Buttons().front()->MeasureCaption("A").height();
    ASSERT_GT(captionHeight, 12);
    ASSERT_LT(captionHeight, 30);
    const int rowHeight = c.rowHeight < 0 ? captionHeight : c.rowHeight;
    // At width 250 two columns fit, so rows = ceil(buttons / 2): five buttons give 3 rows, and
    // height = rows * rowHeight + 8.
    EXPECT_EQ(group.Rows(), (c.buttons + 1) / 2);
    EXPECT_EQ(group.height(), group.Rows() * rowHeight + 8);
    EXPECT_EQ(group.Buttons().back()->height(), rowHeight - 1);
}

// A given height h yields rows of h - 8: a skin height of 40 gives 32, and a caller's 60 overrides
// it to give 52. A skin height of 10 or a caller's 12 would give 2 or 4, under the caption's
// height, so the caption's height is used.
INSTANTIATE_TEST_SUITE_P(
    Heights, GroupHeightTest,
    ::testing::Values(GroupHeightCase{"skinHeightWhenTheCallerGivesNone", 40, -1, 2, 32},
                      GroupHeightCase{"skinHeightPerRow", 40, -1, 5, 32},
                      GroupHeightCase{"captionHeightWithoutEither", 0, -1, 3, -1},
                      GroupHeightCase{"captionHeightWhenTheSkinIsLower", 10, -1, 2, -1},
                      GroupHeightCase{"callerHeightOverTheSkins", 40, 60, 2, 52},
                      GroupHeightCase{"captionHeightWhenTheCallerIsLower", 40, 12, 2, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepeatButton, StepsOnceAtOnceThenRepeatsWhileHeld) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(ButtonSkin(skin)));
    Host host;
    QTreeWidget list(&host);
    // With the scroll bar hidden and 100 items in a 60-pixel list, the bar's maximum is well above
    // 10, leaving room to step.
    list.setGeometry(100, 0, 100, 60);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 100; ++i) {
        // Constructing the item with the tree as parent adds it to the list, which then owns it.
        new QTreeWidgetItem(&list, QStringList{QString::number(i)});
    }
    list.show();
    CSkinRepeatButton down("Btn", &skin.manager);
    down.Create(&host, 257);
    down.SetTarget(&list, CSkinRepeatButton::Direction::LineDown);
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);

    // A press steps the bar by one at once; holding it repeats until the value reaches at least 4,
    // and release stops the repeat.
    QTest::mousePress(&down, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(bar->value(), 1);
    EXPECT_TRUE(down.IsHeld());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 4; }, 5000));
    QTest::mouseRelease(&down, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(down.IsHeld());

    CSkinRepeatButton up("Btn", &skin.manager);
    up.Create(&host, 256);
    up.SetTarget(&list, CSkinRepeatButton::Direction::LineUp);
    const int before = bar->value();
    // A full click on the up button steps back exactly one line.
    QTest::mouseClick(&up, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(bar->value(), before - 1);
}

} // namespace
