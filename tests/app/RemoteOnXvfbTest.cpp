/*
 * Runs the remote program on an Xvfb display against a simulator process, with the state each test
 * needs kept apart per test. SetUp gives each test its own temporary folder with settings, work
 * and tmp subfolders and points Qt's user settings at it, and TearDown kills the remote, stops the
 * simulator expecting exit code 0, and removes the folder. A test calls StartDisplayAndSimulator
 * first, which records the simulator's port and loads the shipped skin. StoreSettings then writes
 * that port, and StartRemoteWindow launches the remote and waits for its window. The remaining
 * helpers read skin geometry, send keys with xdotool, read the window, and run the control tool
 * against the simulator's port.
 */
#include "app/RemoteOnXvfbTest.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <unistd.h>

#include <QSettings>

#include "link/CConnectionSettings.h"
#include "skin/CSkin.h"
#include "skin/CSkinManager.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

RemoteOnXvfbTest::RemoteOnXvfbTest() = default;
RemoteOnXvfbTest::~RemoteOnXvfbTest() = default;

void RemoteOnXvfbTest::SetUp() {
    // GTEST_SKIP returns from SetUp at once, so dir_ stays empty and TearDown removes nothing.
    if (const auto missing = XvfbDisplay::MissingTool()) {
        GTEST_SKIP() << *missing << " is not installed";
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep the folders of concurrent runs and of different tests
    // apart; remove_all clears one left behind by an earlier run.
    dir_ = fs::temp_directory_path() /
           ("solvei-xvfb-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(dir_);
    for (const char* sub : {"settings", "work", "tmp"}) {
        fs::create_directories(dir_ / sub);
    }
    const QString settingsDir = QString::fromStdString(Path("settings"));
    // Both formats are redirected, so whichever one QSettings uses is written under the test
    // folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
}

void RemoteOnXvfbTest::TearDown() {
    if (remote_) {
        // The remote is killed outright, while the simulator gets SIGTERM and must exit with 0
        // within 10 s.
        remote_->Stop(SIGKILL, 10s);
    }
    if (sim_) {
        EXPECT_EQ(sim_->Stop(SIGTERM, 10s), 0) << "the simulator did not end cleanly";
    }
    if (!dir_.empty()) {
        fs::remove_all(dir_);
    }
}

bool RemoteOnXvfbTest::StartDisplayAndSimulator() {
    if (!display_.Start("1280x800x24")) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    // StartSimulator fills sim_ and returns the port it announced, or nothing.
    const auto port = StartSimulator(sim_);
    if (!port) {
        ADD_FAILURE() << "the simulator did not say where it listens";
        return false;
    }
    simPort_ = *port;
    const fs::path shipped(SOLVEI_SHIPPED_SKIN);
    // The manager looks in the folder holding the shipped skin and loads it by its file name;
    // errors it reports go to boxes_.
    skin_ = std::make_unique<CSkinManager>(shipped.parent_path().string(), std::string(), boxes_);
    if (!skin_->ChangeSkin(shipped.filename().string())) {
        ADD_FAILURE() << "the shipped skin did not load";
        return false;
    }
    return true;
}

bool RemoteOnXvfbTest::StartSimulatorOn(unsigned short port) {
    sim_ = std::make_unique<TestProcess>(
        std::vector<std::string>{SOLVEI_SIM_PATH, "--udp", "127.0.0.1:" + std::to_string(port)},
        std::map<std::string, std::string>{});
    const auto line = sim_->ReadLine(10s);
    return line && line->rfind("udp 127.0.0.1:", 0) == 0;
}

// Loads the stored settings first, so only host, port and a given lock code change, and the other
// fields keep their saved values; both stores are written.
void RemoteOnXvfbTest::StoreSettings(std::optional<int> lockCode) const {
    CConnectionSettings settings;
    settings.ReadRegistry();
    settings.Load();
    settings.host = "127.0.0.1";
    settings.port = simPort_;
    if (lockCode) {
        settings.lockCode = *lockCode;
    }
    settings.Save();
    settings.WriteRegistry();
}

// Returns the settled window's top-left corner, or nothing after adding a failure; each wait
// allows 20 s.
std::optional<QPoint> RemoteOnXvfbTest::StartRemoteWindow() {
    remote_ = StartRemote(display_, Path("work"), Path("settings"), Path("tmp"));
    std::optional<std::string> id;
    // The assignment inside the predicate keeps the id that was found for the geometry wait below.
    if (!XvfbDisplay::WaitFor([&] { return (id = display_.MainWindowId()).has_value(); }, 20s)) {
        ADD_FAILURE() << "no main window";
        return std::nullopt;
    }
    const auto settled = display_.SettledGeometry(*id, 20s);
    if (!settled) {
        ADD_FAILURE() << "the main window did not settle";
        return std::nullopt;
    }
    return settled->topLeft();
}

std::string RemoteOnXvfbTest::Path(const std::string& sub) const {
    return (dir_ / sub).string();
}

std::string RemoteOnXvfbTest::ShotPath(const std::string& name) const {
    // A non-empty SOLVEI_SHOT_DIR keeps screenshots outside the test folder, which TearDown
    // removes.
    const char* keep = std::getenv("SOLVEI_SHOT_DIR");
    return keep != nullptr && *keep != '\0' ? (fs::path(keep) / name).string() : Path(name);
}

QRect RemoteOnXvfbTest::KeyRect(const char* section) const {
    // The place comes from the section's offsets, the size from its "up" image, and the size is
    // empty when the skin has no such image.
    const QImage* up = Skin().GetImage(section, "up", 1);
    return QRect(
        QPoint(Skin().GetLong(section, "offset_left"), Skin().GetLong(section, "offset_top")),
        up != nullptr ? up->size() : QSize(0, 0));
}

QRect RemoteOnXvfbTest::SectionRect(const char* section) const {
    return QRect(Skin().GetLong(section, "offset_left"), Skin().GetLong(section, "offset_top"),
                 Skin().GetLong(section, "width"), Skin().GetLong(section, "height"));
}

CSkin& RemoteOnXvfbTest::Skin() const {
    // Valid only after StartDisplayAndSimulator has created skin_ and loaded a skin.
    return *skin_->Current();
}

void RemoteOnXvfbTest::Key(const std::string& keys) const {
    EXPECT_EQ(display_.X({"/usr/bin/xdotool", "key", keys}).exitCode, 0) << keys;
}

std::string RemoteOnXvfbTest::WindowName() const {
    const auto id = display_.MainWindowId();
    return id ? display_.WindowName(*id) : std::string();
}

std::optional<QPoint> RemoteOnXvfbTest::WindowPlace() const {
    const auto id = display_.MainWindowId();
    const auto geometry = id ? display_.Geometry(*id) : std::nullopt;
    return geometry ? std::optional<QPoint>(geometry->topLeft()) : std::nullopt;
}

TestProcess::Result RemoteOnXvfbTest::Ctl(std::vector<std::string> command) const {
    command.insert(command.begin(),
                   {SOLVEI_CTL_PATH, "--host", "127.0.0.1", "--port", std::to_string(simPort_)});
    // The control tool runs with a 20 s limit.
    return TestProcess::Run(command, {}, 20s);
}
