/*
 * Command-line tool for skin authors. main hands the command line to Run. Run answers help and
 * version itself and passes the whole argv to preview and pages. Any other name is looked up in
 * kCommands, its argument count is checked, and its function gets the arguments after the name.
 * check and dump parse a script through ParseScript, with messages printed on stderr by
 * StderrMessages, and check then looks on disk for each image and icon file and its twin. Every
 * path ends in 0, kFailure or kUsageError, and main turns any escaped exception into kFailure.
 */
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImageReader>
#include <QSize>

#include "skin/ArchiveIndex.h"
#include "skin/CSkin.h"
#include "skin/IMessageBox.h"
#include "skin/SkinFileSource.h"
#include "tools/CFileReader.h"
#include "SkinJson.h"
#include "SkinPacker.h"

#ifdef SOLVEI_SKIN_PREVIEW
#include "SkinPreview.h"
#endif
#ifdef SOLVEI_SKIN_PAGES
#include "SkinPages.h"
#include "SolveiVersion.h"
#endif

namespace {

// These match the exit codes kUsage promises: 1 for a command that ran and failed, 2 for a command
// line that could not be understood.
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

// Larger files are no skin script, and no program the tool handles.
constexpr std::size_t kMaxScriptBytes = 16 * 1024 * 1024;
// List and Extract check the file against this limit before the archive index or file source reads
// it, since the file may be a whole program with an archive appended.
constexpr std::size_t kMaxProgramBytes = std::size_t{1} << 30;

constexpr char kUsage[] =
    "usage: solvei-skin COMMAND ARGUMENTS\n"
    "The skin author's tool: checks, packs, lists and previews skins of Solvei Remote.\n"
    "  check SCRIPT              parse a skin script; report the first syntax error\n"
    "  dump SCRIPT               the script's images, icons, numbers and texts as JSON\n"
    "  pack FOLDER ARCHIVE       pack every file under FOLDER into a skin archive\n"
    "  append EXECUTABLE FOLDER  pack FOLDER and put the archive behind EXECUTABLE\n"
    "  list FILE                 the entry names of the archive in FILE\n"
    "  extract FILE NAME         write the entry NAME of the archive in FILE to stdout\n"
    "  preview [FOLDER]          show the skinned windows (default: the built-in skin)\n"
    "  pages DESCRIPTION OUTDIR [--skin FOLDER]\n"
    "                            render every page of a control description as PNGs\n"
    "  --help, --version         this text; the program's version\n"
    "exit codes: 0 done, 1 failed (a syntax error or missing image included), 2 usage\n";

// The tool reports on stderr itself; nothing is shown in a box.
class StderrMessages : public IMessageBox {
public:
    // The caption and icon are dropped; each message becomes one line of stderr.
    void Show(const std::string& text, const std::string&, Icon) override {
        std::cerr << text << '\n';
    }
};

// Parses the script file into skin; false (reported) on a read or syntax error.
bool ParseScript(const std::string& path, CSkin& skin) {
    std::string error;
    // A file that cannot be read or exceeds kMaxScriptBytes gives no bytes and an error text,
    // which is printed as is.
    const auto bytes = CFileReader::Read(path, kMaxScriptBytes, error);
    if (!bytes) {
        std::cerr << "solvei-skin: " << error << '\n';
        return false;
    }
    // text must outlive both Parse and ErrorLine, which take its c_str: the error position is an
    // offset into this same text.
    const std::string text = CSkin::ScriptText(std::vector<char>(bytes->begin(), bytes->end()));
    try {
        skin.Parse(text.c_str());
    } catch (const CSkin::SKIN_EXEPTION& error) {
        // ErrorLine turns the exception's position in text into a line number for the author.
        std::cerr << "Error (" << error.code << ") in line "
                  << CSkin::ErrorLine(text.c_str(), error.position) << '\n';
        return false;
    }
    return true;
}

// A twin of twice the size is optional, but one the window cannot use (unreadable, or not
// exactly twice its image) is an author's mistake the screen would hide: the image is shown.
// True when the twin of the image at imagePath was reported.
bool ReportUnusableTwin(const std::string& folder, const std::string& key,
                        const std::string& file, const std::string& imagePath) {
    std::error_code ec;
    // The twin's name is derived from the image's file name; no twin on disk is no fault, so false
    // is returned.
    const std::string twinFile = CSkin::TwinFile(file);
    const std::string twinPath = SkinFileSource::DiskPath(folder, twinFile);
    if (!std::filesystem::is_regular_file(twinPath, ec)) {
        return false;
    }
    const QSize image = QImageReader(QString::fromStdString(imagePath)).size();
    const QSize twin = QImageReader(QString::fromStdString(twinPath)).size();
    // An invalid size means the twin's header could not be read as any image format Qt knows.
    if (!twin.isValid()) {
        std::cerr << "solvei-skin: " << key << ": " << twinFile << " cannot be read as an image\n";
        return true;
    }
    // If the main image itself is unreadable its size is invalid and the comparison is skipped.
    // Example: a 40x20 image needs a twin of exactly 80x40; 80x41 is reported.
    if (image.isValid() && twin != image * 2) {
        std::cerr << "solvei-skin: " << key << ": " << twinFile << " is " << twin.width() << "x"
                  << twin.height() << ", not twice " << file << " (" << image.width() << "x"
                  << image.height() << ")\n";
        return true;
    }
    return false;
}

// Every image and icon file the script names must stand in the script's folder, with a twin
// the window can use if it has one: that is what the author wants to know before shipping.
int ReportFileFaults(const std::string& script, const CSkin& skin) {
    // Image paths in the script are resolved against the folder that holds the script.
    const std::string folder = std::filesystem::path(script).parent_path().string();
    int faults = 0;
    // Images and icons are checked alike, entries without a file name are skipped, and every fault
    // is printed before returning so the author sees all of them at once.
    for (const auto* table : {&skin.Images(), &skin.Icons()}) {
        for (const auto& [key, entry] : *table) {
            if (entry.file.empty()) {
                continue;
            }
            std::error_code ec;
            const std::string path = SkinFileSource::DiskPath(folder, entry.file);
            if (!std::filesystem::is_regular_file(path, ec)) {
                std::cerr << "solvei-skin: " << key << ": " << entry.file << " is missing ("
                          << path << ")\n";
                ++faults;
            } else if (ReportUnusableTwin(folder, key, entry.file, path)) {
                ++faults;
            }
        }
    }
    // Any number of faults collapses to the single failure code.
    return faults == 0 ? 0 : kFailure;
}

int Check(const std::vector<std::string>& args) {
    StderrMessages messages;
    CSkin skin(nullptr, messages);
    // A script that does not parse has no reliable file list, so the file checks are skipped.
    if (!ParseScript(args[0], skin)) {
        return kFailure;
    }
    return ReportFileFaults(args[0], skin);
}

int Dump(const std::vector<std::string>& args) {
    StderrMessages messages;
    CSkin skin(nullptr, messages);
    if (!ParseScript(args[0], skin)) {
        return kFailure;
    }
    std::cout << SkinJson(skin);
    return 0;
}

int Pack(const std::vector<std::string>& args) {
    std::string error;
    const auto archive = SkinPacker::Pack(args[0], error);
    if (!archive) {
        std::cerr << "solvei-skin: " << error << '\n';
        return kFailure;
    }
    // An existing archive is replaced; a write error may only show when the stream is flushed,
    // which is why the state is checked after close.
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive->data()),
              static_cast<std::streamsize>(archive->size()));
    out.close();
    if (!out) {
        std::cerr << "solvei-skin: cannot write " << args[1] << '\n';
        return kFailure;
    }
    return 0;
}

