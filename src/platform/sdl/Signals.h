// SIGINT and SIGTERM from the terminal the program was started from: the handlers only note the
// request, and the window's keyboard turns it into the walk to the exit screen. A program ended by
// one of them ends with the status a shell expects of it: 128 + the signal's number (130, 143).
#pragma once

namespace vorn {

void InstallStopSignals();
bool StopSignalled();
// 128 + the number of the stop signal that came, or `status` when none came.
int StatusAfterStop(int status);

}  // namespace vorn
