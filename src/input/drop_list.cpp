#include "input/drop_list.hpp"

#include "platform/text.hpp"
#include "tk/lists.hpp"

namespace vantrel {
namespace {

std::string_view cleaned_view(std::string_view s) {
  std::string_view t = trim_white_space_view(s);
  if (t.size() >= 2 && t.front() == '{' && t.back() == '}') t = t.substr(1, t.size() - 2);
  if (!t.empty() && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
    t = t.substr(1, t.size() >= 2 ? t.size() - 2 : 0);  // stays a view into `s`
  return t;
}

}  // namespace

std::string clean_quoted_win_path(std::string_view s) {
  return std::string(cleaned_view(s));
}

std::vector<std::string> parse_dnd_list(std::string_view data) {
  std::vector<std::string> items =
      tk::split_list(data).value_or(std::vector<std::string>{std::string(data)});
  for (std::string& item : items) keep_only(item, cleaned_view(item));
  return items;
}

}  // namespace vantrel
