// The drops, as the tests without a window and the window's own tests share them: the fields
// before, the dropped items, the fields after and the folder remembered.
#pragma once

#include <string>
#include <vector>

#include "input/drop_route.hpp"
#include "input/field_changes.hpp"

namespace vantrel::testing {

struct DropCase {
  const char* what;
  DropKind target;
  FieldTexts before;
  std::vector<std::string> items;
  FieldTexts after;
  std::string remembered;  // "" when nothing is remembered
};

/// The drop cases, with two real folders: `folder`, and `mp3_folder`, whose name ends in ".mp3".
/// Only folders are looked up; the files named need not exist.
inline std::vector<DropCase> drop_cases(const std::string& folder, const std::string& mp3_folder) {
  const std::string a = "/in/音频 a.m4a", a2 = "/in/b.MP3", v = "/in/视频.MKV", x = "/in/x.txt",
                    y = "/in/y.dat", d = folder, m = mp3_folder;
  const DropKind any = DropKind::any;
  return {
      {"audio and video", any, {}, {a, v}, {a, v, ""}, ""},
      {"video and audio", any, {}, {v, a}, {a, v, ""}, ""},
      {"two unknown kinds", any, {}, {x, y}, {x, y, ""}, ""},
      {"one video", any, {}, {v}, {v, v, ""}, ""},
      {"one folder", any, {}, {d}, {d, "", d}, d},
      {"folder while the folder field is set", any, {"", "", "/kept"}, {d}, {d, "", "/kept"}, ""},
      {"folder with audio and folder set", any, {a, "", "/kept"}, {d}, {a, "", "/kept"}, ""},
      {"audio and folder", any, {}, {a, d}, {a, d, d}, d},
      {"two audio files", any, {}, {a, a2}, {a, a2, ""}, ""},
      {"folder named .mp3 first", any, {}, {m, a, v}, {a, v, m}, m},
      {"missing .mp3 file", any, {}, {"/nowhere/gone.mp3"}, {"/nowhere/gone.mp3", "", ""}, ""},
      {"fields already filled", any, {"/x", "/y", "/z"}, {a}, {"/x", "/y", "/z"}, ""},
      {"spaces count as filled", any, {" ", "", ""}, {a, v}, {" ", v, ""}, ""},
      {"spaces everywhere", any, {" ", "/v", "/o"}, {"/a/new.mp3"}, {" ", "/v", "/o"}, ""},
      {"a video field of spaces", any, {"", " ", ""}, {a, v}, {a, " ", ""}, ""},
      {"a folder field of spaces", any, {"", "", " "}, {d}, {d, "", " "}, ""},
      {"empty drop", any, {}, {}, {"", "", ""}, ""},
      // A field takes its own drops and replaces its text.
      {"a folder first on the audio field",
       DropKind::audio,
       {"old", "old", ""},
       {d, "/in/b.mp4"},
       {d, "old", ""},
       ""},
      {"audio on the video field",
       DropKind::video,
       {"old", "old", ""},
       {"/in/a.m4a"},
       {"old", "/in/a.m4a", ""},
       ""},
      {"an empty drop on the audio field",
       DropKind::audio,
       {"old", "", ""},
       {},
       {"old", "", ""},
       ""},
      {"files on the folder field",
       DropKind::dir,
       {"", "", "/typed"},
       {"/in/a.m4a", "/in/b.mp4"},
       {"", "", "/typed"},
       ""},
      {"a file, then folders, on the folder field",
       DropKind::dir,
       {"", "", "/typed"},
       {"/in/a.m4a", d, m},
       {"", "", d},
       d},
  };
}

}  // namespace vantrel::testing
