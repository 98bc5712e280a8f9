#include "app/accessible.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct Read {
  std::string widget;
  AccessibleRole role;
  std::string name;
  bool operator==(const Read&) const = default;
};

std::vector<Read> read(const std::vector<DialogWidget>& widgets) {
  std::vector<Read> out;
  for (const Accessible& a : dialog_accessibles(widgets)) out.push_back({a.widget, a.role, a.name});
  return out;
}

constexpr AccessibleRole entry = AccessibleRole::entry, button = AccessibleRole::push_button,
                         label = AccessibleRole::label;

TEST(DialogAccessibles, ABoxReadsAsItsMessageAndItsButton) {
  // Tk's own box, in the order its widgets are made: its frames, its message, its empty detail
  // line, its icon, its button.
  const std::vector<DialogWidget> box = {
      {".__tk__messagebox.bot", "TFrame", ""},
      {".__tk__messagebox.top", "TFrame", ""},
      {".__tk__messagebox.msg", "Label", "合并失败：找不到音频文件“音轨 😀.m4a”。"},
      {".__tk__messagebox.dtl", "Label", ""},
      {".__tk__messagebox.bitmap", "Label", ""},
      {".__tk__messagebox.ok", "TButton", "确定"},
  };
  EXPECT_EQ(read(box),
            (std::vector<Read>{
                {".__tk__messagebox.msg", label, "合并失败：找不到音频文件“音轨 😀.m4a”。"},
                {".__tk__messagebox.ok", button, "确定"},
            }));
  EXPECT_TRUE(tells_only(dialog_accessibles(box)));
  // Buttons alone tell nothing.
  EXPECT_FALSE(tells_only(dialog_accessibles({box.back()})));
}

TEST(DialogAccessibles, AFileDialogsFieldsAreNamedByTheirLabels) {
  // Tk's file dialog: the folder's button and the one up (a picture), the list (a canvas in an
  // entry drawn as its frame), the name and the type, each with its label before it, and the two
  // buttons. A field with no label before it goes unnamed.
  const std::vector<DialogWidget> dialog = {
      {".d.f1", "TFrame", ""},
      {".d.f1.lab", "TLabel", "目录(D)："},
      {".d.f1.menu", "TMenubutton", "/home/用户/视频 #1"},
      {".d.f1.up", "TButton", ""},
      {".d.icons", "TFrame", ""},
      {".d.icons.cHull", "TEntry", ""},
      {".d.icons.cHull.sbar", "TScrollbar", ""},
      {".d.icons.cHull.canvas", "Canvas", ""},
      {".d.f2.lab", "TLabel", "文件名(N)："},
      {".d.f2.ent", "TEntry", "画面 #1.mp4"},
      {".d.f2.typeLab", "TLabel", "文件类型(T)："},
      {".d.f2.menu", "TCombobox", "视频文件"},
      {".d.f2.ok", "TButton", "打开(O)"},
      {".d.f2.cancel", "TButton", "取消(C)"},
      {".d.f3.filter", "Entry", ""},
  };
  EXPECT_EQ(read(dialog), (std::vector<Read>{
                              {".d.f1.lab", label, "目录(D)："},
                              {".d.f1.menu", button, "/home/用户/视频 #1"},
                              {".d.f2.lab", label, "文件名(N)："},
                              {".d.f2.ent", entry, "文件名(N)："},
                              {".d.f2.typeLab", label, "文件类型(T)："},
                              {".d.f2.menu", entry, "文件类型(T)："},
                              {".d.f2.ok", button, "打开(O)"},
                              {".d.f2.cancel", button, "取消(C)"},
                              {".d.f3.filter", entry, ""},
                          }));
  EXPECT_FALSE(tells_only(dialog_accessibles(dialog)));
}

TEST(DistinctNames, TheThreeBrowseButtonsSayWhichFieldEachServesAndTheRestKeepTheirNames) {
  std::vector<std::string> names;
  for (const Accessible& a : distinct_names(window_accessibles(Widgets{}))) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"音频文件：", "浏览...（音频文件）", "视频文件：",
                                             "浏览...（视频文件）", "输出目录：",
                                             "浏览...（输出目录）", "打开目录", "开始合并",
                                             " 输出文件名 = yyyyMMdd_HHmmss.mp4", ""}));
  // A repeated name with nothing to tell it apart stays as it is; a half-width colon goes too.
  const std::vector<Accessible> made = distinct_names({
      {".a", button, "确定", "", ""},
      {".b", button, "确定", "", ""},
      {".c", button, "选择", "Folder:", ""},
      {".d", button, "选择", "", ""},
  });
  EXPECT_EQ(made[0].name, "确定");
  EXPECT_EQ(made[1].name, "确定");
  EXPECT_EQ(made[2].name, "选择（Folder）");
  EXPECT_EQ(made[3].name, "选择");
}

}  // namespace
}  // namespace vantrel
