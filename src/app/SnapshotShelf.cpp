/*
 * Files a processor's snapshots on disk and reads them back. Each snapshot is a ".json" file in
 * the processor's folder, named by the UTC moment it was taken, with an optional one-line ".note"
 * file of the same stem beside it. List parses those stems back into local times and sorts the
 * entries, and Keep writes a new pair and then returns the entry as List reads it, so both give
 * the same form of entry.
 */
#include "app/SnapshotShelf.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include <QDateTime>
#include <QString>

#include "snapshot/SnapshotEncoding.h"
#include "snapshot/SnapshotFile.h"

namespace {
constexpr std::size_t kMaxName = 80;
constexpr std::size_t kDigestChars = 8;
const char* const kStampFormat = "yyyyMMdd'T'HHmmsszzz'Z'";
constexpr int kStampChars = 19; // "20261211T043015123Z"

bool Kept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}
} // namespace

std::string SnapshotShelf::SafeName(const std::string& processor) {
    std::string safe;
    bool changed = processor.empty();
    for (char c : processor) {
        safe.push_back(Kept(c) ? c : '_');
        changed = changed || !Kept(c);
    }
    // A name of dots alone would name this folder or its parent; a leading dot would hide it.
    if (!safe.empty() && safe.front() == '.') {
        safe.front() = '_';
        changed = true;
    }
    // The name keeps 71 characters (80 less the 8 digest characters and the '-'), so a cut name
    // with its digest comes to exactly 80.
    const std::size_t room = kMaxName - kDigestChars - 1;
    if (safe.size() > room) {
        safe.resize(room);
        changed = true;
    }
    // The digest is taken over the original name, not the safe one. An empty name gets only the 8
    // digest characters, and "a/b" becomes "a_b-" followed by the digest's first 8 characters.
    if (changed) {
        safe += (safe.empty() ? "" : "-") +
                SnapshotEncoding::Sha256(std::string_view(processor)).substr(0, kDigestChars);
    }
    return safe;
}

std::filesystem::path SnapshotShelf::Folder() const {
    return root_ / SafeName(processor_);
}

std::vector<SnapshotShelf::Entry> SnapshotShelf::List() const {
    std::vector<Entry> entries;
    std::error_code ec;
    // With the error_code overload, a folder that is missing or cannot be read gives an empty list
    // instead of throwing.
    for (const auto& item : std::filesystem::directory_iterator(Folder(), ec)) {
        const std::filesystem::path& file = item.path();
        if (file.extension() != ".json") {
            continue;
        }
        const QString stem = QString::fromStdString(file.stem().string());
        // Only the first 19 characters are parsed, so a stem with a "-2" suffix from Keep still
        // yields its moment.
        QDateTime at =
            QDateTime::fromString(stem.left(kStampChars), QString::fromLatin1(kStampFormat));
        if (!at.isValid()) {
            continue;
        }
        // The format matches the 'Z' as literal text, so the parsed time is marked UTC here;
        // otherwise it would be read as local time.
        at.setTimeSpec(Qt::UTC);
        Entry entry;
        entry.file = file;
        entry.when = at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        // A missing ".note" file leaves the note empty.
        std::ifstream note(std::filesystem::path(file).replace_extension(".note"));
        std::getline(note, entry.note);
        entries.push_back(std::move(entry));
    }
    // The stamps sort as the times they name.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.file.stem() > b.file.stem(); });
    return entries;
}

std::optional<SnapshotShelf::Entry>
SnapshotShelf::Keep(const Snapshot& snapshot, const std::string& note, std::string& error) const {
    std::error_code ec;
    std::filesystem::create_directories(Folder(), ec);
    if (ec) {
        error = "Cannot make the folder " + Folder().string() + ": " + ec.message();
        return std::nullopt;
    }
    // Filed under the moment it was taken, so an imported snapshot takes its place among the
    // others by that moment, not by the moment of the import; without a readable time, now.
    QDateTime at = QDateTime::fromString(QString::fromStdString(snapshot.origin.at), Qt::ISODate);
    if (!at.isValid()) {
        at = QDateTime::currentDateTimeUtc();
    }
    const std::string stamp =
        at.toUTC().toString(QString::fromLatin1(kStampFormat)).toStdString();
    std::filesystem::path file = Folder() / (stamp + ".json");
    // Two snapshots with the same moment become "stamp.json", "stamp-2.json", "stamp-3.json" and
    // so on.
    for (int n = 2; std::filesystem::exists(file); ++n) {
        file = Folder() / (stamp + "-" + std::to_string(n) + ".json");
    }
    if (!SnapshotFile::Save(snapshot, file.string(), error)) {
        return std::nullopt;
    }
    // One line: a note typed over several lines keeps its words.
    std::string line = note;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    // No ".note" file is written for an empty note; List then reads an empty note.
    if (!line.empty()) {
        std::ofstream(std::filesystem::path(file).replace_extension(".note")) << line << "\n";
    }
    // The entry is looked up through List, so its "when" and "note" are read back from disk.
    for (Entry& entry : List()) {
        if (entry.file == file) {
            return entry;
        }
    }
    error = "The snapshot " + file.string() + " was written but cannot be listed";
    return std::nullopt;
}
