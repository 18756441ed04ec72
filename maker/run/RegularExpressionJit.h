#pragma once

// Qt's regular expressions run as PCRE2's machine code (its JIT), and a match that outgrows the
// machine stack gets a JIT stack of the thread's own, held by a thread_local. Built with MinGW,
// a thread_local destroyed as its thread ends in a DLL reads freed storage: a run's thread that
// made one (a reading that matched a long mail) crashes in pcre2_jit_stack_free_16 as it ends.
// Without the JIT no such stack is made, and PCRE2's interpreter backtracks on the heap.
// With MinGW, turns the JIT off for the process unless QT_ENABLE_REGEXP_JIT says otherwise; to be
// called before the first regular expression. Elsewhere it does nothing.
void avoidRegularExpressionJitStacks();
