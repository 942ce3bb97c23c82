// The conversion window on a real X server with a window manager (fixture x11): a placement saved
// at close and restored at the next show, before the window is mapped, gives back the same
// window, session after session. What the window is like is read from the X server itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>

#include "conversion/window/UPlgExecute.h"
#include "settings/IniDocument.h"
#include "settings/placement/FormPlacement.h"
#include "tests/support/TestDatabases.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace {

// Generous: a loaded machine running the sanitizer build is slow to map and configure.
constexpr int kWaitMs = 30000;

class TX11Environment : public testing::Environment {
 public:
  void SetUp() override {
    const char* dir = std::getenv("MORVEL_X_DIR");
    std::string display;
    if (!dir || !(std::ifstream(std::string(dir) + "/display") >> display))
      throw std::runtime_error("no X server: run through ctest (fixture x11)");
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "frame_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new TX11Environment);

QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(kWaitMs) || process.exitCode() != 0) return {};
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// A window as the X server has it: the client area in root coordinates, the frame extents the
// window manager announced, and its state atoms.
struct TServerWindow {
  QRect client;
  QMargins extents;
  bool framed = false;
  QString state;
  QRect Frame() const { return client.marginsAdded(extents); }
};

int Field(const QString& text, const QString& label) {
  QRegularExpressionMatch m = QRegularExpression(label + ":\\s*(-?\\d+)").match(text);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TServerWindow ServerWindow(const QWidget& window) {
  const QString id = QString::number(window.winId());
  TServerWindow server;
  const QString info = Run("xwininfo", {"-id", id});
  server.client = QRect(Field(info, "Absolute upper-left X"), Field(info, "Absolute upper-left Y"),
                        Field(info, "Width"), Field(info, "Height"));
  QRegularExpressionMatch m = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)")
                                  .match(Run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
  if (m.hasMatch()) {  // left, right, top, bottom
    server.framed = true;
    server.extents = QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                              m.captured(4).toInt());
  }
  server.state = Run("xprop", {"-id", id, "_NET_WM_STATE"});
  return server;
}

bool Maximised(const TServerWindow& server) {
  return server.state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
         server.state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }

// Shown, framed by the window manager, the restored placement settled, and what the toolkit
// believes agrees with the server.
void ShowSettled(QWidget& window) {
  window.show();
  ASSERT_TRUE(WaitFor([&] {
    if (!window.windowHandle()->isExposed() || settings::PlacementPending(window)) return false;
    const TServerWindow server = ServerWindow(window);
    return server.framed && server.client == window.geometry() &&
           server.extents == settings::FrameMarginsOf(window);
  })) << "never framed and settled; server "
      << testing::PrintToString(ServerWindow(window).client) << ", toolkit "
      << testing::PrintToString(window.geometry());
}

QRect SavedFrame(const std::string& file) {
  settings::TIniDocument ini = settings::TIniDocument::LoadFromFile(file);
  const std::string section = "FORM_PLG_MORVEL";
  return QRect(ini.ReadInteger(section, "Left", -1), ini.ReadInteger(section, "Top", -1),
               ini.ReadInteger(section, "Width", -1), ini.ReadInteger(section, "Height", -1));
}

int SavedState(const std::string& file) {
  return settings::TIniDocument::LoadFromFile(file).ReadInteger("FORM_PLG_MORVEL", "WindowState",
                                                                -1);
}

class WindowFrame : public testing::Test {
 protected:
  WindowFrame() { setenv("XDG_CONFIG_HOME", config_.c_str(), 1); }

  // The first session: no placement yet; the window is put at client, framed, and closed.
  QRect FirstSession(const QRect& client) {
    conversion::TPlgExecuteFRM window;
    ShowSettled(window);
    settingsFile_ = window.SettingsFile();
    // Fresh margins first: the toolkit converts a client position for the window manager with
    // the margins it last read.
    settings::FrameMarginsOf(window);
    window.setGeometry(client);
    EXPECT_TRUE(WaitFor([&] { return ServerWindow(window).client == client; }));
    const QRect frame = ServerWindow(window).Frame();
    window.close();
    EXPECT_EQ(SavedFrame(settingsFile_), frame) << "the outer frame is what is saved";
    return frame;
  }

