/*
 * Tests for skinned widgets: each test loads skin text into a SkinFixture, builds a widget from
 * one section, grabs its pixels and checks colours, geometry, palette or font. StaticOnPage sets
 * up a dialog with a single static. Shot crops the grab to that static's rectangle. Parameterised
 * suites cover static backgrounds and the mapping from skin alignment values to Qt flags.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "widgets/CSkinDialog.h"
#include "widgets/CSkinEdit.h"
#include "widgets/CSkinStatic.h"
#include "widgets/SkinTextFlags.h"
#include "widgets/SkinFixture.h"

namespace {

// The four colours differ from each other, so counting pixels of one colour separates page, fill,
// text and shadow.
const QColor kPage(0, 128, 128), kFill(0, 0, 160), kText(255, 255, 255), kShadow(255, 0, 0);

// Only exact matches are counted, so blended edge pixels of text are missed; the tests therefore
// compare counts against loose bounds.
int Count(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// A dialog of kPage colour holding the static "S" at (10, 10), 80 x 30, with the given keys.
struct StaticOnPage {
    // page.bmp is registered before Load, whose text names it; caller keys go after the fixed
    // keys; Create runs only after Load.
    explicit StaticOnPage(const std::string& keys) {
        skin.Image("page.bmp", Filled(120, 60, kPage));
        loaded = skin.Load("IMAGE(Dlg::background, \"page.bmp\") STRING(Dlg::statics, \"S\")\n"
                           "LONG(S::offset_left, 10) LONG(S::offset_top, 10)\n"
                           "LONG(S::width, 80) LONG(S::height, 30)\n"
                           "LONG(S::font_height, 20) LONG(S::bold, 1)\n"
                           "LONG(S::font_alignment, 37) LONG(S::text_color, " +
                           Hex(kText) + ")\n" + keys);
        dialog.Create(nullptr, std::nullopt, true);
    }
    // Crops to the static's rectangle, so shot pixel (1, 1) is dialog pixel (11, 11).
    QImage Shot() { return dialog.grab().toImage().copy(10, 10, 80, 30); }
    CSkinStatic& Static() { return *dialog.Statics().at(0); }

    SkinFixture skin;
    bool loaded = false;
    // Declared after skin, so skin.manager already exists when the dialog is built from it.
    CSkinDialog dialog{"Dlg", &skin.manager};
};

struct BackgroundCase {
    const char* name;
    std::string keys;
    // Expected colour at shot pixel (1, 1), just inside the static.
    QColor corner;
};
// Listed by its name, not as a dump of its bytes.
void PrintTo(const BackgroundCase& c, std::ostream* os) {
    *os << c.name;
}

class StaticBackgroundTest : public ::testing::TestWithParam<BackgroundCase> {};

// With no bkcolor, or one equal to black, the page colour shows through the static.
TEST_P(StaticBackgroundTest, FillsFromImageOrColourOrShowsTheParent) {
    StaticOnPage page(GetParam().keys);
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.Static().geometry(), QRect(10, 10, 80, 30));
    EXPECT_EQ(page.Shot().pixelColor(1, 1), GetParam().corner);
}

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, StaticBackgroundTest,
    ::testing::Values(BackgroundCase{"parent", "", kPage},
                      BackgroundCase{"colour", "LONG(S::bkcolor, " + Hex(kFill) + ")\n", kFill},
                      // Black is 0: no solid background.
                      BackgroundCase{"black", "LONG(S::bkcolor, #000000)\n", kPage}),
    [](const auto& info) { return std::string(info.param.name); });

// Both pages set a shadow colour, and only the second gives an offset, so the plain page must
// contain no shadow pixels.
TEST(Static, AShadowDrawsTheTextASecondTimeOffset) {
    const std::string base = "LONG(S::bkcolor, " + Hex(kFill) + ") STRING(S::caption, \"HI\")\n" +
                             "LONG(S::shadow_color, " + Hex(kShadow) + ")\n";
    StaticOnPage plain(base);
    StaticOnPage shadowed(base + "LONG(S::shadow_hor, 1) LONG(S::shadow_vert, 1)\n");
    ASSERT_TRUE(plain.loaded && shadowed.loaded);
    const QImage a = plain.Shot();
    const QImage b = shadowed.Shot();
    EXPECT_GT(Count(a, kText), 10);
    EXPECT_EQ(Count(a, kShadow), 0);
    EXPECT_GT(Count(b, kShadow), 5);
    // The shadow lies one pixel right and down of the text: the text's left column, just
    // above a stem, is followed by shadow one step down-right.
    bool found = false;
    // The loop stops one short of each edge, so (x + 1, y + 1) stays inside the image.
    for (int y = 0; y + 1 < b.height() && !found; ++y) {
        for (int x = 0; x + 1 < b.width() && !found; ++x) {
            // Looks for a text pixel in the plain shot whose down-right neighbour in the shadowed
            // shot is covered by something other than the fill.
            found = a.pixelColor(x, y) == kText && b.pixelColor(x + 1, y + 1) != kFill;
        }
    }
    EXPECT_TRUE(found);
}

TEST(Static, SetCaptionRepaintsWithTheNewText) {
    StaticOnPage page("LONG(S::bkcolor, " + Hex(kFill) + ") STRING(S::caption, \"I\")\n");
    ASSERT_TRUE(page.loaded);
    const int before = Count(page.Shot(), kText);
    page.Static().SetCaption("WWW");
    EXPECT_EQ(page.Static().Caption(), "WWW");
    // Going from "I" to "WWW" must more than double the text pixels; an empty caption must leave
    // none.
    EXPECT_GT(Count(page.Shot(), kText), before * 2);
    page.Static().SetCaption("");
    EXPECT_EQ(Count(page.Shot(), kText), 0);
}

// The 5 x 4 image has yellow at column 2, red at column 4 and dark grey elsewhere. With
// resize_line_x 2, the four other columns keep their width and column 2 fills the remaining 296 of
// the 300 pixels. That puts columns 0–1 at x 0–1, yellow across x 2–297, column 3 at 298 and red
// at 299.
TEST(Static, ASeparatorRepeatsItsResizeColumnAcrossTheWidth) {
    SkinFixture skin;
    QImage separator = Filled(5, 4, Qt::darkGray);
    for (int y = 0; y < 4; ++y) {
        separator.setPixelColor(2, y, Qt::yellow);
        separator.setPixelColor(4, y, Qt::red);
    }
    skin.Image("sep.bmp", separator);
    ASSERT_TRUE(skin.Load("IMAGE(Separator::background, \"sep.bmp\")\n"
                          "LONG(Separator::resize_line_x, 2)\n"
                          "LONG(Separator::width, 300) LONG(Separator::height, 4)\n"));
    CSkinStatic line("Separator", &skin.manager);
    line.Create(nullptr, 101);
    const QImage shot = line.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(300, 4));
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::darkGray));
    for (int x = 2; x < 298; ++x) {
        ASSERT_EQ(shot.pixelColor(x, 1), QColor(Qt::yellow)) << x;
    }
    EXPECT_EQ(shot.pixelColor(299, 1), QColor(Qt::red));
}

struct FlagsCase {
    // Raw alignment value from the skin.
    int32_t skin;
    int qt;
    // Expected SkinTextNoClip result.
    bool noClip;
};

class TextFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(TextFlagsTest, MapsTheSkinsAlignmentFlags) {
    EXPECT_EQ(TextFlagsFromSkin(GetParam().skin), GetParam().qt);
    EXPECT_EQ(SkinTextNoClip(GetParam().skin), GetParam().noClip);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, TextFlagsTest,
    ::testing::Values(FlagsCase{0, Qt::AlignLeft | Qt::AlignTop, false},
                      FlagsCase{1, Qt::AlignHCenter | Qt::AlignTop, false},
                      FlagsCase{2, Qt::AlignRight | Qt::AlignTop, false},
                      FlagsCase{37, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                                false},
                      FlagsCase{40, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, false},
                      FlagsCase{17, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, false},
                      FlagsCase{273, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, true}));

// The section sets the edit's place inside its host, its Base and Text palette colours, its pixel
// font size and its italic flag.
TEST(Edit, TakesPlaceColoursAndFontFromItsSection) {
    SkinFixture skin;
    ASSERT_TRUE(skin.Load("LONG(E::offset_left, 5) LONG(E::offset_top, 6)\n"
                          "LONG(E::width, 70) LONG(E::height, 18)\n"
                          "LONG(E::bkcolor, " +
                          Hex(kFill) + ") LONG(E::textcolor, " + Hex(kText) +
                          ")\n"
                          "LONG(E::font_height, 13) LONG(E::italic, 1)\n"));
    QWidget host;
    CSkinEdit edit("E", &skin.manager);
    edit.Create(&host, 300);
    host.show();
    EXPECT_EQ(edit.geometry(), QRect(5, 6, 70, 18));
    EXPECT_EQ(edit.palette().color(QPalette::Base), kFill);
    EXPECT_EQ(edit.palette().color(QPalette::Text), kText);
    EXPECT_EQ(edit.font().pixelSize(), 13);
    EXPECT_TRUE(edit.font().italic());
    edit.setText("WWW");
    const QImage shot = edit.grab().toImage();
    // A pixel near the top-right edge, (68, 2), is expected to show the Base colour, while "WWW"
    // must produce text-coloured pixels.
    EXPECT_EQ(shot.pixelColor(68, 2), kFill);
    EXPECT_GT(Count(shot, kText), 5);
}

} // namespace
