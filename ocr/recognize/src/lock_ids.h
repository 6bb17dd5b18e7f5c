// Numbers of the task's locks that more than one recognition step takes.
// The first three are the ones ocr/model's multi-threaded task uses too.
#pragma once

#include <cstdint>

namespace ocr {
namespace recognize_locks {

constexpr int32_t kProgressLock = 2;
constexpr int32_t kFinishLock = 3;
constexpr int32_t kPageStatusLock = 6;

}  // namespace recognize_locks
}  // namespace ocr
