#pragma once

// Shared by the benchmark programs.
namespace bench {

// The process's resident memory now, in kB (VmRSS), 0 when it cannot be read.
long residentKilobytes();

} // namespace bench
