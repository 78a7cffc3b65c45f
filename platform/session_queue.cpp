// Named queues (DosCreateQueue, DosReadQueue, DosCloseQueue). A queue lives in this
// process with one reader; its name is held across the processes of the machine by a
// lock on a file in the machine directory, which the system drops when the process ends.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/activity.h"
#include "platform/machine.h"
#include "platform/os2/dos_session.h"
#include "platform/session_queue.h"

#define ERROR_QUE_EMPTY 342
#define ERROR_QUE_INVALID_HANDLE 337
#define ERROR_QUE_INVALID_NAME 335

namespace {

struct Element {
  REQUESTDATA request;
  void* data;
  ULONG length;
};

struct Queue {
  std::string name;  // upper case
  int lock_fd = -1;
  std::deque<Element> elements;
};

std::mutex queues_mutex;
std::condition_variable queue_changed;
std::map<HQUEUE, Queue> queues;
std::set<std::thread::id> readers;  // threads waiting in DosReadQueue

// A queue got an element or went away (lock held): every waiting reader looks again,
// busy from now on.
void wake_readers() {
  for (std::thread::id reader : readers) os2::activity::wake(reader);
  queue_changed.notify_all();
}
HQUEUE next_queue = 1;

std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = (char)std::toupper((unsigned char)c);
  return out;
}

// "\QUEUES\NAME" with a name that is a plain file name.
bool valid_queue_name(const std::string& name) {
  const std::string prefix = "\\QUEUES\\";
  if (name.size() <= prefix.size() || upper(name.substr(0, prefix.size())) != prefix) return false;
  for (char c : name.substr(prefix.size()))
    if (c == '/' || (unsigned char)c < 32 || std::string("<>|\":*?").find(c) != std::string::npos)
      return false;
  return true;
}

// Holds the name across processes; -1 when another process holds it.
int lock_name(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(os2::machine_dir()) / "queues";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string file = name.substr(8);
  for (char& c : file)
    if (c == '\\') c = '_';
  int fd = ::open((dir / file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

Queue* find_by_name(const std::string& name) {
  for (auto& [handle, queue] : queues)
    if (queue.name == upper(name)) return &queue;
  return nullptr;
}

}  // namespace

APIRET DosCreateQueue(PHQUEUE queue, ULONG options, PCSZ name) {
  if (queue == nullptr || name == nullptr) return ERROR_INVALID_PARAMETER;
  if (!valid_queue_name(name)) return ERROR_QUE_INVALID_NAME;
  std::lock_guard<std::mutex> lock(queues_mutex);
  if (find_by_name(name) != nullptr) return ERROR_QUE_DUPLICATE;
  int fd = lock_name(upper(name));
  if (fd < 0) return ERROR_QUE_DUPLICATE;
  HQUEUE handle = next_queue++;
  queues[handle] = Queue{upper(name), fd, {}};
  *queue = handle;
  return NO_ERROR;
}

APIRET DosReadQueue(HQUEUE queue, PREQUESTDATA request, PULONG data_length, PPVOID data,
                    ULONG element, BOOL32 wait, PBYTE priority, HEV semaphore) {
  if (request == nullptr || data_length == nullptr || data == nullptr) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::mutex> lock(queues_mutex);
  auto it = queues.find(queue);
  if (it == queues.end()) return ERROR_QUE_INVALID_HANDLE;
  if (element != 0) return ERROR_INVALID_PARAMETER;  // only the first element is read here
  if (wait == DCWW_NOWAIT && it->second.elements.empty()) return ERROR_QUE_EMPTY;
  auto ready = [&] {
    auto found = queues.find(queue);
    return found == queues.end() || !found->second.elements.empty();
  };
  while (!ready()) {
    readers.insert(std::this_thread::get_id());
    os2::activity::begin_wait();
    queue_changed.wait(lock);
    os2::activity::end_wait();
    readers.erase(std::this_thread::get_id());
  }
  it = queues.find(queue);
  if (it == queues.end()) return ERROR_QUE_INVALID_HANDLE;  // closed while waiting
  Element first = it->second.elements.front();
  it->second.elements.pop_front();
  *request = first.request;
  *data_length = first.length;
  *data = first.data;
  if (priority != nullptr) *priority = 0;
  return NO_ERROR;
}

APIRET DosCloseQueue(HQUEUE queue) {
  std::lock_guard<std::mutex> lock(queues_mutex);
  auto it = queues.find(queue);
  if (it == queues.end()) return ERROR_QUE_INVALID_HANDLE;
  for (Element& e : it->second.elements) std::free(e.data);
  ::close(it->second.lock_fd);
  queues.erase(it);
  wake_readers();
  return NO_ERROR;
}

APIRET DosFreeMem(PVOID block) {
  std::free(block);
  return NO_ERROR;
}

namespace os2 {

bool queue_write(const std::string& name, const REQUESTDATA& request, void* data, ULONG length) {
  std::lock_guard<std::mutex> lock(queues_mutex);
  Queue* queue = find_by_name(name);
  if (queue == nullptr) {
    std::free(data);
    return false;
  }
  queue->elements.push_back(Element{request, data, length});
  wake_readers();
  return true;
}

bool queue_exists(const std::string& name) {
  std::lock_guard<std::mutex> lock(queues_mutex);
  return find_by_name(name) != nullptr;
}

}  // namespace os2
