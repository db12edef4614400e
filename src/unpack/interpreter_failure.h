#ifndef UNPACK_INTERPRETER_FAILURE_H
#define UNPACK_INTERPRETER_FAILURE_H

// Prints the one line for a command interpreter that did not start: it
// names COMSPEC, its value and why (nSystemResult, a plat::SYSTEM_ start
// failure).
void ReportInterpreterFailure(int nSystemResult);

#endif
