#include "leave.h"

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
    if (!form1.stopTest(800ms) || !form2.stopSearch(150ms) || !form1.waitForKeeping(2000ms)) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace kalderyn::ui
