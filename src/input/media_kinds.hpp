// Telling audio from video by a path's extension.
#pragma once

#include <array>
#include <string_view>

#include "platform/path_rules.hpp"

namespace vantrel {

// The extension sets, each written once, in the order in which the file dialogs list them: the
// dialogs' patterns are made from these lists, and membership is all the drops ask of them.
inline constexpr std::array<std::string_view, 9> AUDIO_EXTS = {
    ".aac", ".m4a", ".mp3", ".wav", ".flac", ".ogg", ".opus", ".wma", ".ac3"};
inline constexpr std::array<std::string_view, 7> VIDEO_EXTS = {".mp4", ".mkv", ".mov", ".webm",
                                                               ".m4v", ".avi", ".ts"};

/// The extension (by `os`'s rules, any case) is one of AUDIO_EXTS. Looks at the text only.
bool is_audio(std::string_view path, Os os = host_os);
/// The extension is one of VIDEO_EXTS.
bool is_video(std::string_view path, Os os = host_os);

}  // namespace vantrel
