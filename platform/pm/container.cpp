// The container control: columns (FIELDINFO), records (RECORDCORE plus the caller's own
// bytes), the view settings, and the removal and insertion of records.
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/pm/pm_internal.h"

namespace pm {

namespace {

// Blocks handed out by CM_ALLOCRECORD and CM_ALLOCDETAILFIELDINFO, so that frees of
// foreign pointers are refused instead of corrupting the heap.
std::set<void*>& allocated() {
  // The set is allocated once and never deleted, so it remains usable for the whole life of the
  // process.
  static auto* blocks = new std::set<void*>;
  return *blocks;
}

// A pointer that is absent from the set is ignored. Erasing before freeing also turns a second
// free of the same record into a no-op.
void free_record_locked(PRECORDCORE r) {
  if (allocated().erase(r)) std::free(r);
}

// A chain of `count` zeroed blocks of `bytes` each, linked through `next`; a block
// that cannot be had ends the chain early (null when none could be had).
template <typename T>
T* alloc_chain(ULONG count, size_t bytes, T* T::*next) {
  // The pointer-to-member `next` lets one loop build both RECORDCORE and FIELDINFO chains. The
  // line assigning to `prev->*next` or `first` links each new block behind the previous one, or
  // makes it the head.
  T* first = nullptr;
  T* prev = nullptr;
  for (ULONG i = 0; i < count; ++i) {
    auto* block = static_cast<T*>(std::calloc(1, bytes));
    if (!block) break;
    // `cb` holds the size of the bare structure, not `bytes`, so a record's caller bytes are not
    // counted in it.
    block->cb = sizeof(T);
    allocated().insert(block);
    (prev ? prev->*next : first) = block;
    prev = block;
  }
  return first;
}

MRESULT alloc_records(ULONG extra, ULONG count) {
  std::lock_guard guard(lock());
  // An empty listing is a valid answer: a record of no records, never inserted.
  if (count == 0) return MRFROMP(alloc_chain(1, sizeof(RECORDCORE), &RECORDCORE::preccNextRecord));
  return MRFROMP(alloc_chain(count, sizeof(RECORDCORE) + extra, &RECORDCORE::preccNextRecord));
}

MRESULT alloc_fields(ULONG count) {
  std::lock_guard guard(lock());
  return MRFROMP(alloc_chain(count, sizeof(FIELDINFO), &FIELDINFO::pNextFieldInfo));
}

}  // namespace

// The allocation and free messages are handled before the window lookup, so they do not depend on
// `hwnd` naming a live window.
MRESULT container_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case CM_ALLOCRECORD:
      return alloc_records(LONGFROMMP(mp1), LONGFROMMP(mp2));
    case CM_ALLOCDETAILFIELDINFO:
      return alloc_fields(SHORT1FROMMP(mp1));
    case CM_FREERECORD: {
      std::lock_guard guard(lock());
      auto* list = static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1));
      // mp1 is an array of record pointers and the low short of mp2 is its length. The reply is
      // TRUE even when some pointers were not ours.
      for (ULONG i = 0; list && i < SHORT1FROMMP(mp2); ++i) free_record_locked(list[i]);
      return MRFROMLONG(TRUE);
    }
    default:
      break;
  }
  MRESULT result = nullptr;
  {
    std::lock_guard guard(lock());
    Window* w = find(hwnd);
    if (!w) return nullptr;
    switch (msg) {
      case CM_INSERTDETAILFIELDINFO: {
        auto* ins = static_cast<PFIELDINFOINSERT>(PVOIDFROMMP(mp2));
        std::vector<PFIELDINFO> chain;
        PFIELDINFO f = static_cast<PFIELDINFO>(PVOIDFROMMP(mp1));
        // The walk follows pNextFieldInfo for at most cFieldInfoInsert links and stops early at a
        // null link.
        for (ULONG i = 0; f && ins && i < ins->cFieldInfoInsert; ++i, f = f->pNextFieldInfo)
          chain.push_back(f);
        auto where = (ins && ins->pFieldInfoOrder == (PFIELDINFO)CMA_FIRST) ? w->fields.begin()
                                                                           : w->fields.end();
        w->fields.insert(where, chain.begin(), chain.end());
        // cFields is kept equal to the column count after every insertion.
        w->cnrinfo.cFields = static_cast<ULONG>(w->fields.size());
        result = MRFROMSHORT(w->fields.size());
        break;
      }
      case CM_SETCNRINFO: {
        auto* info = static_cast<PCNRINFO>(PVOIDFROMMP(mp1));
        ULONG which = LONGFROMMP(mp2);
        if (!info) break;
        if (which & CMA_FLWINDOWATTR) w->cnrinfo.flWindowAttr = info->flWindowAttr;
        if (which & CMA_SLBITMAPORICON) w->cnrinfo.slBitmapOrIcon = info->slBitmapOrIcon;
        // The caller's title pointer is stored, not a copy of the string.
        if (which & CMA_CNRTITLE) w->cnrinfo.pszCnrTitle = info->pszCnrTitle;
        if (which & CMA_PFIELDINFOLAST) w->cnrinfo.pFieldInfoLast = info->pFieldInfoLast;
        if (which & CMA_XVERTSPLITBAR) w->cnrinfo.xVertSplitbar = info->xVertSplitbar;
        result = MRFROMLONG(TRUE);
        break;
      }
      case CM_QUERYCNRINFO: {
        auto* info = static_cast<PCNRINFO>(PVOIDFROMMP(mp1));
        // At most the byte count in mp2, capped at sizeof(CNRINFO), is copied. For example, a
        // request for 8 bytes copies and returns 8.
        size_t n = std::min<size_t>(SHORT1FROMMP(mp2), sizeof(CNRINFO));
        CNRINFO now = w->cnrinfo;
        // cRecords is counted from the live list on each query instead of being stored.
        now.cRecords = static_cast<ULONG>(w->records.size());
        if (info) std::memcpy(info, &now, n);
        result = MRFROMSHORT(n);
        break;
      }
      case CM_INSERTRECORD: {
        auto* ins = static_cast<PRECORDINSERT>(PVOIDFROMMP(mp2));
        std::vector<PRECORDCORE> chain;
        PRECORDCORE r = static_cast<PRECORDCORE>(PVOIDFROMMP(mp1));
        for (ULONG i = 0; r && ins && i < ins->cRecordsInsert; ++i, r = r->preccNextRecord)
          chain.push_back(r);
        // A zero count inserts nothing and frees the record passed in mp1, which is how the empty
        // chain from CM_ALLOCRECORD is released.
        if (ins && ins->cRecordsInsert == 0) free_record_locked(static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)));
        auto where = (ins && ins->pRecordOrder == (PRECORDCORE)CMA_FIRST) ? w->records.begin()
                                                                         : w->records.end();
        w->records.insert(where, chain.begin(), chain.end());
        result = MRFROMLONG(w->records.size());
        break;
      }
      case CM_REMOVERECORD: {
        auto* list = static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1));
        USHORT count = SHORT1FROMMP(mp2);
        bool free_them = SHORT2FROMMP(mp2) & CMA_FREE;
        std::vector<PRECORDCORE> gone;
        // A count of zero takes every record out, whatever mp1 holds.
        if (count == 0) {  // all records
          gone.swap(w->records);
        } else {
          for (USHORT i = 0; list && i < count; ++i)
            if (std::erase(w->records, list[i])) gone.push_back(list[i]);
        }
        if (free_them)
          for (PRECORDCORE g : gone) free_record_locked(g);
        result = MRFROMLONG(w->records.size());
        break;
      }
      case CM_QUERYRECORD: {
        auto* from = static_cast<PRECORDCORE>(PVOIDFROMMP(mp1));
        USHORT cmd = SHORT1FROMMP(mp2);
        if (w->records.empty()) break;
        if (cmd == CMA_FIRST) result = MRFROMP(w->records.front());
        else if (cmd == CMA_LAST) result = MRFROMP(w->records.back());
        else if (cmd == CMA_NEXT) {
          auto it = std::find(w->records.begin(), w->records.end(), from);
          // The reply is null when `from` is not in the list or is the last record.
          if (it != w->records.end() && ++it != w->records.end()) result = MRFROMP(*it);
        }
        break;
      }
      case CM_INVALIDATERECORD:
      case CM_INVALIDATEDETAILFIELDINFO:
      case CM_ARRANGE:
        // These messages store nothing and only report success.
        result = MRFROMLONG(TRUE);
        break;
      default:
        break;
    }
  }
  // screen_changed is called after the lock is released for every message that found its window,
  // including those that changed nothing.
  screen_changed();
  // A message numbered below CM_ALLOCDETAILFIELDINFO that produced no result is passed to
  // WinDefWindowProc.
  if (!result && msg < CM_ALLOCDETAILFIELDINFO) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  return result;
}

// Frees what a container still holds when it is destroyed (lock held).
void free_container_records(Window& w) {
  // Only the records are freed here. The column chain in `fields` is left as it is.
  for (PRECORDCORE r : w.records) free_record_locked(r);
  w.records.clear();
}

}  // namespace pm
