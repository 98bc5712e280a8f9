#include "app/accessible.hpp"

#include <map>
#include <string_view>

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

std::vector<Accessible> distinct_names(std::vector<Accessible> controls) {
  std::map<std::string, int> uses;
  for (const Accessible& c : controls) ++uses[c.name];
  for (Accessible& c : controls) {
    if (uses[c.name] < 2 || c.description.empty()) continue;
    std::string_view said = c.description;
    for (const std::string_view colon : {"：", ":"})
      if (said.ends_with(colon)) said.remove_suffix(colon.size());
    c.name += "（" + std::string(said) + "）";
  }
  return controls;
}

std::vector<Accessible> dialog_accessibles(const std::vector<DialogWidget>& widgets) {
  std::vector<Accessible> found;
  // The text of the last label met, which names the field after it.
  std::string label;
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const DialogWidget& w = widgets[i];
    const std::string& c = w.widget_class;
    // A widget that holds others (an entry drawn as the frame of a list) is no control itself.
    const bool holds = i + 1 < widgets.size() && widgets[i + 1].path.starts_with(w.path + ".");
    if (c == "Label" || c == "TLabel") {
      // A picture (the box's icon) has no text to read.
      if (w.text.empty()) continue;
      found.push_back({w.path, AccessibleRole::label, w.text, "", ""});
      label = w.text;
    } else if (c == "Button" || c == "TButton" || c == "Menubutton" || c == "TMenubutton") {
      // A button that shows only a picture has no name to give.
      if (!w.text.empty()) found.push_back({w.path, AccessibleRole::push_button, w.text, "", ""});
    } else if (!holds && (c == "Entry" || c == "TEntry" || c == "TCombobox" || c == "Spinbox" ||
                          c == "TSpinbox")) {
      found.push_back({w.path, AccessibleRole::entry, label, "", ""});
      label.clear();
    }
  }
  return found;
}

bool tells_only(const std::vector<Accessible>& controls) {
  bool says = false;
  for (const Accessible& c : controls) {
    if (c.role == AccessibleRole::entry) return false;
    says = says || c.role == AccessibleRole::label;
  }
  return says;
}

}  // namespace vantrel
