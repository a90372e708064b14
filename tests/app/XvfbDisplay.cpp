/*
 * Starts and drives a private Xvfb server for the end-to-end tests, and launches the remote
 * program and the simulator beside it. Start has to succeed first, because every helper runs its
 * tool through X, which sets DISPLAY to the name Start recorded. Screenshots come from import;
 * window lookup, geometry, names and clicks come from xdotool, whose text output is parsed here.
 * The destructor stops the server, while the two free functions hand their processes to the caller
 * to stop.
 */
#include "app/XvfbDisplay.h"

#include <csignal>
#include <regex>
#include <sstream>
#include <unistd.h>

using namespace std::chrono_literals;

// server_ stays null when Start never ran, so there is nothing to stop.
XvfbDisplay::~XvfbDisplay() {
    if (server_) {
        server_->Stop(SIGTERM, 10s);
    }
}

// Each tool is probed with which, in order, and the first one that fails is reported.
std::optional<std::string> XvfbDisplay::MissingTool() {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
        if (TestProcess::Run({"/usr/bin/which", tool}, {}, 10s).exitCode != 0) {
            return std::string(tool);
        }
    }
    return std::nullopt;
}

bool XvfbDisplay::Start(const std::string& screen) {
    // Numbered away from the low numbers that other programs take first; a number in use
    // makes Xvfb end, and the next one is tried. Without -noreset the server restarts
    // whenever its last client leaves, and a program connecting at that moment is refused.
    for (int attempt = 0; attempt < 20 && name_.empty(); ++attempt) {
        // Numbers fall in 300..899 and step by 7 per attempt; for pid 12345, attempt 0 gives 300 +
        // 345 = 645 and attempt 1 gives 300 + 352 = 652.
        const std::string number = std::to_string(300 + (::getpid() + attempt * 7) % 600);
        // Each attempt replaces the process of the one before, so server_ ends up holding the
        // server whose number was accepted.
        server_ = std::make_unique<TestProcess>(
            std::vector<std::string>{"/usr/bin/Xvfb", ":" + number, "-displayfd", "1", "-screen",
                                     "0", screen, "-nolisten", "tcp", "-noreset"},
            std::map<std::string, std::string>{});
        // With -displayfd 1, Xvfb writes its display number to stdout once it is ready, so reading
        // that number back means this server owns it. A timeout or any other line leaves name_
        // empty and the loop tries again.
        if (server_->ReadLine(20s) == number) {
            name_ = ":" + number;
        }
    }
    return !name_.empty();
}

TestProcess::Result XvfbDisplay::X(const std::vector<std::string>& argv) const {
    // Only DISPLAY is passed, and each call is limited to 20 s.
    return TestProcess::Run(argv, {{"DISPLAY", name_}}, 20s);
}

QImage XvfbDisplay::Shot(const std::string& file) const {
    // A failed import yields a null image. Converting to RGB32 lets callers compare pixels
    // whatever format the file was read in.
    if (X({"/usr/bin/import", "-window", "root", file}).exitCode != 0) {
        return {};
    }
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

std::optional<std::string> XvfbDisplay::MainWindowId() const {
    // The pattern matches titles beginning "Solvei Remote" or "Solvei V".
    const auto found =
        X({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Solvei (Remote|V)"});
    std::istringstream ids(found.out);
    for (std::string id; std::getline(ids, id);) {
        const auto geometry = Geometry(id);
        // The search can also return small windows; the first id whose sides both exceed 100
        // pixels is taken.
        if (geometry && geometry->width() > 100 && geometry->height() > 100) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<QRect> XvfbDisplay::SettledGeometry(const std::string& id,
                                                  std::chrono::milliseconds deadline) const {
    std::optional<QRect> settled;
    std::optional<QRect> last = Geometry(id);
    WaitFor(
        [&] {
            // Waiting 300 ms before each reading keeps two matching readings at least that far
            // apart.
            QTest::qWait(300);
            const std::optional<QRect> now = Geometry(id);
            // A failed reading never counts as settled, and it replaces last, so the next reading
            // must match a real geometry.
            if (now && now == last) {
                settled = now;
            }
            last = now;
            return settled.has_value();
        },
        deadline);
    return settled;
}

std::optional<QRect> XvfbDisplay::Geometry(const std::string& id) const {
    const auto out = X({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id}).out;
    std::smatch m;
    // The --shell output puts X=, Y=, WIDTH= and HEIGHT= on separate lines, which \s+ spans. X and
    // Y may be negative for a window partly off the screen.
    if (!std::regex_search(out, m,
                           std::regex("X=(-?\\d+)\\s+Y=(-?\\d+)\\s+WIDTH=(\\d+)\\s+HEIGHT=(\\d+)"))) {
        return std::nullopt;
    }
    return QRect(std::stoi(m[1].str()), std::stoi(m[2].str()), std::stoi(m[3].str()),
                 std::stoi(m[4].str()));
}

std::string XvfbDisplay::WindowName(const std::string& id) const {
    std::string name = X({"/usr/bin/xdotool", "getwindowname", id}).out;
    // Trailing newlines are stripped so names compare equal to plain strings such as "Solvei
    // V1.23".
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

bool XvfbDisplay::Click(QPoint at) const {
    // One xdotool call both moves the pointer and clicks, so no other event can move it in
    // between.
    return X({"/usr/bin/xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()),
              "click", "1"})
               .exitCode == 0;
}

std::unique_ptr<TestProcess> StartRemote(const XvfbDisplay& display, const std::string& workDir,
                                         const std::string& settingsDir,
                                         const std::string& tmpDir,
                                         const std::map<std::string, std::string>& extraEnv) {
    std::map<std::string, std::string> env = {{"DISPLAY", display.Name()},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"SOLVEI_SETTINGS_DIR", settingsDir},
                                              {"TMPDIR", tmpDir}};
    // std::map::insert keeps existing keys, so extraEnv adds variables but never overrides
    // DISPLAY, QT_QPA_PLATFORM, SOLVEI_SETTINGS_DIR or TMPDIR.
    env.insert(extraEnv.begin(), extraEnv.end());
    // "sh" becomes $0, the working folder $1 and the program $2. The shell changes folder and then
    // execs, so the running process is the program itself, and the quotes keep paths with spaces
    // whole.
    return std::make_unique<TestProcess>(
        std::vector<std::string>{"/bin/sh", "-c", "cd \"$1\" && exec \"$2\"", "sh", workDir,
                                 SOLVEI_REMOTE_PATH},
        env);
}

std::optional<unsigned short> StartSimulator(std::unique_ptr<TestProcess>& sim) {
    // Port 0 lets the simulator choose a free port, which it reports on its first line.
    sim = std::make_unique<TestProcess>(
        std::vector<std::string>{SOLVEI_SIM_PATH, "--udp", "127.0.0.1:0"},
        std::map<std::string, std::string>{});
    const auto address = sim->ReadLine(10s);
    std::smatch match;
    if (!address || !std::regex_match(*address, match, std::regex("udp 127\\.0\\.0\\.1:(\\d+)"))) {
        return std::nullopt;
    }
    return static_cast<unsigned short>(std::stoul(match[1].str()));
}
