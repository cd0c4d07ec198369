/*
 * Keeps each thread's declared role in a thread-local, Unsaid until the thread sets it.
 */
#include "core/ThreadRole.h"

namespace lumisona::core {

namespace {
thread_local ThreadRole t_role = ThreadRole::Unsaid;
} // namespace

ThreadRole threadRole() noexcept { return t_role; }

void sayThreadRole(ThreadRole role) noexcept { t_role = role; }

} // namespace lumisona::core
