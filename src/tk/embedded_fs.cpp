#include "tk/embedded_fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <tcl.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/memory_file.hpp"
#include "platform/system.hpp"
#include "tk/tcl_text.hpp"

namespace tk {
namespace {

// The mounted files by their normalized paths, in Tcl's own string form.
struct Mount {
  std::string root;
  std::map<std::string, std::string_view, std::less<>> files;
  std::set<std::string, std::less<>> folders;
};

std::vector<std::unique_ptr<Mount>>& mounts() {
  static std::vector<std::unique_ptr<Mount>> all;
  return all;
}

// The mount `path` lies in, or null.
const Mount* mount_of(std::string_view path) {
  for (const auto& m : mounts()) {
    const std::string& root = m->root;
    if (path == root || (path.size() > root.size() && path.substr(0, root.size()) == root &&
                         path[root.size()] == '/'))
      return m.get();
  }
  return nullptr;
}

std::string_view normalized(Tcl_Obj* path) {
  Tcl_Obj* n = Tcl_FSGetNormalizedPath(nullptr, path);
  if (!n) return {};
  int length = 0;
  const char* s = Tcl_GetStringFromObj(n, &length);
  return {s, static_cast<std::size_t>(length)};
}

enum class Kind { none, file, folder };

Kind kind_of(std::string_view path, std::string_view* data = nullptr) {
  const Mount* m = mount_of(path);
  if (!m) return Kind::none;
  if (const auto f = m->files.find(path); f != m->files.end()) {
    if (data) *data = f->second;
    return Kind::file;
  }
  return m->folders.count(path) ? Kind::folder : Kind::none;
}

int path_in_filesystem(Tcl_Obj* path, ClientData* client_data) {
  if (!mount_of(normalized(path))) return -1;
  *client_data = nullptr;
  return TCL_OK;
}

ClientData dup_rep(ClientData) {
  return nullptr;
}

void free_rep(ClientData) {}

Tcl_Obj* path_type(Tcl_Obj*) {
  return Tcl_NewStringObj("embedded", -1);
}

Tcl_Obj* separator(Tcl_Obj*) {
  return Tcl_NewStringObj("/", -1);
}

int stat(Tcl_Obj* path, Tcl_StatBuf* buf) {
  std::string_view data;
  const Kind kind = kind_of(normalized(path), &data);
  if (kind == Kind::none) {
    Tcl_SetErrno(ENOENT);
    return -1;
  }
  *buf = Tcl_StatBuf{};
  buf->st_mode = kind == Kind::file ? (S_IFREG | 0444) : (S_IFDIR | 0555);
  buf->st_nlink = 1;
  buf->st_size = static_cast<decltype(buf->st_size)>(data.size());
  return 0;
}

int access(Tcl_Obj* path, int mode) {
  if (kind_of(normalized(path)) == Kind::none) {
    Tcl_SetErrno(ENOENT);
    return -1;
  }
  if (mode & 2) {  // W_OK: the files are read-only
    Tcl_SetErrno(EACCES);
    return -1;
  }
  return 0;
}

// A channel that reads one embedded file from memory.
struct Reader {
  std::string_view data;
  std::size_t at = 0;
};

int close_reader(ClientData instance, Tcl_Interp*) {
  delete static_cast<Reader*>(instance);
  return 0;
}

int read_reader(ClientData instance, char* buf, int size, int* error) {
  auto* r = static_cast<Reader*>(instance);
  const std::size_t n = std::min(static_cast<std::size_t>(size), r->data.size() - r->at);
  std::copy_n(r->data.data() + r->at, n, buf);
  r->at += n;
  *error = 0;
  return static_cast<int>(n);
}

int write_reader(ClientData, const char*, int, int* error) {
  *error = EACCES;
  return -1;
}

Tcl_WideInt seek_reader(ClientData instance, Tcl_WideInt offset, int mode, int* error) {
  auto* r = static_cast<Reader*>(instance);
  const Tcl_WideInt base = mode == SEEK_SET   ? 0
                           : mode == SEEK_CUR ? static_cast<Tcl_WideInt>(r->at)
                                              : static_cast<Tcl_WideInt>(r->data.size());
  const Tcl_WideInt to = base + offset;
  if (to < 0 || to > static_cast<Tcl_WideInt>(r->data.size())) {
    *error = EINVAL;
    return -1;
  }
  r->at = static_cast<std::size_t>(to);
  return to;
}

int seek_reader_narrow(ClientData instance, long offset, int mode, int* error) {
  return static_cast<int>(seek_reader(instance, offset, mode, error));
}

void watch_reader(ClientData, int) {}

int no_handle(ClientData, int, ClientData*) {
  return TCL_ERROR;
}

int block_mode(ClientData, int) {
  return 0;
}

Tcl_ChannelType reader_type = {
    "embedded",   TCL_CHANNEL_VERSION_5,
    close_reader, read_reader,
    write_reader, seek_reader_narrow,
    nullptr,      nullptr,
    watch_reader, no_handle,
    nullptr,      block_mode,
    nullptr,      nullptr,
    seek_reader,  nullptr,
    nullptr,
};

Tcl_Channel open_channel(Tcl_Interp* interp, Tcl_Obj* path, int mode, int) {
  std::string_view data;
  const Kind kind = kind_of(normalized(path), &data);
  const int error = kind == Kind::none                       ? ENOENT
                    : kind == Kind::folder                   ? EISDIR
                    : (mode & (O_WRONLY | O_RDWR | O_CREAT)) ? EACCES
                                                             : 0;
  if (error) {
    Tcl_SetErrno(error);
    if (interp)
      Tcl_AppendResult(interp, "couldn't open \"", Tcl_GetString(path),
                       "\": ", Tcl_PosixError(interp), nullptr);
    return nullptr;
  }
  static unsigned count = 0;
  const std::string name = "embedded" + std::to_string(count++);
  return Tcl_CreateChannel(&reader_type, name.c_str(), new Reader{data}, TCL_READABLE);
}

bool wanted(std::string_view path, Tcl_GlobTypeData* types) {
  const Kind kind = kind_of(path);
  if (kind == Kind::none) return false;
  if (!types || types->type == 0) return true;
  if (types->type & TCL_GLOB_TYPE_MOUNT) return false;
  return (kind == Kind::file && (types->type & TCL_GLOB_TYPE_FILE)) ||
         (kind == Kind::folder && (types->type & TCL_GLOB_TYPE_DIR));
}

int match_in_directory(Tcl_Interp* interp, Tcl_Obj* result, Tcl_Obj* path, const char* pattern,
                       Tcl_GlobTypeData* types) {
  const std::string folder(normalized(path));
  if (!pattern) {  // is `path` itself of the types asked for?
    if (wanted(folder, types)) Tcl_ListObjAppendElement(interp, result, path);
    return TCL_OK;
  }
  if (kind_of(folder) != Kind::folder) return TCL_OK;
  std::set<std::string> names;
  const std::string prefix = folder + "/";
  const Mount& m = *mount_of(folder);
  const auto collect = [&](const std::string& entry) {
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return;
    const std::string name =
        entry.substr(prefix.size(), entry.find('/', prefix.size()) - prefix.size());
    if (Tcl_StringMatch(name.c_str(), pattern) && wanted(prefix + name, types)) names.insert(name);
  };
  for (const auto& [entry, data] : m.files) collect(entry);
  for (const std::string& entry : m.folders) collect(entry);
  for (const std::string& name : names) {
    const ObjRef tail(Tcl_NewStringObj(name.c_str(), static_cast<int>(name.size())));
    Tcl_Obj* tails[] = {tail.get()};
    Tcl_ListObjAppendElement(interp, result, Tcl_FSJoinToPath(path, 1, tails));
  }
  return TCL_OK;
}

// Shared objects are loaded from memory: Tcl would otherwise copy one to a file in the temporary
// folder, which others may write and which may not allow executing. The copy in memory is mapped
// by the system's loader through its own path, and the handle is the native one.
int load_file(Tcl_Interp* interp, Tcl_Obj* path, Tcl_LoadHandle* handle,
              Tcl_FSUnloadFileProc** unload, int flags) {
  std::string_view data;
  const std::string name = to_utf8(path);
  const auto refuse = [&](int error, const std::string& why) {
    // Any error but EXDEV: Tcl then does not fall back to its copy in a temporary folder.
    Tcl_SetErrno(error);
    if (interp) Tcl_SetObjResult(interp, from_utf8("couldn't load file \"" + name + "\": " + why));
    return TCL_ERROR;
  };
  if (kind_of(normalized(path), &data) != Kind::file) return refuse(ENOENT, "no such file");
  vantrel::Expected<vantrel::MemoryFile> memory =
      vantrel::MemoryFile::create(name.substr(name.rfind('/') + 1), data);
  if (!memory) return refuse(EACCES, "no memory file for it: " + vantrel::describe(memory.error()));
  const ObjRef native(from_utf8(memory->path()));
  if (Tcl_LoadFile(interp, native.get(), nullptr, flags, nullptr, handle) != TCL_OK) {
    std::string why = interp ? to_utf8(Tcl_GetObjResult(interp)) : "";
    // The loader's reason about the memory file, which it names by its path ("/proc/self/fd/5:
    // cannot open shared object file"), without Tcl's own words around it; the memory file is
    // closed with `memory`.
    const std::string own = memory->path() + ": ";
    if (const std::size_t at = why.rfind(own); at != std::string::npos)
      why = why.substr(at + own.size());
    return refuse(ENOEXEC, "the memory file " + memory->path() + ": " + why);
  }
  // Kept open for good: the loader knows an object by the path it was opened by, and a later
  // memory file given the same number would be taken for this one.
  static std::vector<vantrel::MemoryFile> loaded;
  loaded.push_back(std::move(*memory));
  // The native handle unloads itself.
  *unload = nullptr;
  return TCL_OK;
}

const Tcl_Filesystem embedded_filesystem = {
    "embedded", sizeof(Tcl_Filesystem), TCL_FILESYSTEM_VERSION_1, path_in_filesystem, dup_rep,
    free_rep,
    nullptr,  // internalToNormalizedProc
    nullptr,  // createInternalRepProc
    nullptr,  // normalizePathProc: the names are normal as they stand
    path_type, separator, stat, access, open_channel, match_in_directory,
    nullptr,  // utimeProc
    nullptr,  // linkProc
    nullptr,  // listVolumesProc: inside an ordinary absolute path, no volume of its own
    nullptr,  // fileAttrStringsProc
    nullptr,  // fileAttrsGetProc
    nullptr,  // fileAttrsSetProc
    nullptr,  // createDirectoryProc
    nullptr,  // removeDirectoryProc
    nullptr,  // deleteFileProc
    nullptr,  // copyFileProc
    nullptr,  // renameFileProc
    nullptr,  // copyDirectoryProc
    stat,     // lstatProc: there are no links
    // Tcl calls it with the flags of `load` as a fifth argument (Tcl_FSLoadFileProc2).
    reinterpret_cast<Tcl_FSLoadFileProc*>(reinterpret_cast<void (*)()>(&load_file)),
    nullptr,  // getCwdProc
    nullptr,  // chdirProc
};

}  // namespace

#ifndef VANTREL_EMBEDDED_LIBRARY
std::span<const EmbeddedFile> embedded_library() {
  return {};
}
#endif

void release_embedded_library_pages() {
  const std::span<const EmbeddedFile> files = embedded_library();
  if (files.empty()) return;
  // The files lie one after the other in the program's read-only data.
  const char* first = files.front().data.data();
  const char* last = first;
  for (const EmbeddedFile& f : files) {
    first = std::min(first, f.data.data());
    last = std::max(last, f.data.data() + f.data.size());
  }
  vantrel::release_file_pages(first, static_cast<std::size_t>(last - first));
}

vantrel::Expected<void, std::string> mount_embedded_files(std::string_view root,
                                                          std::span<const EmbeddedFile> files) {
  ensure_library();
  auto mount = std::make_unique<Mount>();
  {
    const ObjRef root_obj(from_utf8(root));
    mount->root = std::string(normalized(root_obj.get()));
  }
  if (mount->root.empty()) return vantrel::Unexpected("no absolute path: " + std::string(root));
  if (mount_of(mount->root)) return vantrel::Unexpected("mounted already: " + mount->root);
  mount->folders.insert(mount->root);
  for (const EmbeddedFile& f : files) {
    const std::string path = mount->root + "/" + std::string(f.path);
    mount->files.emplace(path, f.data);
    for (std::size_t slash = path.rfind('/'); slash > mount->root.size();
         slash = path.rfind('/', slash - 1))
      mount->folders.insert(path.substr(0, slash));
  }
  // The filesystem is registered with the first mount and serves every later one too.
  if (mounts().empty() && Tcl_FSRegister(nullptr, &embedded_filesystem) != TCL_OK)
    return vantrel::Unexpected(std::string("Tcl refused the filesystem"));
  mounts().push_back(std::move(mount));
  // Tcl remembers which filesystem a path it has looked at belongs to: a path looked up before
  // this mount would still go to the disk.
  Tcl_FSMountsChanged(&embedded_filesystem);
  return {};
}

}  // namespace tk
