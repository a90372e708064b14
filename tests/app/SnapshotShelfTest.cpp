// Where the window keeps a processor's snapshots: a safe folder per processor, newest first,
// notes kept beside the files.
#include <filesystem>
#include <set>

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/SnapshotDiffRows.h"
#include "app/SnapshotShelf.h"

namespace fs = std::filesystem;

namespace {

// Checks properties SafeName must keep for every input, comparing exact text only for names
// already safe.
TEST(SnapshotShelfTest, AProcessorsNameBecomesASafeFolderName) {
    struct Case {
        std::string name;
        bool keptAsItIs;
    };
    // Each case after the first needs reshaping. The embedded-NUL case is built with an explicit
    // length of 3 so the byte after '\0' survives.
    const Case cases[] = {
        {"studio-1.fm_main", true},
        {"127.0.0.1:1203", false},
        {"FM main", false},
        {"../../etc/passwd", false},
        {"..", false},
        {".hidden", false},
        {"", false},
        {"C:\\COM1", false},
        {"Fl\xC3\xBC"
         "chtling \xE2\x80\x94 STL",
         false},
        {std::string(300, 'a'), false},
        {std::string("a\0b", 3), false},
    };
    // Every result must be new, so no two distinct inputs in the table share one folder.
    std::set<std::string> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string safe = SnapshotShelf::SafeName(c.name);
        EXPECT_FALSE(safe.empty());
        EXPECT_LE(safe.size(), 80u);
        EXPECT_NE(safe.front(), '.');
        for (char ch : safe) {
            // The cast to unsigned char is needed because isalnum on a negative char, such as a
            // byte beyond ASCII, is undefined.
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ||
                        ch == '.')
                << "character " << int(ch);
        }
        if (c.keptAsItIs) {
            EXPECT_EQ(safe, c.name);
        }
        EXPECT_TRUE(seen.insert(safe).second) << "two names share " << safe;
    }
    // Names made alike stay apart.
    EXPECT_NE(SnapshotShelf::SafeName("FM/main"), SnapshotShelf::SafeName("FM:main"));
    // Plain replacement of '/' by '_' would make these two equal, so SafeName must keep them apart
    // by more than that.
    EXPECT_NE(SnapshotShelf::SafeName("FM/main"), SnapshotShelf::SafeName("FM_main"));
    // Both names exceed 80 characters and differ only in the last one, which shortening alone
    // would drop.
    EXPECT_NE(SnapshotShelf::SafeName(std::string(300, 'a') + "1"),
              SnapshotShelf::SafeName(std::string(300, 'a') + "2"));
}

TEST(SnapshotShelfTest, KeepsSnapshotsPerProcessorNewestFirstWithTheirNotes) {
    QTemporaryDir dir;
    SnapshotShelf shelf(fs::path(dir.path().toStdString()) / "snapshots");
    shelf.SetProcessor("FM main");
    EXPECT_TRUE(shelf.List().empty());
    Snapshot snapshot;
    snapshot.version = "V1.23";
    std::string error;
    const auto first = shelf.Keep(snapshot, "first", error);
    ASSERT_TRUE(first) << error;
    snapshot.bypass = true;
    const auto second = shelf.Keep(snapshot, "second\nline", error);
    ASSERT_TRUE(second) << error;
    const auto third = shelf.Keep(snapshot, "", error);
    ASSERT_TRUE(third) << error;
    const auto entries = shelf.List();
    ASSERT_EQ(entries.size(), 3u);
    // Newest first: the third snapshot kept is listed first.
    EXPECT_EQ(entries[0].file, third->file);
    EXPECT_EQ(entries[1].note, "second line");
    EXPECT_EQ(entries[2].note, "first");
    EXPECT_EQ(entries[0].note, "");
    // Snapshots lie in a folder named by SafeName of the processor.
    EXPECT_EQ(entries[0].file.parent_path().filename().string(),
              SnapshotShelf::SafeName("FM main"));
    // Another processor has its own.
    shelf.SetProcessor("STL");
    // After SetProcessor the shelf lists only the new processor's folder.
    EXPECT_TRUE(shelf.List().empty());
}

TEST(SnapshotShelfTest, ASnapshotIsListedAtTheTimeItWasTakenNotWhenItWasKept) {
    QTemporaryDir dir;
    SnapshotShelf shelf(fs::path(dir.path().toStdString()) / "snapshots");
    shelf.SetProcessor("FM main");
    std::string error;
    Snapshot now;
    ASSERT_TRUE(shelf.Keep(now, "taken now", error)) << error;
    Snapshot imported;
    // origin.at is the time the snapshot was taken; the other snapshot leaves it unset and is kept
    // first.
    imported.origin.at = "2025-03-01T08:00:00Z";
    const auto old = shelf.Keep(imported, "imported", error);
    ASSERT_TRUE(old) << error;
    // when is origin.at converted from UTC to local time and shown to the second.
    const QString expected = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC)
                                 .toLocalTime()
                                 .toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(old->when, expected.toStdString());
    const auto entries = shelf.List();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].note, "taken now");
    // The imported snapshot, though kept later, is listed after because it was taken earlier.
    EXPECT_EQ(entries[1].note, "imported");
}

TEST(SnapshotShelfTest, DifferencesAreRowsOfWhatThenAndNow) {
    Snapshot then;
    then.parameters = {{{0, 0, 0}, "AGC", "AGC Drive", 10, "5.0 dB"},
                       {{0, 0, 1}, "AGC", "Gate Threshold", 3, "-50 dB"},
                       {{5, 0, 0}, "System > Clock", "Hours", 4, "04", true}};
    then.presetCount = 1;
    then.presets = {{0, "NEWS", ByteString(20, 1)}};
    Snapshot now = then;
    now.parameters[0].value = 14;
    now.parameters[0].shown = "7.0 dB";
    now.parameters[2].value = 5; // a live reading is no difference
    now.parameters[2].shown = "05";
    now.presets[0].name = "NEWS 2";
    now.bypass = true;
    // Rows follow parameters, bypass, then presets. A parameter is labelled by section and name
    // with its shown text, bypass reads off/on, and the preset at index 0 is labelled U1 with
    // quoted names.
    const std::vector<SnapshotDiffRow> expected{
        {"AGC > AGC Drive", "5.0 dB", "7.0 dB"},
        {"bypass", "off", "on"},
        {"U1 renamed", "\"NEWS\"", "\"NEWS 2\""},
    };
    EXPECT_EQ(SnapshotDiffRows(then, now), expected);
    // Identical snapshots give no rows.
    EXPECT_TRUE(SnapshotDiffRows(then, then).empty());
}

} // namespace
