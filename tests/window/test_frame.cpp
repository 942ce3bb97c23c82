// The conversion window on a real X server with a window manager: a placement saved at close
// and restored at the next show, before the window is mapped, gives back the same window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "conversion/window/UPlgExecute.h"
#include "tests/support/TestDatabases.h"

namespace {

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

// Shows a window and waits until the window manager has framed it and it stopped moving.
QRect ShowFramed(QWidget& window) {
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  QElapsedTimer clock;
  clock.start();
  while (window.frameGeometry().size() == window.geometry().size() && clock.elapsed() < 5000)
    QTest::qWait(20);
  // A loaded machine may take a while to carry out the last move and resize.
  QRect last;
  for (int stable = 0; stable < 3 && clock.elapsed() < 10000; QTest::qWait(200)) {
    stable = window.geometry() == last ? stable + 1 : 0;
    last = window.geometry();
  }
  return last;
}

TEST(WindowFrame, ThreeSessionsGiveBackTheSameWindow) {
  const std::string config = testdb::TempDir() + "/" + testdb::UniqueName("frameconfig");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  QRect first;
  {
    conversion::TPlgExecuteFRM window;
    ShowFramed(window);
    ASSERT_NE(window.frameGeometry().size(), window.geometry().size()) << "no window manager frame";
    window.setGeometry(QRect(150, 120, 700, 400));
    first = ShowFramed(window);
    window.close();
  }
  for (int session = 2; session <= 4; ++session) {
    conversion::TPlgExecuteFRM window;
    const QRect shown = ShowFramed(window);
    EXPECT_EQ(shown.size(), first.size()) << "session " << session;
    EXPECT_EQ(shown.topLeft(), first.topLeft()) << "session " << session;
    window.close();
  }
}

}  // namespace
