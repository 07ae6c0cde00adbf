// Large blocks on huge pages for the whole process. Laying out a million open
// tree nodes makes the view and the engine fill tens of megabytes of their
// own blocks, and each small page of them costs a fault: more time than the
// layout itself. The C library puts its large blocks on the kernel's huge
// pages when told so at start; only its environment can tell it.
#pragma once

// First thing in main: where the kernel gives huge pages only on request and
// GLIBC_TUNABLES says nothing about them, runs the program again from the
// start, with the same arguments, the C library told to ask for them. The
// run again puts the environment back as it was, for the processes it
// starts. Returns where nothing is to be done or the run again fails. To keep
// one process (a debugger that follows no exec), set
// GLIBC_TUNABLES=glibc.malloc.hugetlb=0.
void RestartWithHugePageMalloc(char* argv[]);
