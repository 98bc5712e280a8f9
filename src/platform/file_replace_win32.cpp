#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/file_replace.hpp"
#include "platform/handle.hpp"
#include "platform/system.hpp"
#include "platform/wide.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {
namespace {

// A fresh temporary file beside the target, open for writing, under the first name of this
// process's that is free (a leftover of an earlier process of the same number may hold one).
struct Temporary {
  std::wstring name;
  Handle file;
};

Expected<Temporary> create_temporary(std::string_view target) {
  static std::atomic<unsigned long> counter{0};
  static const std::string machine = machine_tag(machine_identity());
  for (int tries = 0;; ++tries) {
    std::wstring name = widen(temporary_for(target, machine, ::GetCurrentProcessId(), counter++));
    Handle h(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = ::GetLastError();
    if (h.valid()) return Temporary{std::move(name), std::move(h)};
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || tries == 1000)
      return Unexpected(windows_error(error));
  }
}

Expected<void> write_temporary(Handle h, std::string_view content) {
  std::size_t done = 0;
  while (done < content.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 20));
    if (!::WriteFile(h.get(), content.data() + done, chunk, &wrote, nullptr) || wrote == 0)
      return Unexpected(windows_error(::GetLastError()));
    done += wrote;
  }
  if (!::FlushFileBuffers(h.get()) || !h.close())
    return Unexpected(windows_error(::GetLastError()));
  return {};
}

}  // namespace

std::string replacement_target(std::string_view path) {
  return std::string(path);
}

Expected<void> write_file_replacing(std::string_view path, std::string_view content) {
  const std::wstring target = widen(path);
  // A file the user made read-only stays as it is.
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return Unexpected(windows_error(ERROR_ACCESS_DENIED));
  Expected<Temporary> temp = create_temporary(path);
  if (!temp) return Unexpected(temp.error());
  auto wrote = write_temporary(std::move(temp->file), content);
  if (wrote && !::MoveFileExW(temp->name.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    wrote = Unexpected(windows_error(::GetLastError()));
  // Only the file this call made.
  if (!wrote) ::DeleteFileW(temp->name.c_str());
  return wrote;
}

}  // namespace vantrel
