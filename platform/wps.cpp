// WinCreateObject over a readable text store on the boot drive:
//
//   [object 1]
//   handle = 0x00030001
//   class = WPFolder
//   title = Example^Tools
//   location = <WP_DESKTOP>
//   objectid = <EXAMPLE_FOLDER>
//   setup = ;OBJECTID=<EXAMPLE_FOLDER>;ICONVIEW=NONGRID;
//
// An object id comes from the setup string's OBJECTID= and is unique; an existing one
// is failed, replaced or updated (title and setup) as the creation option says. The
// store is rewritten beside itself and renamed, so it is always whole; a store left
// without objects is deleted, as if it had never been written.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/machine.h"
#include "platform/os2/wps.h"
#include "platform/pm/pm_internal.h"
#include "platform/wps_store.h"

namespace {

struct WpsObject {
  HOBJECT handle = 0;
  std::string class_name, title, location, object_id, setup;
};

std::mutex store_mutex;

const char* const predefined_locations[] = {
    "<WP_DESKTOP>", "<WP_SYSTEM>", "<WP_OS2SYS>", "<WP_PROMPTS>", "<WP_CONFIG>", "<WP_START>",
    "<WP_INFO>",    "<WP_TOOLS>",  "<WP_GAMES>",  "<WP_DRIVES>",  "<WP_NOWHERE>"};
const char* const known_classes[] = {"WPFolder", "WPProgram", "WPShadow", "WPUrl",
                                     "WPDataFile", "WPUrlFolder"};
const char* const folder_classes[] = {"WPFolder", "WPUrlFolder"};

std::string upper(std::string text) {
  for (char& c : text) c = (char)std::toupper((unsigned char)c);
  return text;
}

bool equal_no_case(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

template <size_t N>
bool one_of(const std::string& value, const char* const (&list)[N]) {
  for (const char* item : list)
    if (equal_no_case(value, item)) return true;
  return false;
}

// The value of KEY= in a setup string of KEY=value; pairs ("" when absent).
std::string setup_value(const std::string& setup, const std::string& key) {
  size_t start = 0;
  while (start <= setup.size()) {
    size_t end = setup.find(';', start);
    if (end == std::string::npos) end = setup.size();
    std::string pair = setup.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq != std::string::npos && equal_no_case(pair.substr(0, eq), key)) return pair.substr(eq + 1);
    start = end + 1;
  }
  return "";
}

std::vector<WpsObject> load(const std::string& path) {
  std::vector<WpsObject> objects;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("[object", 0) == 0) {
      objects.emplace_back();
      continue;
    }
    size_t eq = line.find(" = ");
    if (objects.empty() || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 3);
    WpsObject& o = objects.back();
    if (key == "handle") o.handle = std::strtoul(value.c_str(), nullptr, 16);
    else if (key == "class") o.class_name = value;
    else if (key == "title") o.title = value;
    else if (key == "location") o.location = value;
    else if (key == "objectid") o.object_id = value;
    else if (key == "setup") o.setup = value;
  }
  return objects;
}

std::string store_text(const std::vector<WpsObject>& objects) {
  std::ostringstream out;
  for (size_t i = 0; i < objects.size(); i++) {
    const WpsObject& o = objects[i];
    char handle[16];
    std::snprintf(handle, sizeof handle, "0x%08lx", (unsigned long)o.handle);
    out << "[object " << i + 1 << "]\n"
        << "handle = " << handle << "\n"
        << "class = " << o.class_name << "\n"
        << "title = " << o.title << "\n"
        << "location = " << o.location << "\n"
        << "objectid = " << o.object_id << "\n"
        << "setup = " << o.setup << "\n\n";
  }
  return out.str();
}

// The store is a file of the boot drive like any other: saving it is a space-taking
// operation, and its growth needs room on the drive. Returns NO_ERROR, ERROR_DISK_FULL
// or ERROR_WRITE_FAULT.
APIRET save_store(const std::string& path, const std::vector<WpsObject>& objects) {
  std::error_code ec;
  uintmax_t old_size = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (ec) old_size = 0;
  char drive = os2::boot_drive();
  if (objects.empty()) {
    std::filesystem::remove(path, ec);
    if (!ec) os2::give_space(drive, old_size);
    return ec ? ERROR_WRITE_FAULT : NO_ERROR;
  }
  if (os2::space_operation_fails()) return ERROR_DISK_FULL;
  std::string text = store_text(objects);
  uint64_t growth = text.size() > old_size ? text.size() - old_size : 0;
  uint64_t granted = os2::take_space(drive, growth);
  if (granted != growth) {
    os2::give_space(drive, granted);
    return ERROR_DISK_FULL;
  }
  std::string temporary = path + ".new";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  bool saved = !out.fail();
  if (saved) std::filesystem::rename(temporary, path, ec);
  saved = saved && !ec;
  if (!saved) {
    std::filesystem::remove(temporary, ec);
    os2::give_space(drive, granted);
    return ERROR_WRITE_FAULT;
  }
  if (text.size() < old_size) os2::give_space(drive, old_size - text.size());
  return NO_ERROR;
}

// Saves the store; a store that cannot be written leaves its cause for WinGetLastError.
bool save(const std::string& path, const std::vector<WpsObject>& objects) {
  APIRET rc = save_store(path, objects);
  if (rc != NO_ERROR) pm::set_last_error(rc);
  return rc == NO_ERROR;
}

