#include "leave.h"

#include "drivetestwindow.h"
#include "surfacewindow.h"

#include "unit1.h"
#include "unit2.h"

#include "platform/offthread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kalderyn::ui {

int leaveProgram(int status, TForm1& form1, TForm2& form2)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    // Every stop is asked at once, then all are waited for against one deadline, so that
    // the program ends within a second of its window's close whatever runs: waits one
    // after the other would add up (a drive test asked last read on meanwhile).
    // The drive's tests stop before their next read, which a hanging drive never ends.
    form1.stopTest(0ms);
    form2.stopSearch(0ms);
    if (form1.DriveTestWindow1)
        form1.DriveTestWindow1->stopTests(0ms);
    if (form1.SurfaceWindow1)
        form1.SurfaceWindow1->stopScan(0ms);
    const Clock::time_point deadline = Clock::now() + 700ms;
    const auto left = [deadline] {
        return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    // A look-up of a medium left waiting on a volume that does not answer holds its
    // thread in the kernel: the program ends without exit()'s handlers then too.
    // A result being kept gets what is left of the moment to be written; cut short, the
    // store keeps every result written before it.
    if (!form1.stopTest(left()) || !form2.stopSearch(std::min(150ms, left())) || !form1.waitForKeeping(left()) ||
        (form1.DriveTestWindow1 && !form1.DriveTestWindow1->stopTests(left())) ||
        (form1.SurfaceWindow1 && !form1.SurfaceWindow1->stopScan(left())) || platform::offThreadsRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace kalderyn::ui
