/*
 * Replaces a file by writing a temporary file beside it, flushing it and moving it over the
 * target. `write_file_replacing` first refuses a read-only target, then has `write_temporary` do
 * the writing; a failure there or in the move ends in deleting the temporary file.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/file_replace.hpp"
#include "platform/handle.hpp"
#include "platform/wide.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {
namespace {

Expected<void> write_temporary(const std::wstring& temp, std::string_view content) {
  // CREATE_NEW fails if the name exists, and share mode 0 keeps others from opening the file while
  // it is written.
  Handle h(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
  if (!h.valid()) return Unexpected(windows_error(::GetLastError()));
  std::size_t done = 0;
  while (done < content.size()) {
    DWORD wrote = 0;
    // WriteFile counts in a DWORD, so content goes out in pieces of at most 1 MiB: 2.5 MiB takes
    // three full writes.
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
  static std::atomic<unsigned> counter{0};
  const std::wstring target = widen(path);
  // A file the user made read-only stays as it is.
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would look
  // read-only.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return Unexpected(windows_error(ERROR_ACCESS_DENIED));
  const std::wstring temp = widen(temporary_for(path, ::GetCurrentProcessId(), counter++));
  auto wrote = write_temporary(temp, content);
  if (wrote && !::MoveFileExW(temp.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    wrote = Unexpected(windows_error(::GetLastError()));
  if (!wrote) ::DeleteFileW(temp.c_str());
  return wrote;
}

}  // namespace vantrel
