#pragma once

// Qt's regular expressions run as PCRE2's machine code (its JIT), and a match that outgrows the
// machine stack gets a JIT stack of the thread's own, held by a thread_local of Qt's and freed as
// the thread ends. Built with MinGW, the desk's reading thread crashed there under Wine
// (pcre2_jit_stack_free_16, reading 0xFFFFFFFFFFFFFFFF) as it ended after a Sent folder's mails.
// Without the JIT no such stack is made, and PCRE2's interpreter backtracks on the heap.
// With MinGW, turns the JIT off for the process unless QT_ENABLE_REGEXP_JIT says otherwise; to be
// called before the first regular expression. Elsewhere it does nothing.
void avoidRegularExpressionJitStacks();