int Append(const std::vector<std::string>& args) {
    std::string error;
    if (!SkinPacker::Append(args[0], args[1], error)) {
        std::cerr << "solvei-skin: " << error << '\n';
        return kFailure;
    }
    return 0;
}

int List(const std::vector<std::string>& args) {
    std::string error;
    if (!CFileReader::Check(args[0], kMaxProgramBytes, error)) {
        std::cerr << "solvei-skin: " << error << '\n';
        return kFailure;
    }
    // An index is built only for a file that passed the size check; a file without an appended
    // archive is a failure, not an empty list.
    const ArchiveIndex index = ArchiveIndex::FromFile(args[0]);
    if (!index.HasArchive()) {
        std::cerr << "solvei-skin: no skin archive in " << args[0] << '\n';
        return kFailure;
    }
    for (const auto& entry : index.Entries()) {
        std::cout << entry.name << '\n';
    }
    return 0;
}

int Extract(const std::vector<std::string>& args) {
    std::string error;
    if (!CFileReader::Check(args[0], kMaxProgramBytes, error)) {
        std::cerr << "solvei-skin: " << error << '\n';
        return kFailure;
    }
    SkinFileSource files(args[0]);
    // An absent result means no such entry; an entry that is present but empty writes nothing and
    // still succeeds.
    const auto data = files.ReadArchived(args[1]);
    if (!data) {
        std::cerr << "solvei-skin: no entry " << args[1] << " in " << args[0] << '\n';
        return kFailure;
    }
    if (!data->empty()) {
        std::fwrite(data->data(), 1, data->size(), stdout);
    }
    // The flush result is the exit code, so a failed write to stdout (for example a closed pipe)
    // reports failure.
    return std::fflush(stdout) == 0 ? 0 : kFailure;
}

