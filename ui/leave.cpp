#include "leave.h"

#include "drivetestwindow.h"

#include "unit1.h"
#include "unit2.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kalderyn::ui {

int leaveProgram(int status, TForm1& form1, TForm2& form2)
{
    using namespace std::chrono_literals;
    // A result being kept gets a moment to be written; cut short, the store keeps every
    // result written before it.
    // The drive's tests stop at their next zone or read, which a hanging drive never ends.
    if (!form1.stopTest(800ms) || !form2.stopSearch(150ms) || !form1.waitForKeeping(2000ms) ||
        (form1.DriveTestWindow1 && !form1.DriveTestWindow1->stopTests(800ms))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace kalderyn::ui
