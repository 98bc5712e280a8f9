#include "app/accessible.hpp"

namespace vantrel {

std::vector<Accessible> window_accessibles(const Widgets& w) {
  constexpr AccessibleRole entry = AccessibleRole::entry, push_button = AccessibleRole::push_button,
                           label = AccessibleRole::label;
  return {
      {w.audio_entry, entry, std::string(window_texts::audio_label), "", w.audio_var},
      {w.audio_browse, push_button, std::string(window_texts::browse),
       std::string(window_texts::audio_label), ""},
      {w.video_entry, entry, std::string(window_texts::video_label), "", w.video_var},
      {w.video_browse, push_button, std::string(window_texts::browse),
       std::string(window_texts::video_label), ""},
      {w.outdir_entry, entry, std::string(window_texts::outdir_label), "", w.outdir_var},
      {w.outdir_browse, push_button, std::string(window_texts::browse),
       std::string(window_texts::outdir_label), ""},
      {w.outdir_open, push_button, std::string(window_texts::open_outdir),
       std::string(window_texts::outdir_label), ""},
      {w.merge_btn, push_button, std::string(window_texts::merge), "", ""},
      {w.name_hint, label, std::string(window_texts::name_hint), "", ""},
      {w.status_label, label, "", "", w.status_var, true},
  };
}

}  // namespace vantrel
