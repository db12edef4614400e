// The closing lines of an installation: the first of the files or levels
// it made that stays, and the line of an interrupted run.
#ifndef UNPACK_RUN_REPORT_H
#define UNPACK_RUN_REPORT_H

// A new run: nothing stays yet, and no break has come.
void StartRunReport();
// A break has come: from now on the line of what stays says so.
void NoteBreak();

// The clean-up cannot remove szPath, which the run made: the first such
// entry gets one line (after a break in place of the usual one).
void ReportStays(const char* szPath);
// Whether ReportStays has been called since StartRunReport.
bool SomethingStays();

// Prints the one line of an interrupted installation.
void ReportInterrupted();

#endif
