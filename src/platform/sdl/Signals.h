// SIGINT and SIGTERM from the terminal the program was started from: the handlers only note the
// request, and the window's keyboard turns it into the walk to the exit screen.
#pragma once

namespace vorn {

void InstallStopSignals();
bool StopSignalled();

}  // namespace vorn
