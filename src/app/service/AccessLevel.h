#pragma once
// The access level of the operating mode, read by every window that offers
// controls beyond the user mode: 0 in the user mode, else 5, 10, 20 or 40.
// The operating-mode dialog applies it and is the only one that writes it
// (tests set it directly). It lives in memory only: every start begins in
// the user mode.
namespace accesslevel {

// There is one operating mode for the whole program, so one level.
inline int Current = 0;

}  // namespace accesslevel
