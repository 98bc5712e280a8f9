// The drop handlers without a window: which field takes which item, and what is remembered.
#include "input/drop_targets.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/recording_view.hpp"
#include "support/scratch.hpp"
#include "tk/lists.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;
using testing::RecordingView;

class DropHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "songs.mp3");  // a folder, whatever its name says
  }
  std::string at(const char* name) const { return scratch_.at(name); }
  testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
};

TEST_F(DropHandlers, TheWindowSortsByKindThenFillsEmptyFieldsByPosition) {
  struct Fields {
    std::string audio, video, outdir;
    bool operator==(const Fields&) const = default;
  };
  struct Case {
    std::vector<std::string> items;
    Fields before, after;
    std::vector<std::string> saved;
  };
  const std::string out = at("out"), mp3_folder = at("songs.mp3");
  const Case cases[] = {
      {{"/v/x.MKV", "/a/y.mp3"}, {}, {"/a/y.mp3", "/v/x.MKV", ""}, {}},
      {{"/p/a.txt", "/p/b.doc"}, {}, {"/p/a.txt", "/p/b.doc", ""}, {}},
      {{"/v/only.mp4"}, {}, {"/v/only.mp4", "/v/only.mp4", ""}, {}},
      {{out}, {}, {out, "", out}, {"saved: " + out}},
      {{out}, {"", "", "/kept"}, {out, "", "/kept"}, {}},
      {{"/a/a.m4a", out}, {}, {"/a/a.m4a", out, out}, {"saved: " + out}},
      {{"/a/1.mp3", "/a/2.mp3"}, {}, {"/a/1.mp3", "/a/2.mp3", ""}, {}},
      {{mp3_folder, "/a/a.m4a", "/v/v.mp4"},
       {},
       {"/a/a.m4a", "/v/v.mp4", mp3_folder},
       {"saved: " + mp3_folder}},
      {{"/a/new.mp3"}, {" ", "/v", "/o"}, {" ", "/v", "/o"}, {}},  // spaces count as filled
  };
  for (const Case& c : cases) {
    RecordingView view;
    view.audio = c.before.audio, view.video = c.before.video, view.outdir = c.before.outdir;
    on_drop_any(view, tk::list_form(c.items));
    EXPECT_EQ((Fields{view.audio, view.video, view.outdir}), c.after) << c.items.front();
    EXPECT_EQ(view.events, c.saved) << c.items.front();
  }
}

TEST_F(DropHandlers, EachFieldTakesItsOwnDropAndReplacesItsText) {
  RecordingView view;
  view.audio = "/old", view.video = "/old", view.outdir = "/typed";
  drop(view, DropKind::audio, tk::list_form({at("out"), "/a/b.m4a"}));
  drop(view, DropKind::video, tk::list_form({"/a/b.m4a", "/v/c.mp4"}));
  EXPECT_EQ(view.audio, at("out"));  // the first item, whatever it is
  EXPECT_EQ(view.video, "/a/b.m4a");
  drop(view, DropKind::dir, tk::list_form({"/a/b.m4a"}));
  EXPECT_EQ(view.outdir, "/typed");  // files dropped on the folder field are ignored
  EXPECT_TRUE(view.events.empty());
  drop(view, DropKind::dir, tk::list_form({"/a/b.m4a", at("out"), at("songs.mp3")}));
  EXPECT_EQ(view.outdir, at("out"));
  EXPECT_EQ(view.events, std::vector<std::string>{"saved: " + at("out")});
  drop(view, DropKind::audio, "");
  EXPECT_EQ(view.audio, at("out"));  // an empty drop changes nothing
}

TEST(DropSetUp, TheInstallHintNamesEachSystemsWay) {
  EXPECT_EQ(dnd_install_hint(Desktop::other),
            "就绪。（如需拖放，请安装 tkdnd：sudo apt install tkdnd）");
  EXPECT_EQ(dnd_install_hint(Desktop::macos),
            "就绪。（如需拖放，请安装 tkdnd：sudo port install tkdnd）");
}

}  // namespace
}  // namespace vantrel
