/*
 * Chooses where drops come from, words the status texts for when there are none, and works out
 * what a drop changes. load_dnd returns the source and leaves the reason for a failed load in
 * DnD_FAILURE. drop_on touches no widget: it returns the new texts as a FieldChanges, in which a
 * field without a value stays as it is.
 */
#include "input/drop_targets.hpp"

#include <algorithm>

#include "input/media_kinds.hpp"
#include "platform/file_drops.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"
#include "tk/dnd.hpp"

namespace vantrel {

DropSource DnD_AVAILABLE = DropSource::none;
std::string DnD_FAILURE;

DropSource load_dnd(tk::Interp& interp, TkdndOrigin origin) {
  // Cleared first, so that a reason from an earlier call cannot outlast a later success.
  DnD_FAILURE.clear();
  if (system_file_drops_supported()) return DropSource::system;
  const Expected<void, std::string> loaded = tk::load_tkdnd(interp);
  if (loaded) return DropSource::tkdnd;
  // An empty message is replaced by a name, because an empty DnD_FAILURE means that there is
  // nothing to report.
  if (origin == TkdndOrigin::carried)
    DnD_FAILURE = loaded.error().empty() ? "tkdnd" : loaded.error();
  return DropSource::none;
}

std::string dnd_install_hint(Desktop desktop) {
  switch (desktop) {
    case Desktop::windows:
      return drops_unavailable("系统不提供文件拖放");
    case Desktop::macos:
      return "就绪。（如需拖放，请安装 tkdnd：sudo port install tkdnd）";
    case Desktop::other:
      break;
  }
  return "就绪。（如需拖放，请安装 tkdnd：sudo apt install tkdnd）";
}

std::string drops_unavailable(std::string_view message) {
  // Without a newline, find gives npos and substr keeps the whole message.
  return "就绪。（拖放不可用：" + trim_white_space(message.substr(0, message.find('\n'))) + "）";
}

std::string system_refusal(const SystemError& error) {
  // The status shows one line: the system's lines are joined, so that the code stays in it.
  std::string text;
  // The end is capped at the text's size, so the last line moves the position past it and ends the
  // loop. A "\r\n" yields an empty line between its two characters, which is skipped.
  for (std::size_t at = 0; at <= error.message.size();) {
    const std::size_t end = std::min(error.message.find_first_of("\r\n", at), error.message.size());
    const std::string line = trim_white_space(std::string_view(error.message).substr(at, end - at));
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
    at = end + 1;
  }
  // In UTF-8 the last byte of a character outside ASCII is 0x80 or more. "Denied." with code 5
  // gives "Denied. 错误代码 5", while a text ending in "。" gets no space.
  const bool latin = !text.empty() && static_cast<unsigned char>(text.back()) < 0x80;
  return text + (latin ? " " : "") + "错误代码 " + std::to_string(error.code);
}

std::string watch_refusal(const DropWatchRefusal& refusal) {
  return refusal.error ? system_refusal(*refusal.error) : "窗口不接受文件拖放";
}

namespace {

// The fields come by value as a working copy: fill writes to it as well as to the changes, so
// later items see the field as taken. Two audio files dropped on empty fields show both passes:
// the first goes to audio in the loop, and the second, finding that field filled, goes to video by
// its position afterwards.
FieldChanges on_the_window(const std::vector<std::string>& items, FieldTexts fields) {
  FieldChanges changes;
  if (items.empty()) return changes;
  // A field counts as empty only when it holds no text at all; spaces count as filled.
  const auto fill = [](std::string& field, std::optional<std::string>& change,
                       const std::string& item) {
    field = item;
    change = item;
  };
  for (const std::string& item : items) {
    // Folders are tested first, so one whose name ends like a media file is not sorted by its
    // extension.
    if (is_directory(item)) {
      if (fields.outdir.empty()) {
        fill(fields.outdir, changes.outdir, item);
        changes.remember = item;
      }
    } else if (is_audio(item) && fields.audio.empty()) {
      fill(fields.audio, changes.audio, item);
    } else if (is_video(item) && fields.video.empty()) {
      fill(fields.video, changes.video, item);
    }
  }
  // The early return for an empty list is what makes items[0] valid here.
  if (fields.audio.empty()) fill(fields.audio, changes.audio, items[0]);
  if (items.size() > 1 && fields.video.empty()) fill(fields.video, changes.video, items[1]);
  return changes;
}

}  // namespace

FieldChanges drop_on(DropKind target, const std::vector<std::string>& items,
                     const FieldTexts& fields) {
  FieldChanges changes;
  switch (target) {
    case DropKind::audio:
      if (!items.empty()) changes.audio = items.front();
      break;
    case DropKind::video:
      if (!items.empty()) changes.video = items.front();
      break;
    case DropKind::dir:
      for (const std::string& item : items) {
        if (is_directory(item)) {
          changes.outdir = changes.remember = item;
          // Leaves the loop only, so that the first folder wins over later ones.
          break;
        }
      }
      break;
    case DropKind::any:
      changes = on_the_window(items, fields);
      break;
  }
  return changes;
}

}  // namespace vantrel
