#pragma once

// How the program's heap hands freed memory back to the system.
//
// Reading a long conversation builds megabytes of row values and records on
// the database's thread and frees the previous read's on another. With the
// C library's defaults every thread's heap is cut back to 128 KiB after such
// a burst and grown again page by page for the next one; on a virtual machine
// those page faults took most of the read's time (10,000 message records:
// about 210 ms with the defaults, 23 ms with this policy, on a loaded
// eight-core machine).
//
// The policy keeps up to 8 MiB free at the top of each heap and grows a heap
// 16 MiB at a time (address space: pages are resident only once used), and
// the threads share at most four heaps, so that no more than four such free
// tops stay resident while the program rests (the library's default, eight
// heaps per core, gave 51 heaps, mostly empty, holding some 3 MB). The
// program applies it once at start, before it starts any thread:
//
//   int main() { lomira_ai_chat::apply_heap_policy(); … }

namespace lomira_ai_chat {

void apply_heap_policy();

// Hands every heap's free pages back to the system. The policy keeps what
// start-up freed (the graphics pipelines' compilation, the font
// configuration, the database's opening and migrations: some 12 MB, free
// but resident for good); the program calls this once, when it has settled
// after its start. A later read faults in what it needs again, once.
void release_free_heap();

}  // namespace lomira_ai_chat
