// The merge's input checks, as the tests without a window and the window's own tests share them.
#pragma once

#include <string>
#include <vector>

namespace vantrel::testing {

/// Fields that fail a check, and the text of the box that says which.
struct CheckCase {
  std::string audio, video, folder, message;
};

/// Every way the three fields fail the checks, in the checks' order: `audio` and `video` name
/// existing files, `folder` an existing folder, and `nowhere` a folder path where nothing is.
inline std::vector<CheckCase> failed_check_cases(const std::string& audio, const std::string& video,
                                                 const std::string& folder,
                                                 const std::string& nowhere) {
  const std::string bad_audio = "请选择有效的音频文件。", bad_video = "请选择有效的视频文件。";
  const std::string no_folder = "请选择输出目录。", missing_folder = "输出目录不存在。";
  return {
      {"", video, folder, bad_audio},
      {"  \"\" ", video, folder, bad_audio},
      {"\t" + audio, video, folder, bad_audio},  // a tab is not trimmed
      {folder, video, folder, bad_audio},        // a folder is not a file
      {nowhere + "/missing.m4a", video, folder, bad_audio},
      {audio, "", folder, bad_video},
      {audio, "", "", bad_video},  // the video is checked before the folder
      {audio, nowhere + "/missing.mp4", nowhere + "/gone", bad_video},
      {audio, folder, folder, bad_video},
      {audio, video, "", no_folder},
      {audio, video, " \" ", no_folder},
      {audio, video, " \" \" ", no_folder},
      {audio, video, nowhere + "/gone", missing_folder},
      {audio, video, audio, missing_folder},  // a file is not a folder
  };
}

}  // namespace vantrel::testing
