// The browse buttons and the folder opener, as the tests without a window and the window's own
// tests share them.
#pragma once

#include <string>
#include <vector>

#include "input/pickers.hpp"

namespace vantrel::testing {

/// A path a dialog returns, and what it changes ("" is a cancel).
struct ChosenCase {
  Picker picker;
  std::string answer;
  FieldChanges changes;
};

inline std::vector<ChosenCase> chosen_cases() {
  FieldChanges folder;
  folder.outdir = folder.remember = "/srv/输出";
  FieldChanges audio, video;
  audio.audio = "/m/音频 1.M4A";
  video.video = "/m/clip.weird";  // chosen under "所有文件": taken as it is
  return {{Picker::audio, "/m/音频 1.M4A", audio},
          {Picker::video, "/m/clip.weird", video},
          {Picker::outdir, "/srv/输出", folder},
          {Picker::audio, "", {}},
          {Picker::video, "", {}},
          {Picker::outdir, "", {}}};
}

/// An output-folder field that cannot be opened, and the box that says why.
struct OpenCase {
  std::string field;
  Notice notice;
};

/// With `file`, an existing file, and `nowhere`, a folder path where nothing is.
inline std::vector<OpenCase> open_outdir_failures(const std::string& file,
                                                  const std::string& nowhere) {
  const Notice none{Notice::Kind::warning, "提示", "尚未选择输出目录。"};
  const Notice missing{Notice::Kind::error, "错误", "输出目录不存在或不可访问。"};
  return {{"", none},
          {" \"\" ", none},
          {file, missing},
          {file + "/gone", missing},
          {nowhere + "/gone", missing}};
}

}  // namespace vantrel::testing
