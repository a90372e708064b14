/*
 * Tests CSkinProgress, a strip of 14 cells over a background image in which three lit cells sweep
 * to and fro. Also tests CSkinMenu, a popup whose rows are SkinMenuRow children sized and coloured
 * from the skin. StripSkin registers 6 x 6 lit and unlit cell images and a 10 x 10 strip
 * background, then returns the script that names them. The sweep tests move the strip by hand with
 * Step, while the timer tests let it run. The menu tests pop the menu up, find its rows, and
 * sample grabbed pixels. They also check how Icon chooses between an icon and its double-size twin
 * by device pixel ratio.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "widgets/CSkinMenu.h"
#include "widgets/CSkinProgress.h"
#include "widgets/SkinMenuRow.h"
#include "widgets/SkinFixture.h"

namespace {

const QColor kLit(0, 220, 0), kUnlit(60, 60, 60), kStrip(0, 0, 90);

// The images have to be registered in the fixture before the returned script is loaded. speed is
// the only value that varies, and the timer test maps it to an interval.
std::string StripSkin(SkinFixture& skin, int speed) {
    skin.Image("on.bmp", Filled(6, 6, kLit));
    skin.Image("off.bmp", Filled(6, 6, kUnlit));
    skin.Image("strip.bmp", Filled(10, 10, kStrip));
    return "IMAGE(ProgressBar::active, \"on.bmp\") IMAGE(ProgressBar::inactive, \"off.bmp\")\n"
           "IMAGE(ProgressBar::background, \"strip.bmp\")\n"
           "LONG(ProgressBar::resize_line_x, 5) LONG(ProgressBar::resize_line_y, 5)\n"
           "LONG(ProgressBar::width, 100) LONG(ProgressBar::height, 10)\n"
           "LONG(ProgressBar::ofs_left, 2) LONG(ProgressBar::ofs_top, 2)\n"
           "LONG(ProgressBar::count, 14) LONG(ProgressBar::speed, " +
           std::to_string(speed) + ")\n";
}

// steps is how many times Step is called, and position is the Position expected after them.
struct SweepCase {
    int steps;
    int position;
};

class ProgressSweepTest : public ::testing::TestWithParam<SweepCase> {};

// A cell is lit when it lies within one of the position, so three cells, position - 1 to position
// + 1, are lit; every other cell shows the unlit image.
TEST_P(ProgressSweepTest, ThreeLitCellsSweepInsideFourteen) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(StripSkin(skin, 50)));
    QWidget host;
    CSkinProgress strip(&skin.manager);
    // With true as the third argument the strip does not start its own timer, so only the Step
    // calls below move it.
    strip.Create(&host, 666, true);
    host.show();
    ASSERT_FALSE(strip.IsRunning());
    for (int i = 0; i < GetParam().steps; ++i) {
        strip.Step();
    }
    const int position = GetParam().position;
    EXPECT_EQ(strip.Position(), position);
    const QImage shot = strip.grab().toImage();
    for (int cell = 0; cell < 14; ++cell) {
        const QPoint centre = strip.CellRect(cell).center();
        const bool lit = std::abs(cell - position) < 2;
        EXPECT_EQ(shot.pixelColor(centre), lit ? kLit : kUnlit) << "cell " << cell;
    }
    // (99, 9) is the bottom-right pixel of the 100 x 10 strip, beyond the cells, where the
    // background image must show.
    EXPECT_EQ(shot.pixelColor(99, 9), kStrip);
}

// Position 0 appears only at the start. After that the position runs between 1 and 12 and holds
// each end for one extra step before turning back. Steps 12 and 13 both give 12, 14 gives 11,
// steps 24 and 25 both give 1, 26 gives 2, and 37 is back at 12. Three lit cells centred on 1 to
// 12 always stay within the 14 cells.
INSTANTIATE_TEST_SUITE_P(Steps, ProgressSweepTest,
                         ::testing::Values(SweepCase{0, 0}, SweepCase{1, 1}, SweepCase{12, 12},
                                           SweepCase{13, 12}, SweepCase{14, 11}, SweepCase{24, 1},
                                           SweepCase{25, 1}, SweepCase{26, 2}, SweepCase{37, 12}));

// Both cell images carry a 2 x 2 magenta corner that colormask must cut out, so the strip shows
// through it.
TEST(Progress, TheCellsMaskColourIsCutOut) {
    SkinFixture skin;
    skin.Image("on.bmp", WithCorner(6, 6, kLit, 2, kMagenta));
    skin.Image("off.bmp", WithCorner(6, 6, kUnlit, 2, kMagenta));
    skin.Image("strip.bmp", Filled(10, 10, kStrip));
    ASSERT_TRUE(skin.Load(
        "IMAGE(ProgressBar::active, \"on.bmp\") IMAGE(ProgressBar::inactive, \"off.bmp\")\n"
        "LONG(ProgressBar::colormask, #FF00FF)\n"
        "IMAGE(ProgressBar::background, \"strip.bmp\")\n"
        "LONG(ProgressBar::resize_line_x, 5) LONG(ProgressBar::resize_line_y, 5)\n"
        "LONG(ProgressBar::bkcolormask, #FF00FF)\n"
        "LONG(ProgressBar::width, 100) LONG(ProgressBar::height, 10)\n"
        "LONG(ProgressBar::ofs_left, 2) LONG(ProgressBar::ofs_top, 2)\n"
        "LONG(ProgressBar::count, 14)\n"));
    QWidget host;
    CSkinProgress strip(&skin.manager);
    strip.Create(&host, 666, true);
    host.show();
    // SetPos(5) lights cell 5, so cell 0 checks the unlit image and cell 5 the lit one.
    strip.SetPos(5);
    const QImage shot = strip.grab().toImage();
    for (int cell : {0, 5}) {
        const QRect rect = strip.CellRect(cell);
        const QColor colour = cell == 5 ? kLit : kUnlit;
        // Pixels (0, 0) and (1, 1) lie inside the 2 x 2 corner and must show the strip; (2, 0) and
        // the bottom-right pixel lie outside it and must show the cell colour.
        EXPECT_EQ(shot.pixelColor(rect.topLeft()), kStrip) << "cell " << cell;
        EXPECT_EQ(shot.pixelColor(rect.topLeft() + QPoint(1, 1)), kStrip) << "cell " << cell;
        EXPECT_EQ(shot.pixelColor(rect.topLeft() + QPoint(2, 0)), colour) << "cell " << cell;
        EXPECT_EQ(shot.pixelColor(rect.bottomRight()), colour) << "cell " << cell;
    }
}

// The strip is created without a parent and never shown; only its position is checked.
TEST(Progress, NeverLeavesTheStrip) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(StripSkin(skin, 50)));
    CSkinProgress strip(&skin.manager);
    strip.Create(nullptr, 666, true);
    // Both start values lie outside any position the strip can reach, so the first step sets both
    // of them.
    int lowest = 99;
    int highest = -1;
    for (int i = 0; i < 100; ++i) {
        strip.Step();
        lowest = std::min(lowest, strip.Position());
        highest = std::max(highest, strip.Position());
    }
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 12);
    // SetPos clamps to 0..14: 40 gives 14 and -3 gives 0, even though the sweep itself never goes
    // past 1..12.
    strip.SetPos(40);
    EXPECT_EQ(strip.Position(), 14);
    strip.SetPos(-3);
    EXPECT_EQ(strip.Position(), 0);
}

struct SpeedCase {
    int speed;
    int interval;
};

class ProgressTimerTest : public ::testing::TestWithParam<SpeedCase> {};

// Without the third argument Create starts the timer, which must move the strip by itself within
// five seconds.
TEST_P(ProgressTimerTest, StepsOnItsOwnTimer) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load(StripSkin(skin, GetParam().speed)));
    auto strip = std::make_unique<CSkinProgress>(&skin.manager);
    strip->Create(nullptr, 666);
    EXPECT_TRUE(strip->IsRunning());
    EXPECT_EQ(strip->IntervalMs(), GetParam().interval);
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip->Position() >= 2; }, 5000));
    strip.reset(); // destroyed while running: the timer goes with it
}

// A speed of 0 gives a 30 ms interval, and a speed of 50 gives 50 ms.
INSTANTIATE_TEST_SUITE_P(Speeds, ProgressTimerTest,
                         ::testing::Values(SpeedCase{0, 30}, SpeedCase{50, 50}));

const QColor kNormal(240, 240, 240), kSelectedRow(0, 0, 128), kIcon(200, 0, 0);

// Rows must be sized from the skin's font and coloured from its normal and selected colours.
// Hovering must select a row, and clicking it must report its command and close the menu.
TEST(Menu, RowsAreMeasuredAndDrawnFromTheSkin) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load("LONG(PopupMenu::bkcolor_normal, " + Hex(kNormal) +
                          ") LONG(PopupMenu::bkcolor_selected, " + Hex(kSelectedRow) +
                          ")\n"
                          "LONG(PopupMenu::textcolor_normal, #000000) "
                          "LONG(PopupMenu::textcolor_selected, #FFFFFF)\n"
                          "LONG(PopupMenu::font_height, 12)\n"));
    CSkinMenu menu(&skin.manager);
    menu.Create();
    // Icons are matched to commands by the order in which they are added: command 0 gets the icon
    // with a 3 x 3 magenta corner, command 1 the plain one, and command 2 gets none.
    menu.AddIcon(WithCorner(16, 16, kIcon, 3, kMagenta), 0x00FF00FF);
    menu.AddIcon(Filled(16, 16, kIcon), 0x00FF00FF);
    menu.AddItem(0, "Load");
    menu.AddItem(1, "Save");
    menu.AddItem(2, "Rename");
    QSignalSpy chosen(&menu, &CSkinMenu::commandChosen);
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));

    // findChildren gives no particular order, so the rows are sorted by their command before being
    // indexed.
    auto rows = menu.findChildren<SkinMenuRow*>();
    ASSERT_EQ(rows.size(), 3);
    std::sort(rows.begin(), rows.end(),
              [](auto* a, auto* b) { return a->Command() < b->Command(); });
    const QSize text = QFontMetrics(menu.RowFont()).size(Qt::TextSingleLine, "Rename");
    // Width is the text width plus 22, and height is the larger of the text height and 16, plus 4.
    // For example, text measuring 40 x 14 gives a row of 62 x 20.
    EXPECT_EQ(rows[2]->sizeHint(), QSize(text.width() + 22, std::max(text.height(), 16) + 4));

    const auto colour = [](QWidget* row, int x) {
        return row->grab().toImage().pixelColor(x, row->height() / 2);
    };
    // x = 10 falls in the icon column, so row 0 shows its icon colour there.
    EXPECT_EQ(colour(rows[0], 10), kIcon);
    // This samples x = 3 on the top line of the vertically centred 16-pixel icon, within its
    // magenta corner, which must show the normal background instead.
    EXPECT_EQ(rows[0]->grab().toImage().pixelColor(3, (rows[0]->height() - 16) / 2), kNormal)
        << "the icon's mask colour is left out";
    EXPECT_EQ(colour(rows[2], 10), kNormal) << "no icon for command 2";
    EXPECT_EQ(colour(rows[1], rows[1]->width() - 2), kNormal);

    // Moving the mouse over the far right of row 1 must select it; the wait allows for the hover
    // to be handled.
    QTest::mouseMove(rows[1], QPoint(rows[1]->width() - 4, rows[1]->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows[1]->IsSelected(); }, 5000));
    EXPECT_EQ(colour(rows[1], rows[1]->width() - 2), kSelectedRow);
    // x = 1 lies in the icon column, which keeps the normal colour even on the selected row.
    EXPECT_EQ(colour(rows[1], 1), kNormal) << "the icon column keeps the normal colour";

    // A left click on row 1 emits commandChosen exactly once, with command 1, and hides the popup.
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(30, 5));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 1);
    EXPECT_FALSE(menu.isVisible());
}

TEST(Menu, ADenseScreenGetsTheIconsTwinOfExactlyTwiceTheSize) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load("LONG(PopupMenu::font_height, 12)\n"));
    CSkinMenu menu(&skin.manager);
    menu.Create();
    const QColor kTwin(0, 160, 0);
    const QImage twin = WithCorner(32, 32, kTwin, 6, kMagenta);
    const QImage odd = Filled(30, 30, kTwin);
    // The third argument is the twin image: a 32 x 32 image with a 6 x 6 magenta corner, exactly
    // twice the size of the 16 x 16 icon.
    menu.AddIcon(WithCorner(16, 16, kIcon, 3, kMagenta), 0x00FF00FF, &twin);
    // A 30 x 30 twin is not exactly twice 16, so command 1 must keep its 16 x 16 icon even on a
    // dense screen.
    menu.AddIcon(Filled(16, 16, kIcon), 0x00FF00FF, &odd);
    menu.AddIcon(Filled(16, 16, kIcon), 0x00FF00FF);

    struct Case {
        int command;
        double ratio;
        QColor colour;
        qreal pixelRatio;
    };
    // Below a ratio of 1.5, Icon returns the plain icon at pixel ratio 1. From 1.5 on, command 0
    // gets its twin at pixel ratio 2. Command 1, whose twin has the wrong size, and command 2,
    // which has no twin, stay at ratio 1. In every case the device-independent size is 16 x 16,
    // and the bottom-right pixel tells which image was used.
    for (const Case& c : {Case{0, 1.0, kIcon, 1.0}, Case{0, 1.49, kIcon, 1.0},
                          Case{0, 1.5, kTwin, 2.0}, Case{0, 2.0, kTwin, 2.0},
                          Case{1, 2.0, kIcon, 1.0}, Case{2, 2.0, kIcon, 1.0}}) {
        const QPixmap icon = menu.Icon(c.command, c.ratio);
        const QImage pixels = icon.toImage();
        EXPECT_EQ(icon.devicePixelRatio(), c.pixelRatio) << c.command << " at " << c.ratio;
        EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(16, 16)) << c.command << " at " << c.ratio;
        EXPECT_EQ(pixels.pixelColor(pixels.width() - 1, pixels.height() - 1), c.colour)
            << c.command << " at " << c.ratio;
    }
    // The twin's own mask colour is cut out at its own size: its corner of 6 device pixels.
    const QImage dense = menu.Icon(0, 2.0).toImage();
    // (5, 5) is the last pixel of the 6-pixel corner and must be fully transparent; (6, 6), just
    // beyond it, keeps the twin's colour.
    EXPECT_EQ(dense.pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(dense.pixelColor(6, 6), kTwin);
}

} // namespace
