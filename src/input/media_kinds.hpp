// Telling audio from video by a path's extension.
#pragma once

#include <array>
#include <string_view>

#include "platform/path_rules.hpp"

namespace vantrel {

inline constexpr std::array<std::string_view, 9> AUDIO_EXTS = {
    ".aac", ".ac3", ".m4a", ".mp3", ".ogg", ".wav", ".wma", ".flac", ".opus"};
inline constexpr std::array<std::string_view, 7> VIDEO_EXTS = {".ts",  ".avi",  ".m4v", ".mkv",
                                                               ".mov", ".webm", ".mp4"};

/// The extension (by `os`'s rules, any case) is one of AUDIO_EXTS. Looks at the text only.
bool is_audio(std::string_view path, Os os = host_os);
/// The extension is one of VIDEO_EXTS.
bool is_video(std::string_view path, Os os = host_os);

}  // namespace vantrel
