// SPDX-License-Identifier: MIT
// The one owner of a Win32 handle: kernel handles (files, pipes, processes,
// threads) are closed with CloseHandle, directory searches with FindClose,
// when their owner goes. No other code closes a handle.
//
// Both values Win32 uses for "no handle" (null from CreatePipe and
// CreateProcessW, INVALID_HANDLE_VALUE from CreateFileW and FindFirstFileW)
// count as empty. Single-threaded per object, like any value.
#ifndef QUARVIK_PLATFORM_WIN32_HANDLE_H_
#define QUARVIK_PLATFORM_WIN32_HANDLE_H_

#include "platform/win32/windows_lean.h"

namespace quarvik::platform::win32 {

enum class HandleKind { kKernel, kFind };

template <HandleKind kKind>
class ScopedHandle {
 public:
  ScopedHandle() = default;
  // Takes ownership of `handle`.
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  bool valid() const {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }

  // Closes the handle now: 0, or the error of closing (0 when empty).
  DWORD Close() {
    if (!valid()) return 0;
    const HANDLE handle = Release();
    const BOOL ok = kKind == HandleKind::kFind ? ::FindClose(handle)
                                               : ::CloseHandle(handle);
    return ok ? 0 : ::GetLastError();
  }

  // Gives the handle up without closing it.
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

  // Closes what is held and returns the place a Win32 call writes a new
  // handle into (CreatePipe's out parameters).
  HANDLE* Receive() {
    Close();
    return &handle_;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Files, pipes, processes, threads: closed with CloseHandle.
using Handle = ScopedHandle<HandleKind::kKernel>;
// A FindFirstFileW search: closed with FindClose.
using FindHandle = ScopedHandle<HandleKind::kFind>;

// The two handles CreateProcessW gives, each owned.
struct ProcessHandles {
  Handle process;
  Handle thread;
  // Takes both handles out of `info`.
  explicit ProcessHandles(const PROCESS_INFORMATION& info)
      : process(info.hProcess), thread(info.hThread) {}
};

}  // namespace quarvik::platform::win32

#endif  // QUARVIK_PLATFORM_WIN32_HANDLE_H_