// A refused object: the shell does not take it, nothing was written.
HOBJECT refused() {
  pm::set_last_error(PMERR_INVALID_PARAMETER);
  return NULLHANDLE;
}

bool storable(const char* text) {
  for (const char* p = text; *p; p++)
    if (*p == '\r' || *p == '\n') return false;
  return true;
}

const WpsObject* find_id(const std::vector<WpsObject>& objects, const std::string& id) {
  for (const WpsObject& o : objects)
    if (!id.empty() && equal_no_case(o.object_id, id)) return &o;
  return nullptr;
}

// A predefined folder, a folder of the store, or an existing directory.
bool valid_location(const std::vector<WpsObject>& objects, const std::string& location) {
  if (location.empty()) return false;
  if (location.front() == '<') {
    if (one_of(location, predefined_locations)) return true;
    const WpsObject* folder = find_id(objects, location);
    return folder != nullptr && one_of(folder->class_name, folder_classes);
  }
  auto host = os2::host_path(location.c_str());
  std::error_code ec;
  return host && std::filesystem::is_directory(*host, ec);
}

// The object a shadow stands for: an object id of the store or a predefined folder, or
// an existing file or directory.
bool valid_shadow_target(const std::vector<WpsObject>& objects, const std::string& target) {
  if (target.empty()) return false;
  if (target.front() == '<') return one_of(target, predefined_locations) || find_id(objects, target);
  auto host = os2::host_path(target.c_str());
  std::error_code ec;
  return host && std::filesystem::exists(*host, ec);
}

}  // namespace

namespace os2 {

std::string wps_store_path() {
  std::string store = std::string(1, boot_drive()) + ":\\OS2\\WPSOBJ.TXT";
  auto host = host_path(store.c_str());
  return host ? *host : "";
}

}  // namespace os2

HOBJECT WinCreateObject(PCSZ class_name, PCSZ title, PCSZ setup, PCSZ location, ULONG flags) {
  if (!class_name || !title || !location) return refused();
  if (!setup) setup = "";
  if (!one_of(class_name, known_classes)) return refused();
  if (!storable(title) || !storable(setup) || !storable(location)) return refused();

  std::lock_guard<std::mutex> lock(store_mutex);
  std::string path = os2::wps_store_path();
  if (path.empty()) return refused();
  std::vector<WpsObject> objects = load(path);
  if (!valid_location(objects, location)) return refused();
  if (equal_no_case(class_name, "WPShadow") && !valid_shadow_target(objects, setup_value(setup, "SHADOWID")))
    return refused();

  std::string id = setup_value(setup, "OBJECTID");
  for (size_t i = 0; i < objects.size(); i++) {
    if (id.empty() || !equal_no_case(objects[i].object_id, id)) continue;
    if (flags == CO_UPDATEIFEXISTS) {
      objects[i].title = title;
      objects[i].setup = setup;
      return save(path, objects) ? objects[i].handle : NULLHANDLE;
    }
    if (flags != CO_REPLACEIFEXISTS) return refused();
    objects.erase(objects.begin() + (long)i);
    break;
  }

  HOBJECT handle = 0x00030001;
  for (const WpsObject& o : objects)
    if (o.handle >= handle) handle = o.handle + 1;
  objects.push_back(WpsObject{handle, class_name, title, location, id, setup});
  return save(path, objects) ? handle : NULLHANDLE;
}

// The shell's own folders have fixed handles below those of the store; they are never
// destroyed.
const HOBJECT first_predefined_handle = 0x00020001;

HOBJECT WinQueryObject(PCSZ object_id) {
  if (!object_id || object_id[0] != '<') return NULLHANDLE;
  for (size_t i = 0; i < std::size(predefined_locations); i++)
    if (equal_no_case(object_id, predefined_locations[i])) return first_predefined_handle + HOBJECT(i);
  std::lock_guard<std::mutex> lock(store_mutex);
  std::string path = os2::wps_store_path();
  if (path.empty()) return NULLHANDLE;
  std::vector<WpsObject> objects = load(path);
  const WpsObject* found = find_id(objects, object_id);
  return found ? found->handle : NULLHANDLE;
}

BOOL WinDestroyObject(HOBJECT object) {
  if (object == NULLHANDLE) return FALSE;
  std::lock_guard<std::mutex> lock(store_mutex);
  std::string path = os2::wps_store_path();
  if (path.empty()) return FALSE;
  std::vector<WpsObject> objects = load(path);
  std::vector<HOBJECT> doomed = {object};
  auto is_doomed = [&](HOBJECT handle) { return std::find(doomed.begin(), doomed.end(), handle) != doomed.end(); };
  bool found = false;
  // A folder goes with everything inside it, its subfolders' contents included.
  for (size_t next = 0; next < doomed.size(); next++) {
    for (const WpsObject& o : objects) {
      if (o.handle != doomed[next]) continue;
      found = true;
      if (!one_of(o.class_name, folder_classes) || o.object_id.empty()) continue;
      for (const WpsObject& inside : objects)
        if (equal_no_case(inside.location, o.object_id) && !is_doomed(inside.handle)) doomed.push_back(inside.handle);
    }
  }
  if (!found) return FALSE;
  std::erase_if(objects, [&](const WpsObject& o) { return is_doomed(o.handle); });
  return save(path, objects) ? TRUE : FALSE;
}