// minArgs and maxArgs count only the arguments after the command name.
struct Command {
    std::string_view name;
    std::size_t minArgs;
    std::size_t maxArgs;
    int (*run)(const std::vector<std::string>&);
};

// Looked up by exact name in Run; a name not listed here is an unknown command.
constexpr Command kCommands[] = {
    {"check", 1, 1, Check},   {"dump", 1, 1, Dump}, {"pack", 2, 2, Pack},
    {"append", 2, 2, Append}, {"list", 1, 1, List}, {"extract", 2, 2, Extract},
};

// Without preview support compiled in, the command still exists but fails with kFailure rather
// than a usage error.
int Preview(int argc, char** argv) {
#ifdef SOLVEI_SKIN_PREVIEW
    return RunSkinPreview(argc, argv);
#else
    (void)argc;
    (void)argv;
    std::cerr << "solvei-skin: preview is not part of this build\n";
    return kFailure;
#endif
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return kUsageError;
    }
    const std::string_view name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (name == "version" || name == "--version") {
        std::cout << "solvei-skin " << SOLVEI_VERSION << "\n";
        return 0;
    }
    // The preview is the only command that needs a window system; it builds its own
    // application object from the whole command line.
    if (name == "preview") {
        return Preview(argc, argv);
    }
#ifdef SOLVEI_SKIN_PAGES
    if (name == "pages") {
        return RunSkinPages(argc, argv);
    }
#endif
    // args leaves out the program and command names, so args[0] is the first operand; run is
    // called only after the count check, which keeps the args[0] and args[1] reads in each command
    // in range.
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& command : kCommands) {
        if (command.name != name) {
            continue;
        }
        if (args.size() < command.minArgs || args.size() > command.maxArgs) {
            std::cerr << "solvei-skin: wrong number of arguments for " << name << "\n" << kUsage;
            return kUsageError;
        }
        return command.run(args);
    }
    std::cerr << "solvei-skin: unknown command " << name << "\n" << kUsage;
    return kUsageError;
}

} // namespace

int main(int argc, char** argv) {
    // Whatever goes wrong ends in one line and the failure code, never in an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "solvei-skin: unexpected failure: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "solvei-skin: unexpected failure\n";
    }
    return kFailure;
}
