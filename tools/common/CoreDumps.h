#pragma once

// Passwords pass through the maker's programs (the mailbox's, the signing certificate's, the
// account they encipher): a core dump of one would hold them, readable long after. On Linux the
// process is made not dumpable, which also keeps other processes of the same user from reading
// its memory (ptrace, /proc/<pid>/mem). Windows writes no dump of a program unless its user set
// Windows Error Reporting to: nothing to do there. Called at the start of the desk and, through
// CommandLine, of every tool.
void keepOutOfCoreDumps();
