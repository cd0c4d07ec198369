#pragma once

namespace lumisona::bench {

// Shared by the benchmark programs.
// The process's resident memory now, in kB (VmRSS), 0 when it cannot be read.
long residentKilobytes();

} // namespace lumisona::bench
