/*
 * Sorts paths into audio and video by looking up their extension in a fixed list, through one
 * template that accepts either array's length.
 */
#include "input/media_kinds.hpp"

#include <algorithm>
#include <string>

namespace vantrel {
namespace {

template <std::size_t N>
bool has_extension_in(std::string_view path, Os os, const std::array<std::string_view, N>& exts) {
  const std::string ext = path_extension(path, os);
  // The comparison is exact, so it relies on path_extension returning lower case with the leading
  // dot.
  return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

}  // namespace

bool is_audio(std::string_view path, Os os) {
  return has_extension_in(path, os, AUDIO_EXTS);
}
bool is_video(std::string_view path, Os os) {
  return has_extension_in(path, os, VIDEO_EXTS);
}

}  // namespace vantrel