  std::string config_ = testdb::TempDir() + "/" + testdb::UniqueName("frameconfig");
  std::string settingsFile_;
};

TEST_F(WindowFrame, FiveSessionsGiveBackTheSameClientAreaAndFrame) {
  const QRect client(150, 120, 700, 400);
  const QRect frame = FirstSession(client);
  ASSERT_NE(frame, client) << "no window manager frame";
  for (int session = 2; session <= 6; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    auto window = std::make_unique<conversion::TPlgExecuteFRM>();
    ShowSettled(*window);
    const TServerWindow server = ServerWindow(*window);
    EXPECT_EQ(server.client, client);
    EXPECT_EQ(server.Frame(), frame);
    window->close();
    EXPECT_EQ(SavedFrame(settingsFile_), frame);
    EXPECT_EQ(SavedState(settingsFile_), 1);
  }
}

TEST_F(WindowFrame, MaximisedStaysMaximisedSessionAfterSession) {
  FirstSession(QRect(200, 150, 640, 380));
  QRect maximised;
  {
    conversion::TPlgExecuteFRM window;
    ShowSettled(window);
    window.showMaximized();
    // The state atoms come before the new size: wait for the frame to fill the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(WaitFor([&] {
      const TServerWindow server = ServerWindow(window);
      return Maximised(server) && server.Frame() == area && window.isMaximized() &&
             server.client == window.geometry() &&
             server.extents == settings::FrameMarginsOf(window);
    }));
    maximised = ServerWindow(window).Frame();
    window.close();
  }
  EXPECT_EQ(SavedState(settingsFile_), 3);
  EXPECT_EQ(SavedFrame(settingsFile_), maximised);
  for (int session = 3; session <= 5; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    conversion::TPlgExecuteFRM window;
    window.show();
    ASSERT_TRUE(WaitFor([&] {
      const TServerWindow server = ServerWindow(window);
      return Maximised(server) && window.isMaximized() && server.Frame() == maximised &&
             server.client == window.geometry();
    })) << "server frame "
        << testing::PrintToString(ServerWindow(window).Frame());
    window.close();
    EXPECT_EQ(SavedState(settingsFile_), 3);
    EXPECT_EQ(SavedFrame(settingsFile_), maximised);
  }
}

// A placement saved on a larger screen than this one (one dimension the same, so it applies).
struct TLargerScreenCase {
  const char* name;
  QSize savedScreen;
  QRect savedFrame;
  QRect expectedFrame;  // on the fixture's 1280x1024 screen
};

void PrintTo(const TLargerScreenCase& c, std::ostream* os) { *os << c.name; }

class LargerScreen : public WindowFrame, public testing::WithParamInterface<TLargerScreenCase> {};

TEST_P(LargerScreen, IsBroughtBackOntoTheScreen) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
  const TLargerScreenCase& c = GetParam();
  conversion::TPlgExecuteFRM window;
  std::ofstream(window.SettingsFile())
      << "[FORM_PLG_MORVEL]\nScrWidth=" << c.savedScreen.width()
      << "\nScrHeight=" << c.savedScreen.height()
      << "\nWindowState=1\nWidth=" << c.savedFrame.width() << "\nHeight=" << c.savedFrame.height()
      << "\nLeft=" << c.savedFrame.x() << "\nTop=" << c.savedFrame.y() << "\n";
  ShowSettled(window);
  EXPECT_EQ(ServerWindow(window).Frame(), c.expectedFrame);
  window.close();
  EXPECT_EQ(SavedFrame(window.SettingsFile()), c.expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(Placements, LargerScreen,
                         testing::Values(TLargerScreenCase{"WiderScreenRightOfThisOne",
                                                           {2560, 1024},
                                                           {1900, 100, 700, 400},
                                                           {580, 100, 700, 400}},
                                         TLargerScreenCase{"WiderScreenLeftOfThisOne",
                                                           {2560, 1024},
                                                           {-1500, -40, 700, 400},
                                                           {0, 0, 700, 400}},
                                         TLargerScreenCase{"TallerScreenAndTallerWindow",
                                                           {1280, 2048},
                                                           {100, 1500, 700, 1400},
                                                           {100, 0, 700, 1024}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
