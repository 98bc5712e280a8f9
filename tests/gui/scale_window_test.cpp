// The window on displays of other densities: each case runs on an X server of its own, started at
// that DPI (and, as GNOME and KDE do, with Xft.dpi in its resources), and the window is built as
// the program builds it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/desktop.hpp"
#include "input/drop_targets.hpp"
#include "platform/process.hpp"
#include "support/window_layout.hpp"
#include "support/x_server.hpp"
#include "tk/tk.hpp"

extern char** environ;

namespace vantrel::testing {
namespace {
namespace fs = std::filesystem;

struct ScaleCase {
  const char* name;
  int server_dpi;
  std::optional<int> xft_dpi;  // merged into the server's resources, as a desktop does
  int width, height;           // the window's size
  int frame_padding;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class Scale : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    const ScaleCase& c = GetParam();
    server_.emplace(c.server_dpi);
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    if (c.xft_dpi) {
      const fs::path resources =
          fs::temp_directory_path() / ("vantrel_xrdb_" + std::to_string(::getpid()));
      std::ofstream(resources) << "Xft.dpi:\t" << *c.xft_dpi << "\n";
      const auto r = run_captured(
          {.args = {"xrdb", "-display", server_->display(), "-merge", resources.string()},
           .search = SearchPath::yes});
      fs::remove(resources);
      ASSERT_TRUE(r) << describe(r.error().error);
      ASSERT_EQ(r->exit_code, 0) << r->err;
    }
    const char* display = std::getenv("DISPLAY");
    old_display_ = display ? display : "";
    ::setenv("DISPLAY", server_->display().c_str(), 1);
    auto created = tk::Interp::create();
    ASSERT_TRUE(created) << created.error();
    interp_ = std::move(*created);
    // As the program starts.
    use_desktop_dpi(*interp_);
    DnD_AVAILABLE = load_dnd(*interp_);
    program_ = fs::temp_directory_path() / ("vantrel_scale_" + std::to_string(::getpid()));
    fs::create_directories(program_);
    app_ = std::make_unique<App>(*interp_, program_.string());
    interp_->check({"update"});
  }
  void TearDown() override {
    app_.reset();
    interp_.reset();
    ::setenv("DISPLAY", old_display_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(program_, ec);
  }
  int number(const std::vector<std::string>& words) { return std::stoi(interp_->check(words)); }

  std::optional<XServer> server_;
  std::string old_display_;
  std::unique_ptr<tk::Interp> interp_;
  std::unique_ptr<App> app_;
  fs::path program_;
};

TEST_P(Scale, TheWindowFollowsTheScaleAndShowsEveryWidgetWhole) {
  const ScaleCase& c = GetParam();
  expect_whole_window(*interp_, c.width, c.height);
  EXPECT_EQ(interp_->check({Widgets().content, "cget", "-padding"}),
            std::to_string(c.frame_padding));
  // The text follows the same scale as the window: a line of text is about 17 pixels at 96 DPI.
  const double scale = c.width / 700.0;
  const int line = number({"font", "metrics", "TkDefaultFont", "-linespace"});
  EXPECT_NEAR(line, 17 * scale, 3 * scale) << "a line of text is " << line << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Displays, Scale,
                         ::testing::Values(ScaleCase{"At96Dpi", 96, std::nullopt, 700, 300, 16},
                                           ScaleCase{"At144Dpi", 144, std::nullopt, 1050, 450, 24},
                                           ScaleCase{"At192Dpi", 192, std::nullopt, 1400, 600, 32},
                                           ScaleCase{"At96DpiWithXftDpi192", 96, 192, 1400, 600,
                                                     32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::testing
